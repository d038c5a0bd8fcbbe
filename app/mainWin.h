#pragma once

// The main window: the table's scene with a command panel along the bottom holding "New
// Simulation", "Show Trace" and "Set Speed..." and the completion label, and a readout at the
// top left. It owns the replay (path, velocity, cursor, run seed, state) and the view options,
// ticks the replay from its 30 ms timer while it runs and hands the scene what to draw.
//
// Every command is one QAction made from the command table (Commands.h); the buttons, the
// context menu and the help are views of the actions. Handlers change the replay or the view
// options; every command, tick and resize then runs Refresh, the one place that derives what
// the window shows, from the one description of the scene (SceneState): the scene, the readout,
// the completion label, the actions' states and the timer. User-interface thread only.

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "app/AimGesture.h"
#include "app/SceneLayout.h"
#include "app/SceneState.h"
#include "app/VideoLength.h"
#include "app/RunHistory.h"
#include "app/RunRecord.h"
#include "app/ViewOptions.h"
#include "app/WindowServices.h"
#include "app/WindowSize.h"
#include "common/TVector2.h"
#include "sim/Replay.h"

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
  // "New Run...": asks for a start and velocity, offering the current run's (OfferedRun), and
  // starts that run with NewRunFrom; Cancel changes nothing. A handler, as NewRunFrom.
  void AskNewRun();

  // The current run as it can be kept and made again: its start, velocity, length, model,
  // speed, seed when drawn, the view, the cursor and whether paused. Before the first run, the
  // settings the next run would take.
  TRunRecord CurrentRun() const;
  // Makes run again and shows it as it was kept: the path made afresh from its start and
  // velocity with its length and model, its speed and view, the cursor where it stood, paused
  // or running. Short of memory it says so, the current run is kept, and it returns false. A
  // handler: call it through Handle. Later runs keep its length and model.
  bool ShowRun(const TRunRecord& run);
  // Run length and coverage table: asks for a length and makes the current run again from its
  // start at it (a new run in the history; later runs keep the length); shows the coverage of
  // both models at powers of ten for the run or the compare view's pair.
  void AskRunLength();
  void ShowCoverageTable();
  // Shows a run kept in a file or given on the command line, as a new run in the history.
  void OpenRun(const TRunRecord& run);

  // Settings from the command line, before the first run.
  // A start point and velocity for the next "New Simulation" instead of its draws.
  void SetNextRunChoice(const TRunChoice& choice) { FNextRunChoice = choice; }
  // Points in every new run (clamped to MinPathLength..MaxPathLength).
  void SetRunLength(std::int32_t length) { FReplay.SetRunLength(length); }
  // The model every new run follows until switched.
  void SetModel(TPathModel model) { FReplay.SetModel(model); }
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

  // --- The compare view (mainWinCompare.cpp) -------------------------------------------------
  // Two runs side by side above the panel, moving together: one cursor, one speed, one view and
  // every stepping key for both. Each half shows exactly what a single window of that half's
  // client size would show of its run (left: W / 2 columns, right: the rest); the right is
  // always the current run. Models: the current run with the exact billiard on the right and
  // the stepped model on the left. PreviousRun: the run shown before this one on the left; a new
  // run moves the right one over.
  enum class TCompareMode { Off, Models, PreviousRun };
  QAction* actCompare = nullptr;          // checkable: the compare view, Models
  QAction* actComparePrevious = nullptr;  // checkable: the compare view, PreviousRun
  // The left half, made when the compare view is first shown: its scene (a native OpenGL window
  // owned by its box) and its readout.
  TSceneView* LeftScene = nullptr;
  QWidget* LeftSceneBox = nullptr;
  QLabel* lblLeftReadout = nullptr;

  // Components, owned by the window through Qt's parent-child ownership.
  QTimer* GLTimer = nullptr;
  QWidget* CmdPanel = nullptr;
  TGlimmButton2* btnShowTrace = nullptr;
  TGlimmButton2* btnSetSpeed = nullptr;
  TGlimmButton2* btnRun = nullptr;
  QLabel* lblSimComplete = nullptr;
  QLabel* lblMaking = nullptr;  // how far a long path being made has come
  QLabel* lblReadout = nullptr;
  TSceneView* Scene = nullptr;  // a native OpenGL window, owned by SceneBox
  QWidget* SceneBox = nullptr;  // the scene's place among the widgets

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

  void CreateComponents();
  void CreateScene();
  // A scene window that only shows, in a container box on the window: its failures short of
  // memory reach the window's handlers.
  TSceneView* MakeScene(QWidget*& box);
  void CreateCommands();
  void BindButton(TGlimmButton2* button, QAction* action);
  void LayOut();
  // The readout's label shows the text shown, on as many lines as the label's width needs
  // (SceneLayout::ReadoutLines).
  void ShowReadout();

  // The one way in for every command, tick and resize: runs handler, then Refresh, then shows
  // the message the handler left (after the window shows the state it kept).
  void Handle(const std::function<void()>& handler, TRefreshCause cause = TRefreshCause::Command);
  // A handler's failure, said once the window has refreshed.
  void Report(const QString& message) { FReport = message; }
  // Derives everything the window shows from the replay and the view options (the scene
  // description, SceneState): the scene, the readout, the completion label, the actions'
  // states and the timer.
  void Refresh(TRefreshCause cause = TRefreshCause::Command);
  void RefreshActions();
  void RefreshReadout(const TSceneState& scene);
  void RefreshPlot(const TSceneState& scene);

  // Commands beyond the buttons.
  // Pauses a running replay, or resumes a paused one; does nothing otherwise.
  void TogglePause();
  // Doubles the speed (0 becomes 1) or halves it, within 0..1 000 000.
  void DoubleSpeed();
  void HalveSpeed();
  // While paused (or finished): one point on or back, 1 % of the run on or back, or to the
  // first or last point. The picture and the readout follow at once.
  void StepBy(std::int64_t delta);
  void StepTo(std::int64_t index);
  // Switches between the white trace (or point) and the visit density of the points revealed.
  void ToggleDensity();
  // The current run (or the next, before the first) with the other model, the cursor kept.
  void SwitchModel();
  // Shows or hides the coverage plot.
  void TogglePlot();
  // The table as a square, or stretched with the window.
  void ToggleSquare();
  // Marks the ball and the start, or not.
  void ToggleMarkBall();
  // Back or forward through the runs made in this window, each made again from its record.
  void GoBackInHistory();
  void GoForwardInHistory();
  // Keeps the current run's record (its cursor and view as they stand) in the history before a
  // new run replaces it; and the new run's once it is made.
  void KeepCurrentRun();
  void AddNewRunToHistory();
  // Puts the command line that repeats the current run on the clipboard.
  void CopyRun();
  // Asks for a file and keeps the current run in it (a .caromel run file). A write that fails
  // leaves no file and says why.
  void SaveRun();
  // Asks for a run file and shows its run; a file that cannot be read or is not a valid run
  // says why, and the current run stays.
  void OpenRunFromFile();
  void OpenRunFile(const QString& path);
  // Opens help: every command with its shortcuts, generated from the commands, and what the
  // readout shows.
  void ShowHelp();
  QString HelpText() const;
  // Asks for a file and writes the scene as PNG. A write that fails leaves no file behind, says
  // why in a message box and changes nothing else.
  void SaveScenePicture();
  // Asks for a file and writes the current run's path as CSV ("step,x,y") on a worker thread
  // behind a progress indication that can cancel it; the window stays usable meanwhile, and a
  // new run does not disturb it. One path at a time. Cancel, a failure or closing the window
  // leaves no file; a failure says why in a message box.
  void ExportPathCsv();
  // The user cancelled the path export: the progress goes at once.
  void CancelPathExport();
  // The path's worker has ended; what to tell the user.
  void PathExportFinished(bool cancelled, const QString& problem);
  // Asks for a file (.mp4, .webm or .gif), then for the video's length: at the current speed,
  // or a length in seconds (the speed then follows, SpeedForSeconds), the frames, length and an
  // estimate of the file's size shown; a video of more than ten minutes is confirmed first.
  // Writes the video of the current run from its start in the current view, at the window's
  // client size and pixel ratio: one frame per tick. The video is made on a worker thread
  // behind a progress indication that can cancel it; the window stays usable meanwhile, and a
  // new run does not disturb it. One video at a time. Cancel, a failure or closing the window
  // leaves no file; a failure says why in a message box.
  void ExportVideo();
  // The user cancelled the video: the progress goes at once.
  void CancelVideoExport();
  // The video's worker has ended; what to tell the user.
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
  // What the screen shows above the panel: the scene with the readout, opaque.
  QImage ScenePicture();

  // --- The compare view (mainWinCompare.cpp) -------------------------------------------------
  bool Comparing() const { return FCompare != TCompareMode::Off; }
  // K and Shift+K: the view in mode, or the single view again when it is in mode already.
  void ToggleCompare(TCompareMode mode);
  // The compare view in mode, from the single view or the other mode; FRunBefore holds the left
  // run for PreviousRun.
  void EnterCompare(TCompareMode mode);
  // The compare view a run record asks for (a run file's pair); nothing for a record without one.
  void ShowCompare(const TCompareRecord& compare);
  // Back to the single view of the current run; the left run's memory goes.
  void LeaveCompare();
  // Makes the left half's scene, readout and plot job, once.
  void CreateLeftSide();
  // The left run for the mode, made afresh (the right one made exact for Models), its cursor
  // and state those of the right. Short of memory it says so and the single view stays.
  bool MakeLeftRun();
  // The current run has been replaced (a new run, one made again from a record): the left
  // follows it.
  void RunChanged();
  // Puts the left run where the right one stands: the same cursor (clamped to its own last
  // point), paused where the right is paused, else running on from there.
  void MatchLeftCursor();
  // One tick for the replays shown: both move on together, neither beyond the points the other
  // has made.
  void TickReplays();
  // Where the shared cursor stands: the further of the two (the shorter run stops at its end),
  // the current run's alone in the single view.
  std::int64_t SharedCursor() const;
  // The stepping keys' reach: the longer run's last point, and 1 % of it.
  std::int64_t LastSharedPoint() const;
  std::int64_t SharedPageStep() const;
  // Whether either replay shown moves on with the ticks; whether either stands paused.
  bool AnyTicking() const;
  bool AnyPaused() const;
  bool AllComplete() const;
  // The left side's refresh, after the right one's (Refresh).
  TSceneState RefreshLeftScene();
  void RefreshLeftReadout(const TSceneState& scene);
  // The tables' accessible names and the halves' places follow the mode.
  void NameTables();
  // The width of the half the current run takes (the client's in the single view), and where it
  // starts.
  int RightWidth() const { return Comparing() ? width() - width() / 2 : width(); }
  int RightLeft() const { return Comparing() ? width() / 2 : 0; }
  // The scene shows replay in the current view: its path, points, density and marks.
  TSceneState ShowOnScene(TSceneView& scene, const TReplay& replay, std::uint64_t& generation);
  // The coverage plot (or legend) of scene on view, the other model's curve asked of job.
  void PlotOn(const TSceneState& scene, TSceneView& view, TOtherCurveJob& job);
  // What the table's accessible description says of replay.
  QString TableDescription(const TReplay& replay) const;

  TCompareMode FCompare = TCompareMode::Off;
  TReplay FLeft;
  TOtherCurveJob* FLeftCurve = nullptr;  // a child of the window, made with the left side
  std::uint64_t FLeftSceneGeneration = std::numeric_limits<std::uint64_t>::max();
  QString FLeftReadoutShown;
  // The sides shown complete at the last refresh: the readouts renew when one ends.
  int FSidesComplete = 0;
  // The current run as it stood before it was last replaced: PreviousRun's next left run.
  std::optional<TRunRecord> FRunBefore;
  const QString FNoMemoryForCompare =
      tr("There is not enough memory for a second run beside this one.\nThe single view is "
         "kept.");
  // -------------------------------------------------------------------------------------------

  // What the window says when memory runs out, made while there is memory to make them.
  const QString FNoMemoryForRun =
      tr("There is not enough memory for a new simulation.\nThe current one is kept.");
  const QString FNoMemoryForModel = tr(
      "There is not enough memory to follow the run with the other model.\nThe current path is "
      "kept.");
  const QString FNoMemoryForDensity =
      tr("There is not enough memory for the density view.\nThe trace is kept.");
  const QString FNoMemoryForDensityHere = tr(
      "There is not enough memory for the density view at this size.\nThe trace is shown "
      "instead.");
  const QString FNoMemoryToPaint = tr(
      "There is not enough memory to draw the table at this size.\nThe last picture is kept.");

  std::unique_ptr<TWindowServices> FServices;
  TReplay FReplay;
  TViewOptions FView;
  std::unique_ptr<TCommands> FCommands;
  TFrameWatcher* FFrameWatcher = nullptr;  // a child of the window
  TOtherCurveJob* FOtherCurve = nullptr;   // a child of the window
  // The path generation the scene was last handed.
  std::uint64_t FSceneGeneration = 0;
  TRunChoice FNextRunChoice;
  TRunHistory FHistory;
  bool FCreated = false;
  // Set by a handler that changed nothing after all (a failed New Simulation).
  bool FSkipRefresh = false;
  QString FReport;
  TReadoutCadence FReadoutCadence;
  // Whether the readout last renewed while the path was being made.
  bool FMakingShown = false;
  QString FReadoutShown;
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
  // The readout on the screen: the aim's while aiming, else the run's (FReadoutShown).
  QString ReadoutOnScreen() const;
  // The pointer's shape at a position: a cross over the table, the arrow elsewhere.
  void FollowPointer(QPointF position);

  TAimGesture FAim;
  bool FCrossShown = false;
};
