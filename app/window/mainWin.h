#pragma once

// The main window: a shell over the workspace (app/Workspace.h), which holds the runs, their
// sides, the shared cursor, speed and view, the compare mode and the history. The window shows
// each side (its scene, its readout and its coverage plot) above a command panel holding "New
// Simulation", "Show Trace" and "Set Speed..." and the completion label, and ticks the workspace
// from its 30 ms timer while a side moves on.
//
// Every command is one QAction made from the command table (Commands.h); the buttons, the
// context menu and the help are views of the actions. Handlers forward to the workspace; every
// command, tick and resize then runs Refresh, the one place that derives what the window shows
// from the workspace. One side or two are laid out by SceneLayout::SideRect, as every picture
// and video of them is. User-interface thread only.

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "app/window/AimGesture.h"
#include "app/window/Commands.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/SceneState.h"
#include "app/outputs/VideoLength.h"
#include "app/runs/RunRecord.h"
#include "app/workspace/ViewOptions.h"
#include "app/window/WindowServices.h"
#include "app/startup/WindowSize.h"
#include "app/workspace/Workspace.h"

class QAction;
class QLabel;
class QTimer;
class TCommands;
class TFrameWatcher;
class TGlimmButton2;
class TOtherCurveJob;
class TPathExport;
class TSceneView;
class TVideoExport;
struct TVideoResult;

class TmainFrm : public QWidget {
  Q_OBJECT

 public:
  // Client size at 96 dots per inch; Qt scales logical pixels on denser screens.
  static constexpr int KClientWidth = WindowSize::DefaultClient.width();
  static constexpr int KClientHeight = WindowSize::DefaultClient.height();
  static constexpr int KMinOuterWidth = WindowSize::MinimumOuter.width();
  static constexpr int KMinOuterHeight = WindowSize::MinimumOuter.height();
  static constexpr int KPanelHeight = SceneLayout::PanelHeight;

  // services: the dialogs, messages, beep and allocation; the desktop's own when null.
  explicit TmainFrm(std::unique_ptr<TWindowServices> services = nullptr, QWidget* parent = nullptr);
  // The commands with their keys, group by group, and the notes that follow them in the help
  // (HTML paragraphs): what the manual page says of the window.
  std::vector<std::vector<TCommandHelp>> CommandsHelp() const;
  QString HelpNotes() const;
  ~TmainFrm() override;

  // Why the window refreshes: a tick of the replay timer renews the readout only every few
  // frames; anything else shows at once. None: a command that changes nothing shown.
  enum class TRefreshCause { Command, Tick, None };

  // Event handlers; the sender is passed along and not used. Each changes the replay or the
  // view options; the refresh that follows every command, tick and resize is not theirs (see
  // Handle).
  void FormCreate();
  void FormResize(QObject* sender);
  // The replay timer's tick: the replay moves on and the window follows.
  void GLTimerTimer(QObject* sender);
  void btnRunClick(QObject* sender);
  void btnShowTraceClick(QObject* sender);
  void btnSetSpeedClick(QObject* sender);
  // Starts a new run from the program's random generator and the replay timer with it.
  void IntegratePath();
  // A new run the user chose: from start.Point with start.Velocity, the current model, length,
  // speed and view kept. Short of memory it says so and the current run is kept. A handler:
  // call it through Handle (or from a command).
  void NewRunFrom(const TRunStart& start);
  // "New Run...": asks for a start and velocity, offering the current run's, and starts that run
  // with NewRunFrom; Cancel changes nothing. A handler, as NewRunFrom.
  void AskNewRun();

  // The current run as it can be kept and made again (TWorkspace::CurrentRun).
  TRunRecord CurrentRun() const { return FWorkspace.CurrentRun(); }
  // Run length and coverage table: asks for a length and makes the current run again from its
  // start at it (a new run in the history; later runs keep the length); shows the coverage of
  // both models at powers of ten for the run or the compare view's pair.
  void AskRunLength();
  void ShowCoverageTable();
  // Shows a run kept in a file or given on the command line, as a new run in the history, as
  // its record says: a single run single, a pair as a pair.
  void OpenRun(const TRunRecord& run);
  // Shows pair beside the current run in the compare view (a run file's or the command line's);
  // nothing for no pair.
  void ShowPair(const TCompareRecord& pair);
  // The models side by side as soon as the first run shows (--compare models without --run).
  void CompareModelsOnceARunShows();

  // Settings from the command line, before the first run.
  // A start point and velocity for the next "New Simulation" instead of its draws.
  void SetNextRunChoice(const TRunChoice& choice) { FWorkspace.SetNextRunChoice(choice); }
  // Points in every new run (clamped to MinPathLength..MaxPathLength).
  void SetRunLength(std::int32_t length) { FWorkspace.SetRunLength(length); }
  // The model every new run follows until switched.
  void SetModel(TPathModel model) { FWorkspace.SetModel(model); }
  // Points revealed per tick, clamped to 0..1 000 000; shown at once.
  void SetSpeed(std::int32_t speed);

  // Commands: one action each, built from the command table (see Commands.h).
  QAction* actNewSimulation = nullptr;
  QAction* actNewRun = nullptr;  // a run from a start and velocity the user types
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
  QAction* actHelp = nullptr;

  // The compare view (K, Shift+K): two sides side by side, moving together (TWorkspace).
  using TCompareMode = TWorkspace::TCompareMode;
  QAction* actCompare = nullptr;          // checkable: the compare view, Models
  QAction* actComparePrevious = nullptr;  // checkable: the compare view, PreviousRun

  // Components, owned by the window through Qt's parent-child ownership.
  QTimer* GLTimer = nullptr;
  QWidget* CmdPanel = nullptr;
  TGlimmButton2* btnShowTrace = nullptr;
  TGlimmButton2* btnSetSpeed = nullptr;
  TGlimmButton2* btnRun = nullptr;
  QLabel* lblSimComplete = nullptr;
  QLabel* lblMaking = nullptr;  // how far a long path being made has come
  // The current run's side (side 0): its readout, its scene (a native OpenGL window, owned by
  // SceneBox) and the scene's place among the widgets.
  QLabel* lblReadout = nullptr;
  TSceneView* Scene = nullptr;
  QWidget* SceneBox = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Closing the window abandons a video or a path not yet written.
  void closeEvent(QCloseEvent* event) override;
  // A run file dropped on the window opens.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Tests and benchmarks read the window's state through this seam (app/mainWinSeam.h).
  friend class TmainFrmSeam;

  // What one side shows: its scene (a native OpenGL window owned by its box), its readout and
  // the other model's curve for its plot.
  struct TSideView {
    TSceneView* Scene = nullptr;
    QWidget* Box = nullptr;
    QLabel* Readout = nullptr;
    TOtherCurveJob* Curve = nullptr;  // a child of the window
    // The workspace's key of the points the scene holds (TWorkspace::PathKey).
    std::uint64_t PathKey = std::numeric_limits<std::uint64_t>::max();
    QString ReadoutShown;
  };

  void CreateComponents();
  // The view of side index, made the first time the workspace shows that side.
  TSideView& SideView(int index);
  void CreateCommands();
  void BindButton(TGlimmButton2* button, QAction* action);
  // Places every side (SceneLayout::SideRect), and shows the sides the workspace has.
  void LayOut();
  // Where side index lies on the client.
  QRect SideRect(int index) const;
  // The readouts' labels show the texts shown, on as many lines as each label's width needs.
  void ShowReadout();

  // The one way in for every command, tick and resize: runs handler, then Refresh, then shows
  // the message the handler (or the workspace) left.
  void Handle(const std::function<void()>& handler, TRefreshCause cause = TRefreshCause::Command);
  void Report(const QString& message) { FReport = message; }
  // Derives everything the window shows from the workspace: each side's scene, readout and
  // plot, the completion label, the actions' states and the timer.
  void Refresh(TRefreshCause cause = TRefreshCause::Command);
  void RefreshActions();
  void RefreshReadout(int side, const TSceneState& scene);
  // The scene of side shows its replay in the current view: its path, points, density, marks.
  TSceneState ShowOnScene(int side);
  // The coverage plot (or legend) of side's scene, the other model's curve asked of its job.
  void PlotOn(int side, const TSceneState& scene);
  // Turning the density view on (by a command, a run opened, a second side) reserves its memory
  // on every scene shown first; without it the trace stays, and the window says so.
  void ReserveDensity(bool wasOn, int sidesBefore);
  // The tables' accessible names follow the mode.
  void NameTables();
  QString TableDescription(const TReplay& replay) const;

  // Commands the window adds to the workspace's.
  void ToggleDensity();
  void ToggleView(bool TViewOptions::*option);
  void CopyRun();
  void SaveRun();
  void OpenRunFromFile();
  void OpenRunFile(const QString& path);
  void ShowHelp();
  QString HelpText() const;
  // Asks for a file and writes the sides shown as PNG. A write that fails leaves no file
  // behind, says why in a message box and changes nothing else.
  void SaveScenePicture();
  // Asks for a file and writes the current run's path as CSV ("step,x,y") on a worker thread
  // behind a progress indication that can cancel it; the window stays usable meanwhile. One
  // path at a time. Cancel, a failure or closing the window leaves no file.
  void ExportPathCsv();
  void CancelPathExport();
  void PathExportFinished(bool cancelled, const QString& problem);
  // Asks for a file (.mp4, .webm or .gif), then for the video's length, and writes the sides
  // shown from their start in the current view, at the window's client size and pixel ratio,
  // on a worker thread behind a progress indication that can cancel it. One video at a time.
  void ExportVideo();
  void CancelVideoExport();
  void VideoExportFinished(const TVideoResult& result);
  // The scene could not get the memory for the density view while painting.
  void DensityFailed();
  // The scene could not get the memory to draw its picture; it keeps the last one.
  void PaintFailed();
  // Takes the frame as the window manager now reports it: the minimum outer size and the
  // view follow it.
  void FollowFrame();
  // The outer size the view is mapped from: the client size plus the window manager's frame.
  QSize OuterSize() const;
  // What the screen shows above the panel: the sides with their readouts, opaque.
  QImage ScenePicture();

  const QString FNoMemoryForDensity =
      tr("There is not enough memory for the density view.\nThe trace is kept.");
  const QString FNoMemoryForDensityHere = tr(
      "There is not enough memory for the density view at this size.\nThe trace is shown "
      "instead.");
  const QString FNoMemoryToPaint = tr(
      "There is not enough memory to draw the table at this size.\nThe last picture is kept.");

  std::unique_ptr<TWindowServices> FServices;
  TWorkspace FWorkspace;
  std::unique_ptr<TCommands> FCommands;
  TFrameWatcher* FFrameWatcher = nullptr;  // a child of the window
  // One per side the workspace has shown, side 0 the current run's.
  std::vector<TSideView> FSideViews;
  // The compare mode and the sides complete at the last refresh: the layout and the tables'
  // names follow the one, the readouts renew when the other changes.
  TCompareMode FModeShown = TCompareMode::Off;
  int FSidesComplete = 0;
  bool FCreated = false;
  QString FReport;
  TReadoutCadence FReadoutCadence;
  // Whether the readout last renewed while the path was being made.
  bool FMakingShown = false;
  TVideoExport* FVideoExport = nullptr;  // the video being written, a child of the window
  TVideoLength FVideoLength;             // the length the last video was asked for, offered again
  std::unique_ptr<TProgressView> FVideoProgress;
  TPathExport* FPathExport = nullptr;  // the path being written, a child of the window
  std::unique_ptr<TProgressView> FPathProgress;

  // --- Aiming a run with the mouse (app/AimGesture.h) ------------------------------------------
  // A left press on the table puts the start there, a drag aims, the release starts the run
  // (NewRunFrom); a click moves the start alone. While aiming the scene previews the path and
  // the readout shows the aim; Esc cancels, Shift snaps the slope. A cross over the table.
 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // While aiming, wherever the keyboard focus is: Esc cancels, Shift snaps.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateAiming();
  // Where the scene lies on the window now.
  Aiming::TSceneFrame AimFrame() const;
  // Shows the aim as it stands: its preview on the scene, its readout.
  void ShowAim();
  // Ends the aim, started or not: the preview goes, the readout shows the run again.
  void EndAim();
  // The readout on the screen: the aim's while aiming, else the run's (side 0's ReadoutShown).
  QString ReadoutOnScreen() const;
  // The pointer's shape at a position: a cross over the table, the arrow elsewhere.
  void FollowPointer(QPointF position);

  TAimGesture FAim;
  bool FCrossShown = false;
};
