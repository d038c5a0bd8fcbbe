#pragma once

// Aiming a run with the mouse over the window's current table (TAimGesture does the geometry):
// a left press on the table puts the start there, a drag aims, the release starts the run. A
// click without a drag leaves the run as it is and shows the table point in the readout;
// Ctrl+click moves the start alone, the velocity kept. While aiming the scene previews the path and
// the readout shows the aim; Esc cancels, Shift snaps the slope, wherever the keyboard focus is.
// The pointer is a cross over the table. It watches the window's mouse events; user-interface
// thread only.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointF>
#include <functional>

#include "app/window/AimGesture.h"
#include "sim/Replay.h"

class QWidget;
class TSideViews;
class TWorkspace;

class TAimControl : public QObject {
  Q_OBJECT

 public:
  // start: runs a run the user aimed, as a command.
  TAimControl(QWidget& window, TSideViews& sides, const TWorkspace& workspace,
              std::function<void(const TRunStart&)> start);

  bool Active() const { return FAim.Active(); }
  ~TAimControl() override;
  // Ends an aim, started or not: the preview goes, the readout shows the run again.
  void End();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Watches every key of the application while an aim lasts.
  class TKeyWatch : public QObject {
   public:
    explicit TKeyWatch(TAimControl& aim) : FAim(aim) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    TAimControl& FAim;
  };

  Aiming::TSceneFrame Frame() const;
  void Show();
  // Each returns whether the event was the aim's.
  bool Press(const QMouseEvent& event);
  bool Move(const QMouseEvent& event);
  bool Release(const QMouseEvent& event);
  bool Key(const QKeyEvent& event, bool pressed);
  void FollowPointer(QPointF position);

  QWidget& FWindow;
  TSideViews& FSides;
  const TWorkspace& FWorkspace;
  std::function<void(const TRunStart&)> FStart;
  TAimGesture FAim;
  TKeyWatch FKeys{*this};
  bool FCrossShown = false;
};
