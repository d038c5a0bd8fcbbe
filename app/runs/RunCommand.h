#pragma once

// The command line that makes a run again, for "Copy Run": pasted into a shell it opens the
// same run in the same view and pair, and with --picture (or any other output) it writes the
// same files the window would.

#include <QString>

#include "app/runs/RunRecord.h"

// "caromel --start X,Y --velocity VX,VY --steps N --model M --speed S" for a run the user
// chose, "caromel --seed 0xXXXXXXXX --steps N --model M --speed S" for a drawn one (the seed
// draws the same start and velocity and the readout names it as the window does; a start or
// velocity chosen beside the seed is given too); then the view's flags (ViewOptionTable), the
// pair ("--compare models", or the left run by the same rule with --compare-seed,
// --compare-start and --compare-velocity, and --compare-steps and --compare-model where they
// are not the run's), and --run, since the run was shown. Numbers in the shortest digits that
// read back to the same double.
QString RunCommandLine(const TRunRecord& run);
