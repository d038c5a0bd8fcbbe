#pragma once

// The main window: a black drawing area for the table with a command panel along the bottom
// holding "New Simulation", "Show Trace" and "Set Speed..." and the completion label. It owns
// the simulation state (path, velocity, playback cursor), drives animation frames from its
// 30 ms timer and handles the three commands. User-interface thread only.

#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/TVector2.h"
#include "sim/PlaybackCursor.h"

class QIODevice;
class QLabel;
class QTimer;
class TGlimmButton2;
class TSceneView;

class TmainFrm : public QWidget {
  Q_OBJECT

 public:
  // Client size at 96 dots per inch; Qt scales logical pixels on denser screens.
  static constexpr int KClientWidth = 784;
  static constexpr int KClientHeight = 564;
  static constexpr int KMinOuterWidth = 450;
  static constexpr int KMinOuterHeight = 150;
  static constexpr int KPanelHeight = 68;
  static constexpr int KFrameInterval = 30;  // ms

  explicit TmainFrm(QWidget* parent = nullptr);
  ~TmainFrm() override;

  // Event handlers; the sender is passed along and not used.
  void FormCreate();
  void FormResize(QObject* sender);
  void GLTimerTimer(QObject* sender);
  void btnRunClick(QObject* sender);
  void btnShowTraceClick(QObject* sender);
  void btnSetSpeedClick(QObject* sender);
  // Fills the path from the program's random generator and starts the replay timer.
  void IntegratePath();

  // Keyboard commands beyond the buttons.
  // Pauses a running replay, or resumes a paused one; does nothing otherwise.
  void TogglePause();
  // Doubles the speed (0 becomes 1) or halves it, within 0..1 000 000.
  void DoubleSpeed();
  void HalveSpeed();
  // Ask for a file and write the scene as PNG, or the path as CSV ("step,x,y"). A write that
  // fails leaves no file behind, says why in a message box and changes nothing else.
  void SaveScenePicture();
  void ExportPathCsv();
  // Write to fileName through a temporary file in the same folder, renamed into place only
  // when complete. Return an empty string, or the reason for failing.
  QString WriteScenePicture(const QString& fileName);
  QString WritePathCsv(const QString& fileName);

  bool Paused() const { return FPaused; }
  // The generator state the current run drew its start and velocity from; running with
  // --seed set to it repeats the run.
  std::uint32_t RunSeed() const { return FRunSeed; }
  // The text of the live readout; the scene shows it within eight frames, and at once after
  // a command or at the end of a replay.
  QString ReadoutText() const;
  // The text the readout shows now.
  QString ReadoutShown() const { return FReadoutShown; }

  const std::vector<TVector2>& Path() const { return FPath; }
  const TPlaybackCursor& Cursor() const { return FCursor; }
  TVector2 Velocity() const { return FVelocity; }

  // The system beep that answers a speed entry that is not an integer. Replaceable, so that
  // tests can hear it.
  std::function<void()> Beep;

  // Components, owned by the window through Qt's parent-child ownership.
  QTimer* GLTimer = nullptr;
  QWidget* CmdPanel = nullptr;
  TGlimmButton2* btnShowTrace = nullptr;
  TGlimmButton2* btnSetSpeed = nullptr;
  TGlimmButton2* btnRun = nullptr;
  QLabel* lblSimComplete = nullptr;
  TSceneView* Scene = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

  // Makes sure the path has room for a whole run before anything else changes. Throws
  // std::bad_alloc when the memory is not there.
  virtual void ReservePath();
  // Shows a modal error message.
  virtual void ReportError(const QString& text);
  // Runs the modal speed dialog on text; returns whether OK was chosen, and only then puts
  // the edited text back.
  virtual bool QuerySpeed(QString& text);
  // Asks where to save; an empty result means the user cancelled.
  virtual QString AskSaveFileName(const QString& caption, const QString& suggested,
                                  const QString& filter);

 private:
  void CreateComponents();
  void LayOut();
  void ReplayCompleted();
  void CreateShortcuts();
  void UpdateReadout();
  QString SaveWith(const QString& fileName, const std::function<bool(QIODevice&)>& write);

  TVector2 FVelocity;
  TPlaybackCursor FCursor;  // FPos and FSpeed
  std::vector<TVector2> FPath;
  bool FCreated = false;
  bool FPaused = false;
  bool FHasRun = false;
  int FFramesSinceReadout = 0;
  QString FReadoutShown;
  QFont FReadoutFont;
  QSize FReadoutSize;
  std::uint32_t FRunSeed = 0;
};

// The family the window's texts use: "Segoe UI" where installed, else the desktop's
// sans-serif.
QString UiFontFamily();
