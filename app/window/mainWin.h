#pragma once

// The main window: a shell over the workspace (app/workspace/Workspace.h), which holds the
// runs, their sides, the shared cursor, speed and view, the compare mode and the history. It
// shows each side (TSideViews) above a command panel holding "New Simulation", "Show Trace" and
// "Set Speed..." and the completion label, and ticks the workspace from its 30 ms timer while a
// side moves on.
//
// Every command is one action from the command table (TWindowActions), bound to the unit that
// carries it out: the workspace, the asking commands (TAskCommands), the exports
// (TWindowExports); aiming with the mouse is TAimControl's. Every command, tick and resize runs
// through Handle and then Refresh, the one place that derives what the window shows from the
// workspace. User-interface thread only.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/runs/RunRecord.h"
#include "app/startup/WindowSize.h"
#include "app/window/WindowActions.h"
#include "app/window/WindowServices.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/SceneState.h"
#include "app/workspace/Workspace.h"

class QLabel;
class QTimer;
class TAimControl;
class TAskCommands;
class TCommandPanel;
class TCommands;
class TCoverageMapView;
class TFrameWatcher;
class TGlimmButton2;
class TSceneView;
class TSideViews;
class TWindowExports;

class TmainFrm : public QWidget, public TWindowActions {
  Q_OBJECT

 public:
  // Client size at 96 dots per inch; Qt scales logical pixels on denser screens.
  static constexpr int KClientWidth = WindowSize::DefaultClient.width();
  static constexpr int KClientHeight = WindowSize::DefaultClient.height();
  static constexpr int KMinOuterWidth = WindowSize::MinimumOuter.width();
  static constexpr int KMinOuterHeight = WindowSize::MinimumOuter.height();
  static constexpr int KPanelHeight = SceneLayout::PanelHeight;
  using TCompareMode = TWorkspace::TCompareMode;

  // services: the dialogs, messages, beep and allocation; the desktop's own when null.
  explicit TmainFrm(std::unique_ptr<TWindowServices> services = nullptr, QWidget* parent = nullptr);
  ~TmainFrm() override;
  // The commands with their keys, group by group, and the notes that follow them in the help
  // (HTML paragraphs): what the manual page says of the window.
  std::vector<std::vector<TCommandHelp>> CommandsHelp() const;
  QString HelpNotes() const { return WindowHelpNotes(); }

  // Why the window refreshes: a tick of the replay timer renews the readout only every few
  // frames; anything else shows at once. None: a command that changes nothing shown.
  enum class TRefreshCause { Command, Tick, None };

  // Event handlers; the sender is passed along and not used.
  void FormCreate() { FCreated = true; }
  void FormResize(QObject* sender);
  // The replay timer's tick: the replay moves on and the window follows.
  void GLTimerTimer(QObject* sender);
  void btnRunClick(QObject* sender);
  void btnShowTraceClick(QObject* sender);
  void btnSetSpeedClick(QObject* sender);
  // Starts a new run from the program's random generator and the replay timer with it.
  void IntegratePath() { FWorkspace.NewSimulation(); }

  // The current run as it can be kept and made again (TWorkspace::CurrentRun).
  TRunRecord CurrentRun() const { return FWorkspace.CurrentRun(); }
  // Shows a run kept in a file or given on the command line, as a new run in the history, as
  // its record says: a single run single, a pair as a pair.
  void OpenRun(const TRunRecord& run);
  // Shows pair beside the current run in the compare view; nothing for no pair.
  void ShowPair(const TCompareRecord& pair);
  // The models side by side as soon as the first run shows (--compare models without --run).
  void CompareModelsOnceARunShows() { FWorkspace.CompareOnceARunShows(TCompareMode::Models); }

  // Settings from the command line, before the first run: the next run's start and velocity,
  // its length (clamped to MinPathLength..MaxPathLength) and model, and the speed (points per
  // tick, clamped to 0..1 000 000, shown at once).
  void SetNextRunChoice(const TRunChoice& choice) { FWorkspace.SetNextRunChoice(choice); }
  void SetRunLength(std::int32_t length) { FWorkspace.SetRunLength(length); }
  void SetModel(TPathModel model) { FWorkspace.SetModel(model); }
  void SetSpeed(std::int32_t speed);

  // Components, owned by the window through Qt's parent-child ownership.
  QTimer* GLTimer = nullptr;
  QWidget* CmdPanel = nullptr;
  TGlimmButton2* btnShowTrace = nullptr;
  TGlimmButton2* btnSetSpeed = nullptr;
  TGlimmButton2* btnRun = nullptr;
  QLabel* lblSimComplete = nullptr;
  QLabel* lblMaking = nullptr;  // how far a long path being made has come
  // The current run's side (side 0): its readout and its scene (a native OpenGL window, owned
  // by SceneBox).
  QLabel* lblReadout = nullptr;
  TSceneView* Scene = nullptr;
  QWidget* SceneBox = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Esc leaves full screen; the full-screen command follows the window's state.
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Closing the window abandons a video or a path not yet written.
  void closeEvent(QCloseEvent* event) override;
  // A run file dropped on the window opens.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Tests and benchmarks read the window's state through this seam (mainWinSeam.h).
  friend class TmainFrmSeam;

  void CreateComponents();
  // Places the sides and the panel.
  void LayOut();
  // The one way in for every command, tick and resize: runs handler, then Refresh, then shows
  // the message the handler (or the workspace) left.
  void Handle(const std::function<void()>& handler, TRefreshCause cause = TRefreshCause::Command);
  void Report(const QString& message) { FReport = message; }
  // Derives everything the window shows from the workspace: each side's scene, readout and
  // plot, the completion label, the actions' states and the timer.
  void Refresh(TRefreshCause cause = TRefreshCause::Command);
  // Turning the density view on (by a command, a run opened, a second side) reserves its memory
  // on every scene shown first; without it the trace stays, and the window says so.
  void ReserveDensity(bool wasOn, int sidesBefore);
  void ToggleView(bool TViewOptions::*option);
  QString HelpText() const;
  void SetFullScreen(bool full);
  // The scene could not get the memory for the density view while painting, or to draw its
  // picture (it keeps the last one).
  void DensityFailed();
  void PaintFailed();
  // Takes the frame as the window manager now reports it: the minimum outer size and the
  // view follow it.
  void FollowFrame();

  std::unique_ptr<TWindowServices> FServices;
  TWorkspace FWorkspace;
  TSideViews* FSides = nullptr;     // a child of the window
  TCommandPanel* FPanel = nullptr;  // a child of the window
  std::unique_ptr<TAskCommands> FAsk;
  TWindowExports* FExports = nullptr;  // a child of the window
  TAimControl* FAim = nullptr;         // a child of the window
  std::unique_ptr<TCommands> FCommands;
  TFrameWatcher* FFrameWatcher = nullptr;  // a child of the window
  TCoverageMapView* FMapView = nullptr;    // a child of the window, over the sides
  // The compare mode and the sides complete at the last refresh: the layout and the tables'
  // names follow the one, the readouts renew when the other changes.
  TCompareMode FModeShown = TCompareMode::Off;
  int FSidesComplete = 0;
  bool FCreated = false;
  QString FReport;
  TReadoutCadence FReadoutCadence;
  // Whether the readout last renewed while the path was being made.
  bool FMakingShown = false;
};
