#pragma once

// The command line that makes a run again, for "Copy Run": pasted into a shell it opens the
// same run in the same view and pair, and with --picture (or any other output) it writes the
// same files the window would.

#include <QString>

#include "app/RunRecord.h"

// "caromel --start X,Y --velocity VX,VY --steps N --model M --speed S" for a run the user
// chose, "caromel --seed 0xXXXXXXXX --steps N --model M --speed S" for a drawn one (the seed
// draws the same start and velocity and the readout names it as the window does); then the
// view's flags (ViewOptionTable), the pair ("--compare models", or "--compare-start X,Y
// --compare-velocity VX,VY" of the left run), and --run, since the run was shown. Numbers in
// the shortest digits that read back to the same double.
QString RunCommandLine(const TRunRecord& run);
