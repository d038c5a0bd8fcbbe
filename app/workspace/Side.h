#pragma once

// The sides a run's record asks for, made the same way in the window, on the command line and
// from a run file: the record's run alone, or a pair (the run beside it on the left, then the
// run itself).

#include <vector>

#include "app/runs/RunRecord.h"

class TReplay;

// The runs of the sides, left first and the record's own run last: one run for a record without
// a pair; for OtherModel the stepped run beside the same run in the exact billiard; for Run the
// record's left run (its own start, velocity, length, model and seed, the record's speed) beside
// it. Only what makes a path is set in the left record: its cursor and view are the right's to
// give.
std::vector<TRunRecord> SideRuns(const TRunRecord& run);

// Starts replay on run from its first point: its length, model, speed, start and velocity, and
// its seed when drawn. The memory is the caller's to reserve. Throws std::bad_alloc.
void StartSide(TReplay& replay, const TRunRecord& run);
