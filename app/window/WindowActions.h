#pragma once

// The window's commands: one action each, made from one table (TCommands) that binds each
// command to the unit that carries it out: the workspace, the asking commands, the exports or
// the window itself. User-interface thread only.

#include <QString>
#include <functional>
#include <vector>

#include "app/window/Commands.h"
#include "app/workspace/ViewOptions.h"

class QAction;
class TAskCommands;
class TWindowExports;
class TWorkspace;

// What only the window does: its buttons' handlers, the view options it reserves memory for,
// and the help.
struct TWindowHandlers {
  std::function<void()> NewSimulation;
  std::function<void()> ShowTrace;
  std::function<void()> SetSpeed;
  std::function<void(bool TViewOptions::*)> ToggleView;
  std::function<void()> Help;
  std::function<void()> FullScreen;
};

struct TWindowActions {
  QAction* actNewSimulation = nullptr;
  QAction* actNewRun = nullptr;     // a run from a start and velocity the user types
  QAction* actShowTrace = nullptr;  // checkable: the growing trace, else the newest point
  QAction* actSetSpeed = nullptr;
  QAction* actFaster = nullptr;
  QAction* actSlower = nullptr;
  QAction* actPause = nullptr;         // checkable: paused
  QAction* actDensity = nullptr;       // checkable: the density view
  QAction* actCoveragePlot = nullptr;  // checkable: the coverage plot
  QAction* actSwitchModel = nullptr;   // checkable: the exact billiard instead of the stepped path
  QAction* actSquareTable = nullptr;   // checkable: the table as a square
  QAction* actMarkBall = nullptr;      // checkable: the ball ringed, the start marked
  QAction* actLightTheme = nullptr;    // checkable: the light theme
  // The compare view (K, Shift+K): two sides side by side, moving together.
  QAction* actCompare = nullptr;          // checkable: the two models
  QAction* actComparePrevious = nullptr;  // checkable: the run before this one
  QAction* actStepForward = nullptr;
  QAction* actStepBack = nullptr;
  QAction* actPageForward = nullptr;
  QAction* actPageBack = nullptr;
  QAction* actFirstPoint = nullptr;
  QAction* actLastPoint = nullptr;
  QAction* actSavePicture = nullptr;
  QAction* actExportPath = nullptr;   // disabled while a path is being written
  QAction* actExportVideo = nullptr;  // disabled while a video is being written
  QAction* actPreviousRun = nullptr;  // the run made before this one in the window
  QAction* actNextRun = nullptr;
  QAction* actCopyRun = nullptr;
  QAction* actSaveRun = nullptr;
  QAction* actOpenRun = nullptr;
  QAction* actRunLength = nullptr;  // the run made again at a length asked for
  QAction* actCoverageTable = nullptr;
  QAction* actCoverageMap = nullptr;  // checkable: the coverage map over the table
  QAction* actHelp = nullptr;
  QAction* actFullScreen = nullptr;  // checkable: the window fills the screen

  // The table of commands, group by group, each bound to the unit that carries it out; the
  // actions are made into these fields.
  std::vector<std::vector<TCommand>> CommandTable(TWorkspace& workspace, TAskCommands& ask,
                                                  TWindowExports& exports,
                                                  const TWindowHandlers& window);
  // The enabled and checked states as the workspace and the exports stand.
  void ShowStates(const TWorkspace& workspace, const TWindowExports& exports,
                  const std::vector<std::vector<QAction*>>& groups);
};

// The paragraphs (HTML) that follow the commands in the window's help and the manual page.
QString WindowHelpNotes();
