#pragma once

// The main window: a black drawing area for the table with a command panel along the bottom
// holding "New Simulation", "Show Trace" and "Set Speed..." and the completion label. It owns
// the simulation state (path, velocity, playback cursor), drives animation frames from its
// 30 ms timer and handles the three commands. User-interface thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "common/TVector2.h"
#include "sim/PlaybackCursor.h"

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

 private:
  void CreateComponents();
  void LayOut();
  void ReplayCompleted();

  TVector2 FVelocity;
  TPlaybackCursor FCursor;  // FPos and FSpeed
  std::vector<TVector2> FPath;
  bool FCreated = false;
};

// The family the window's texts use: "Segoe UI" where installed, else the desktop's
// sans-serif.
QString UiFontFamily();
