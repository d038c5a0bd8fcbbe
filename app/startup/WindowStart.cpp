#include "app/startup/WindowStart.h"

#include <QAction>

#include "app/workspace/ViewOptionTable.h"
#include "app/window/mainWin.h"

void ApplyCommandLine(TmainFrm& window, const TCommandLine& options) {
  window.SetNextRunChoice(options.FirstRun);
  window.SetRunLength(options.Steps);
  window.SetModel(options.Model);
  if (options.Speed) window.SetSpeed(*options.Speed);
  // Through the actions: the density view reserves its memory as the key would, and says so
  // when there is none.
  for (const TViewOptionRow& row : ViewOptionRows()) {
    QAction* action = FindViewAction(window, row);
    if (action && action->isChecked() != options.View.*row.Field) action->trigger();
  }
}

void StartFromCommandLine(TmainFrm& window, const TCommandLine& options) {
  if (options.OpenedRun) {
    window.OpenRun(*options.OpenedRun);
  } else if (options.RunAtStart) {
    window.actNewSimulation->trigger();
    window.ShowPair(CommandLinePair(options, window.CurrentRun()));
  } else if (options.CompareModels) {
    window.CompareModelsOnceARunShows();
  }
}
