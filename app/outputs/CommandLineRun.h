#pragma once

// The command line's outputs (--picture, --video, --csv, --coverage) from one run drawn as the
// options say, or from a pair of runs side by side (--compare models, --compare-start,
// --compare-velocity: the picture and video drawn as PairPicture, the tables one file a side,
// CompareSideFile), on Qt's offscreen platform: no display is needed, and no window is made.

#include <cstdint>
#include <functional>
#include <string_view>

struct TCommandLine;

// All or none: every file is first written aside (TOutputBatch), in the order picture last:
// the path tables (a pair's left side, then its right), the coverage tables, the coverage plot,
// the video, the picture. Only when all are written are they put in place, in that order, one
// rename each; a failure or a termination signal before then replaces none of them and leaves
// nothing behind. A crash during those renames is the one case where some are new and some old.
// A path whose symbolic links loop is refused before any work.
//
// Returns the exit status: 0 when every file was written, 1 when one could not be (a line on
// stderr says which and why; no file was replaced), 128 + n after signal n ("interrupted").
int WriteRunOutputs(const TCommandLine& options, const char* programPath);

// Every long step (making a path, a pair's second path, ticking to the picture's end) looks for
// a stop request at least once a block of this many points.
inline constexpr std::int32_t KStopCheckBlock = 1 << 16;

// For tests: told at each look for a stop request, with the step ("run", "pair", "coverage",
// "picture", "drawing", and "commit" just before the files are put in place) and the points done in it so
// far (ticks for "picture", blocks for "drawing"). Empty by default.
void SetStopCheckHookForTesting(std::function<void(std::string_view step, std::int64_t done)> hook);
