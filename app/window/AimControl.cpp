/*
 * Turns left-button drags over the window's table into runs by filtering the window's mouse
 * events. Press, Move and Release feed the gesture, Show passes its preview and text to the scene
 * and the readout, and a finished aim reaches the owner through the start callback. A second
 * filter, on the application, catches keys: a successful press installs it, and End or the
 * destructor removes it.
 */
#include "app/window/AimControl.h"

#include <QApplication>
#include <QWidget>
#include <optional>

#include "app/window/SideViews.h"
#include "app/workspace/Workspace.h"
#include "render/SceneView.h"

TAimControl::TAimControl(QWidget& window, TSideViews& sides, const TWorkspace& workspace,
                         std::function<void(const TRunStart&)> start)
    : QObject(&window),
      FWindow(window),
      FSides(sides),
      FWorkspace(workspace),
      FStart(std::move(start)) {
  // The pointer's shape follows it over the table without a button held.
  FWindow.setMouseTracking(true);
  // The filter sees the window's events before the window does, and returning true keeps them from
  // it.
  FWindow.installEventFilter(this);
}

Aiming::TSceneFrame TAimControl::Frame() const {
  // Read afresh at each use, so an aim stays right when the table moves or changes size. Side 0
  // must be made before the first mouse event.
  const TSideViews::TSideView& current = *FSides.Made(0);
  return {current.Box->geometry(), current.Scene->Canvas()};
}

TAimControl::~TAimControl() {
  qApp->removeEventFilter(&FKeys);
}

bool TAimControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &FWindow) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        return Press(static_cast<const QMouseEvent&>(*event));
      case QEvent::MouseMove:
        return Move(static_cast<const QMouseEvent&>(*event));
      case QEvent::MouseButtonRelease:
        return Release(static_cast<const QMouseEvent&>(*event));
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

bool TAimControl::TKeyWatch::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (FAim.Active() && (type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
      FAim.Key(static_cast<const QKeyEvent&>(*event), type == QEvent::KeyPress))
    return true;
  return QObject::eventFilter(watched, event);
}

bool TAimControl::Press(const QMouseEvent& event) {
  if (FAim.Active()) {
    // Another button during an aim ends it; the right one goes on to its menu.
    if (event.button() != Qt::LeftButton) End();
    return false;
  }
  const TReplay& current = FWorkspace.Current();
  const std::optional<TVector2> runVelocity =
      current.State() == TReplayState::NoRun ? std::nullopt
                                             : std::optional<TVector2>(current.StartVelocity());
  if (event.button() != Qt::LeftButton || !FAim.Press(Frame(), event.position(), runVelocity))
    return false;
  // Esc and Shift reach the aim wherever the keyboard focus is.
  qApp->installEventFilter(&FKeys);
  Show();
  return true;
}

bool TAimControl::Move(const QMouseEvent& event) {
  // Comes before the test for an aim, because the cross must follow the pointer with no button
  // held too.
  FollowPointer(event.position());
  if (!FAim.Active()) return false;
  FAim.Move(Frame(), event.position(), event.modifiers().testFlag(Qt::ShiftModifier));
  Show();
  return true;
}

bool TAimControl::Release(const QMouseEvent& event) {
  if (!FAim.Active() || event.button() != Qt::LeftButton) return false;
  const bool snap = event.modifiers().testFlag(Qt::ShiftModifier);
  // Moves the gesture first, so that Dragging judges the place of the release and not the last
  // move seen.
  FAim.Move(Frame(), event.position(), snap);
  const bool dragged = FAim.Dragging();
  const TRunStart run = FAim.Release(Frame(), event.position(), snap);
  // End clears the note, so it must run before the click's note is set below; later it would wipe
  // that text.
  End();
  // A click is not a run: it says where it fell (to focus the window, say, it costs nothing).
  // Ctrl+click moves the start alone.
  if (dragged || event.modifiers().testFlag(Qt::ControlModifier)) {
    FStart(run);
  } else {
    FSides.SetNote(
        tr("point %1,%2   Ctrl+click starts the run here")
            .arg(QString::number(run.Point.X, 'g', 6), QString::number(run.Point.Y, 'g', 6)));
  }
  return true;
}

// True keeps the key from the rest of the program: Esc is taken, while Shift goes on to its usual
// receiver.
bool TAimControl::Key(const QKeyEvent& event, bool pressed) {
  if (event.key() == Qt::Key_Escape) {
    if (pressed) End();
    return true;
  }
  if (event.key() == Qt::Key_Shift) {
    // Aims again from the last pointer position, so the slope snaps or lets go without a mouse
    // move.
    FAim.SetSnap(Frame(), pressed);
    Show();
  }
  return false;
}

void TAimControl::Show() {
  const TSideViews::TSideView& current = *FSides.Made(0);
  current.Scene->SetMarks(FAim.Preview(current.Scene->Canvas()));
  FSides.SetAimReadout(FAim.ReadoutText());
}

void TAimControl::End() {
  qApp->removeEventFilter(&FKeys);
  FAim.Cancel();
  FSides.Made(0)->Scene->SetMarks({});
  FSides.SetAimReadout({});
  FSides.SetNote({});
}

void TAimControl::FollowPointer(QPointF position) {
  // The same test as a press makes, so the cross appears just where a press could start an aim.
  const bool overTable = Aiming::StartAt(Frame(), position).has_value();
  if (overTable == FCrossShown) return;
  FCrossShown = overTable;
  if (overTable) {
    FWindow.setCursor(Qt::CrossCursor);
  } else {
    FWindow.unsetCursor();
  }
}
