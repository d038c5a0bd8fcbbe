#pragma once

// The main window: the table's scene with a command panel along the bottom holding "New
// Simulation", "Show Trace" and "Set Speed..." and the completion label, and a readout at the
// top left. It owns the replay (path, velocity, cursor, run seed, state), ticks it from its
// 30 ms timer while it runs and hands the scene what to draw. User-interface thread only.

#include <QAbstractNativeEventFilter>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/WindowServices.h"
#include "common/TVector2.h"
#include "sim/Replay.h"

class QIODevice;
class QLabel;
class QTimer;
class TGlimmButton2;
class TSceneView;

class TmainFrm : public QWidget, private QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Client size at 96 dots per inch; Qt scales logical pixels on denser screens.
  static constexpr int KClientWidth = 784;
  static constexpr int KClientHeight = 564;
  static constexpr int KMinOuterWidth = 450;
  static constexpr int KMinOuterHeight = 150;
  static constexpr int KPanelHeight = 68;
  static constexpr int KFrameInterval = 30;  // ms

  // services: the dialogs, messages, beep and allocation; the desktop's own when null.
  explicit TmainFrm(std::unique_ptr<TWindowServices> services = nullptr, QWidget* parent = nullptr);
  ~TmainFrm() override;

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
  // A start point and velocity for the next "New Simulation" instead of its draws (the
  // command line's choice for the first run).
  void SetNextRunChoice(const TRunChoice& choice) { FNextRunChoice = choice; }
  // Ask for a file and write the scene as PNG, or the path as CSV ("step,x,y"). A write that
  // fails leaves no file behind, says why in a message box and changes nothing else.
  void SaveScenePicture();
  void ExportPathCsv();
  // Write to fileName through a temporary file in the same folder, renamed into place only
  // when complete. Return an empty string, or the reason for failing.
  QString WriteScenePicture(const QString& fileName);
  QString WritePathCsv(const QString& fileName);
  // What the screen shows above the panel: the scene with the readout, opaque.
  QImage ScenePicture();

  const TReplay& Replay() const { return FReplay; }
  bool Paused() const { return FReplay.State() == TReplayState::Paused; }
  std::uint32_t RunSeed() const { return FReplay.Seed(); }
  const std::vector<TVector2>& Path() const { return FReplay.Path(); }
  const TPlaybackCursor& Cursor() const { return FReplay.Cursor(); }
  // The text of the live readout; the label shows it within eight frames, and at once after
  // a command or at the end of a replay.
  QString ReadoutText() const;
  // The text the readout shows now.
  QString ReadoutShown() const { return FReadoutShown; }
  // The outer size the view is mapped from: the client size plus the window manager's frame.
  QSize OuterSize() const;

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
  void showEvent(QShowEvent* event) override;
  // Watches the window manager's properties on this window: its frame extents arrive after
  // the window is shown and may change later.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void CreateComponents();
  void CreateScene();
  void CreateShortcuts();
  void LayOut();
  void ReplayCompleted();
  // Shows the replay's current points with the trace switch as it stands.
  void ShowCurrent();
  // Whether the scene shows every point up to the newest: the trace, or the density view.
  bool AllPointsShown() const;
  // The timer runs exactly while the replay moves on.
  void SyncTimer();
  void UpdateReadout();
  // Takes the frame as the window manager now reports it: the minimum outer size and the
  // view follow it.
  void FollowFrame();
  QString SaveWith(const QString& fileName, const std::function<bool(QIODevice&)>& write);

  std::unique_ptr<TWindowServices> FServices;
  TReplay FReplay;
  TRunChoice FNextRunChoice;
  bool FCreated = false;
  bool FFramePending = false;
  int FFramesSinceReadout = 0;
  QString FReadoutShown;
};

// The family the window's texts use: "Segoe UI" where installed, else the desktop's
// sans-serif.
QString UiFontFamily();
