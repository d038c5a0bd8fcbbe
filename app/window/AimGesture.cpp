#include "app/window/AimGesture.h"

#include <cmath>
#include <string>

bool TAimGesture::Press(const Aiming::TSceneFrame& frame, QPointF position,
                        std::optional<TVector2> runVelocity) {
  const std::optional<TVector2> start = Aiming::StartAt(frame, position);
  if (!start) return false;
  FActive = true;
  FStart = *start;
  FPressedAt = position;
  FPointer = position;
  FSnap = false;
  FClickVelocity = runVelocity.value_or(Aiming::DefaultVelocity());
  const double speed = std::hypot(FClickVelocity.X, FClickVelocity.Y);
  // A ball at rest has no speed to keep.
  FSpeed = runVelocity && speed > 0 ? speed : Aiming::DefaultSpeed;
  FAim = {};
  return true;
}

void TAimGesture::Move(const Aiming::TSceneFrame& frame, QPointF position, bool snap) {
  if (!FActive) return;
  FPointer = position;
  FSnap = snap;
  Aim(frame);
}

void TAimGesture::SetSnap(const Aiming::TSceneFrame& frame, bool snap) {
  if (!FActive || snap == FSnap) return;
  FSnap = snap;
  Aim(frame);
}

TRunStart TAimGesture::Release(const Aiming::TSceneFrame& frame, QPointF position, bool snap) {
  Move(frame, position, snap);
  FActive = false;
  return Aimed();
}

bool TAimGesture::Dragging() const {
  const QPointF moved = FPointer - FPressedAt;
  return std::hypot(moved.x(), moved.y()) >= Aiming::DragDistance;
}

void TAimGesture::Aim(const Aiming::TSceneFrame& frame) {
  if (!Dragging()) return;
  // Directions are the table's: the pointer's table point less the start's. The stretched view
  // maps the table affinely, so the path through them passes under the pointer on the screen.
  const TVector2 pointer = Aiming::TablePointAt(frame, FPointer);
  TVector2 direction{pointer.X - FStart.X, pointer.Y - FStart.Y};
  if (direction.X == 0.0 && direction.Y == 0.0) direction = FAim.Velocity;
  if (direction.X == 0.0 && direction.Y == 0.0) direction = {1.0, 0.0};
  FAim = Aiming::AimVelocity(direction, FSpeed, FSnap);
  // The arrow as long as the drag on the screen, along the aimed (perhaps snapped) direction.
  const TTablePicture::TCanvas& canvas = frame.Canvas;
  const QPointF from = Aiming::ImagePointOf(canvas, FStart);
  const QPointF along(FAim.Velocity.X * canvas.View.Width, -FAim.Velocity.Y * canvas.View.Height);
  const double alongLength = std::hypot(along.x(), along.y());
  const QPointF drag = (FPointer - FPressedAt) * canvas.Ratio;
  const double dragLength = std::hypot(drag.x(), drag.y());
  FArrowTip = alongLength > 0 ? from + along * (dragLength / alongLength) : from;
}

TRunStart TAimGesture::Aimed() const {
  return {FStart, Dragging() ? FAim.Velocity : FClickVelocity};
}

QString TAimGesture::ReadoutText() const {
  const TRunStart run = Aimed();
  QString text = QStringLiteral("aim   start (%1, %2)   velocity (%3, %4)   slope %5")
                     .arg(run.Point.X, 0, 'g', 6)
                     .arg(run.Point.Y, 0, 'g', 6)
                     .arg(run.Velocity.X, 0, 'g', 6)
                     .arg(run.Velocity.Y, 0, 'g', 6)
                     .arg(QString::fromStdString(Aiming::SlopeText(run.Velocity)));
  // The drag sets the direction only: the step length, which decides how the stepped model
  // smears an orbit, stays the run's unless a component would pass the limit.
  text += QStringLiteral("   step length %1")
              .arg(std::hypot(run.Velocity.X, run.Velocity.Y), 0, 'g', 6);
  text += Scaled() ? QStringLiteral(" scaled down to fit") : QStringLiteral(" kept");
  text += Dragging() ? QStringLiteral("   Shift snaps, Esc cancels")
                     : QStringLiteral("   drag to aim, Esc cancels");
  return text;
}

TSceneView::TMarks TAimGesture::Preview(const TTablePicture::TCanvas& canvas) const {
  const TRunStart run = Aimed();
  const std::vector<TVector2> path =
      Aiming::WallHits(run.Point, run.Velocity, Aiming::PreviewWallHits);
  return Aiming::PreviewMarks(canvas, path,
                              Dragging() ? std::optional<QPointF>(FArrowTip) : std::nullopt);
}
