#pragma once

// The window as the command line opens it: the first run's choice, length, model and speed, the
// view, then the run (a run file's, or the first "New Simulation" with --run) and the pair of
// runs asked for beside it. User-interface thread only.

#include "app/startup/CommandLine.h"
#include "app/runs/RunRecord.h"

class TmainFrm;

// Before the window is shown: the settings of the first run and the view, each view option
// set through its own action as the user would.
void ApplyCommandLine(TmainFrm& window, const TCommandLine& options);

// Once the window is shown: the run file's run in its view and pair; else with --run the first
// run, then the pair; else the compare view of the models waits for the first run.
void StartFromCommandLine(TmainFrm& window, const TCommandLine& options);
