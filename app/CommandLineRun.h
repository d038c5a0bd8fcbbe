#pragma once

// The command line's outputs (--picture, --video, --csv, --coverage) from one run drawn as the
// options say, or from a pair of runs side by side (--compare models, --compare-start,
// --compare-velocity: the picture and video drawn as PairPicture, the tables one file a side,
// CompareSideFile), on Qt's offscreen platform: no display is needed, and no window is made.

struct TCommandLine;

// Returns the exit status: 0 when every file was written, 1 when one could not be (a line on
// stderr says which and why; files written before it stay).
int WriteRunOutputs(const TCommandLine& options, const char* programPath);
