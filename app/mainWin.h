#pragma once

// The main window: the table's scene with a command panel along the bottom holding "New
// Simulation", "Show Trace" and "Set Speed..." and the completion label, and a readout at the
// top left. It owns the replay (path, velocity, cursor, run seed, state) and the view options,
// ticks the replay from its 30 ms timer while it runs and hands the scene what to draw.
//
// Every command is one QAction holding its text, shortcuts, tooltip and state; the buttons, the
// context menu and the help are views of the actions. Handlers change the replay or the view
// options and then call Refresh, the one place that derives what the window shows: the scene,
// the readout, the completion label, the actions' states and the timer. User-interface thread
// only.

#include <QAbstractNativeEventFilter>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/Exports.h"
#include "app/SceneLayout.h"
#include "app/WindowServices.h"
#include "common/TVector2.h"
#include "sim/Coverage.h"
#include "sim/Replay.h"
#include "sim/ViewOptions.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TGlimmButton2;
class TSceneView;
class TVideoExport;

class TmainFrm : public QWidget, private QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Client size at 96 dots per inch; Qt scales logical pixels on denser screens.
  static constexpr int KClientWidth = 784;
  static constexpr int KClientHeight = 564;
  static constexpr int KMinOuterWidth = 450;
  static constexpr int KMinOuterHeight = 150;
  static constexpr int KPanelHeight = SceneLayout::PanelHeight;
  // A step back in the density view over at least this many points shows the busy cursor
  // while the picture is made (about a tenth of a second and more).
  static constexpr std::int64_t KBusyStepBack = 20'000'000;
  static constexpr int KFrameInterval = 30;  // ms

  // services: the dialogs, messages, beep and allocation; the desktop's own when null.
  explicit TmainFrm(std::unique_ptr<TWindowServices> services = nullptr, QWidget* parent = nullptr);
  ~TmainFrm() override;

  // Why the window refreshes: a tick of the replay timer renews the readout only every few
  // frames; anything else shows at once.
  enum class TRefreshCause { Command, Tick };

  // Event handlers; the sender is passed along and not used.
  void FormCreate();
  void FormResize(QObject* sender);
  void GLTimerTimer(QObject* sender);
  void btnRunClick(QObject* sender);
  void btnShowTraceClick(QObject* sender);
  void btnSetSpeedClick(QObject* sender);
  // Starts a new run from the program's random generator and the replay timer with it.
  void IntegratePath();

  // Keyboard commands beyond the buttons.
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
  // Opens help: every command with its shortcuts, generated from the actions, and what the
  // readout shows.
  void ShowHelp();
  // A start point and velocity for the next "New Simulation" instead of its draws (the
  // command line's choice for the first run).
  void SetNextRunChoice(const TRunChoice& choice) { FNextRunChoice = choice; }
  // Points in every new run (clamped to MinPathLength..MaxPathLength).
  void SetRunLength(std::int32_t length) { FReplay.SetRunLength(length); }
  // The model every new run follows until switched.
  void SetModel(TPathModel model) { FReplay.SetModel(model); }
  // Points revealed per tick, clamped to 0..1 000 000 (the command line's choice).
  void SetSpeed(std::int32_t speed);
  // Ask for a file and write the scene as PNG, or the path as CSV ("step,x,y"). A write that
  // fails leaves no file behind, says why in a message box and changes nothing else.
  void SaveScenePicture();
  void ExportPathCsv();
  // Asks for a file (.mp4, .webm or .gif) and writes the video of the current run from its
  // start, at the current speed, in the current view, at the window's client size and pixel
  // ratio: one frame per tick. The video is made on a worker thread behind a progress
  // indication that can cancel it; the window stays usable meanwhile, and a new run does not
  // disturb it. One video at a time. Cancel, a failure or closing the window leaves no file;
  // a failure says why in a message box.
  void ExportVideo();
  // Whether a video is being written.
  bool ExportingVideo() const { return FVideoExport != nullptr; }
  // Write to fileName through a temporary file in the same folder, renamed into place only
  // when complete. Return an empty string, or the reason for failing.
  QString WriteScenePicture(const QString& fileName);
  QString WritePathCsv(const QString& fileName);
  // What the screen shows above the panel: the scene with the readout, opaque.
  QImage ScenePicture();

  // Derives everything the window shows from the replay and the view options.
  void Refresh(TRefreshCause cause = TRefreshCause::Command);

  const TReplay& Replay() const { return FReplay; }
  const TViewOptions& ViewOptions() const { return FView; }
  // Every command, in groups as the context menu and the help list them.
  const std::vector<std::vector<QAction*>>& CommandGroups() const { return FCommandGroups; }
  QMenu* ContextMenu() const { return FContextMenu; }
  // The help's text (HTML): one row per action with its shortcuts, then the readout's line.
  QString HelpText() const;
  bool Paused() const { return FReplay.State() == TReplayState::Paused; }
  std::uint32_t RunSeed() const { return FReplay.Seed(); }
  const std::vector<TVector2>& Path() const { return FReplay.Path(); }
  const TPlaybackCursor& Cursor() const { return FReplay.Cursor(); }
  // Whether the coverage plot has the other model's curve of the current run.
  bool OtherCurveReady() const { return FOtherReady && FOtherRun == FRunCount; }
  // The text of the live readout; the label shows it within eight frames, and at once after
  // a command or at the end of a replay.
  QString ReadoutText() const;
  // The text the readout shows now.
  QString ReadoutShown() const { return FReadoutShown; }
  // The outer size the view is mapped from: the client size plus the window manager's frame.
  QSize OuterSize() const;

  // Commands.
  QAction* actNewSimulation = nullptr;
  QAction* actShowTrace = nullptr;  // checkable: the growing trace, else the newest point
  QAction* actSetSpeed = nullptr;
  QAction* actFaster = nullptr;
  QAction* actSlower = nullptr;
  QAction* actPause = nullptr;         // checkable: paused
  QAction* actDensity = nullptr;       // checkable: the density view
  QAction* actCoveragePlot = nullptr;  // checkable: the coverage plot
  QAction* actSwitchModel = nullptr;   // checkable: the exact billiard instead of the stepped path
  QAction* actStepForward = nullptr;
  QAction* actStepBack = nullptr;
  QAction* actPageForward = nullptr;
  QAction* actPageBack = nullptr;
  QAction* actFirstPoint = nullptr;
  QAction* actLastPoint = nullptr;
  QAction* actSavePicture = nullptr;
  QAction* actExportPath = nullptr;
  QAction* actExportVideo = nullptr;  // disabled while a video is being written
  QAction* actHelp = nullptr;

  // Components, owned by the window through Qt's parent-child ownership.
  QTimer* GLTimer = nullptr;
  QWidget* CmdPanel = nullptr;
  TGlimmButton2* btnShowTrace = nullptr;
  TGlimmButton2* btnSetSpeed = nullptr;
  TGlimmButton2* btnRun = nullptr;
  QLabel* lblSimComplete = nullptr;
  QLabel* lblReadout = nullptr;
  TSceneView* Scene = nullptr;  // a native OpenGL window, owned by SceneBox
  QWidget* SceneBox = nullptr;  // the scene's place among the widgets

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Closing the window abandons a video not yet written.
  void closeEvent(QCloseEvent* event) override;
  // Watches the window manager's properties on this window: its frame extents arrive after
  // the window is shown and may change later.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void CreateComponents();
  void CreateScene();
  void CreateActions();
  void BindButton(TGlimmButton2* button, QAction* action);
  void LayOut();
  // Parts of Refresh.
  void RefreshActions();
  void RefreshReadout();
  // The user cancelled the video: the progress goes at once.
  void CancelVideoExport();
  // The video's worker has ended; what to tell the user.
  void VideoExportFinished(const TVideoResult& result);
  // The scene could not get the memory for the density view while painting.
  void DensityFailed();
  // Takes the frame as the window manager now reports it: the minimum outer size and the
  // view follow it.
  void FollowFrame();

  std::unique_ptr<TWindowServices> FServices;
  TReplay FReplay;
  TViewOptions FView;
  // Runs started, and the run whose path the scene was last handed.
  std::uint64_t FRunCount = 0;
  // The other model's coverage curve of the current run, made on a thread of its own for the
  // plot: for path FOtherRun (a FRunCount), ready once FOtherReady.
  std::vector<TCoverageSample> FOtherCurve;
  std::uint64_t FOtherRun = 0;
  bool FOtherReady = false;
  std::shared_ptr<std::atomic<bool>> FOtherStop;
  std::thread FOtherThread;
  void RefreshPlot();
  void StartOtherCurve();
  void StopOtherCurve();
  std::uint64_t FSceneRun = 0;
  std::vector<std::vector<QAction*>> FCommandGroups;
  QMenu* FContextMenu = nullptr;
  TRunChoice FNextRunChoice;
  bool FCreated = false;
  bool FFramePending = false;
  int FFramesSinceReadout = 0;
  QString FReadoutShown;
  TVideoExport* FVideoExport = nullptr;  // the video being written, a child of the window
  std::unique_ptr<TProgressView> FVideoProgress;
};
