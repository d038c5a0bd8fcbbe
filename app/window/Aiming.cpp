/*
 * Turns mouse positions on the main window into starts and velocities for a run, and a path into
 * the marks that preview it. A press goes through StartAt, which relies on TablePointAt; a drag
 * goes through AimVelocity, which uses SnapDirection and AlongLattice, or AlongDirection alone.
 * AlongLattice and SmallSlopeOf share one order of arithmetic, which lets SlopeText name a snapped
 * slope as a fraction. PreviewMarks maps table points, such as those from WallHits, to the image
 * and draws them through AppendSegment. The functions keep no state between calls.
 */
#include "app/window/Aiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "common/TableGeometry.h"

namespace Aiming {

namespace {

// The head's strokes: their length in logical pixels (at most half the shaft) and their angle
// to the shaft.
constexpr double KArrowHead = 10;
constexpr double KArrowHeadAngle = 0.45;  // radians, about 26 degrees

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// The angle between two directions, in [0, pi].
double AngleBetween(TVector2 a, TVector2 b) {
  // The cross product's size over the dot product needs no unit vectors, and it stays precise for
  // nearly parallel directions, where an arc cosine would not.
  return std::atan2(std::abs(a.X * b.Y - a.Y * b.X), a.X * b.X + a.Y * b.Y);
}

// Fixes VX first and derives VY from it. For {-2, 1} this gives p = -1, q = 2 and a negative VX,
// so VY = VX * -1 / 2 comes out positive: left and up, as the lattice points.
TAimedVelocity AlongLattice(TLattice lattice, double speed) {
  TAimedVelocity aimed;
  aimed.Snapped = lattice;
  if (lattice.X == 0) {
    aimed.Scaled = speed > MaxComponent;
    aimed.Velocity = {0.0, std::copysign(std::min(speed, MaxComponent), lattice.Y)};
    return aimed;
  }
  // The slope p/q with q > 0; VX carries the direction's sign.
  const int p = lattice.Y * Sign(lattice.X);
  const int q = std::abs(lattice.X);
  const double sign = lattice.X > 0 ? 1.0 : -1.0;
  double vx = sign * speed * q / std::hypot(lattice.X, lattice.Y);
  // The larger component reaches MaxComponent first.
  const double limit = std::abs(p) > q ? MaxComponent * q / std::abs(p) : MaxComponent;
  // For slope 2/1 the limit on VX is 0.005, which puts VY at 0.01.
  if (std::abs(vx) > limit) {
    vx = sign * limit;
    aimed.Scaled = true;
  }
  // Multiply, then divide: SmallSlopeOf repeats exactly this order and compares with ==, so
  // another order could round differently and lose the fraction.
  double vy = vx * p / q;
  // The quotient may round just past the range: a step of VX towards 0 brings it back.
  while (std::abs(vy) > MaxComponent) {
    vx = std::nextafter(vx, 0.0);
    vy = vx * p / q;
  }
  // Adding 0.0 turns -0 into 0, which a horizontal direction to the left would otherwise leave in
  // VY.
  aimed.Velocity = {vx + 0.0, vy + 0.0};
  return aimed;
}

TAimedVelocity AlongDirection(TVector2 direction, double speed) {
  TAimedVelocity aimed;
  const double length = std::hypot(direction.X, direction.Y);
  TVector2 v{direction.X / length * speed, direction.Y / length * speed};
  if (std::max(std::abs(v.X), std::abs(v.Y)) > MaxComponent) {
    // The larger component at the limit exactly, the other in proportion (so within it).
    aimed.Scaled = true;
    if (std::abs(direction.X) >= std::abs(direction.Y)) {
      v = {std::copysign(MaxComponent, direction.X),
           MaxComponent * direction.Y / std::abs(direction.X)};
    } else {
      v = {MaxComponent * direction.X / std::abs(direction.Y),
           std::copysign(MaxComponent, direction.Y)};
    }
  }
  aimed.Velocity = {v.X + 0.0, v.Y + 0.0};
  return aimed;
}

}  // namespace

TVector2 DefaultVelocity() {
  const double goldenSlope = (std::sqrt(5.0) - 1) / 2;
  // Gives about (0.00602, 0.00372), within the range, so nothing is scaled down here.
  return AlongDirection({1.0, goldenSlope}, DefaultSpeed).Velocity;
}

TVector2 TablePointAt(const TSceneFrame& frame, QPointF position) {
  const double ratio = frame.Canvas.Ratio;
  // Floor, not a cast, so that positions left of or above the scene also land in the right pixel:
  // -0.5 belongs to pixel -1, not 0.
  const double column = std::floor((position.x() - frame.Rect.x()) * ratio);
  const double row = std::floor((position.y() - frame.Rect.y()) * ratio);
  // The pixel's centre, in window coordinates (up from the bottom row).
  const TVector2 window{column + 0.5, frame.Canvas.Height - row - 0.5};
  return TableGeometry::WorldPointOf(frame.Canvas.View, window);
}

std::optional<TVector2> StartAt(const TSceneFrame& frame, QPointF position) {
  const QRect& rect = frame.Rect;
  const double ratio = frame.Canvas.Ratio;
  const double x = (position.x() - rect.x()) * ratio;
  const double y = (position.y() - rect.y()) * ratio;
  // Both sizes are checked because they can disagree at a fractional ratio: at 1.5, a rectangle
  // 101 wide spans 151.5 device pixels, so 151.2 would lie outside a canvas of 151. The negated
  // form also rejects NaN.
  if (!(x >= 0 && y >= 0 && position.x() < rect.x() + rect.width() &&
        position.y() < rect.y() + rect.height() && x < frame.Canvas.Width &&
        y < frame.Canvas.Height)) {
    return std::nullopt;
  }
  const TVector2 point = TablePointAt(frame, position);
  constexpr double half = TableGeometry::HalfSize;
  if (!(std::abs(point.X) < half && std::abs(point.Y) < half)) return std::nullopt;
  return point;
}

QPointF ImagePointOf(const TTablePicture::TCanvas& canvas, TVector2 world) {
  const TVector2 window = TableGeometry::WindowPointOf(canvas.View, world);
  // Window coordinates count up from the bottom and image rows down from the top, hence the flip;
  // TablePointAt makes the opposite one.
  return {window.X, canvas.Height - window.Y};
}

// Tries every reduced pair in the square of terms and keeps the nearest by angle. A direction of
// (100, 33) gives {3, 1}, since 1/3 is closer to 0.33 than any other slope in reach.
TLattice SnapDirection(TVector2 direction) {
  TLattice best;
  double bestAngle = std::numeric_limits<double>::infinity();
  for (int x = -MaxSnapTerm; x <= MaxSnapTerm; ++x) {
    for (int y = -MaxSnapTerm; y <= MaxSnapTerm; ++y) {
      if (std::gcd(x, y) != 1) continue;  // also leaves out (0, 0)
      const double angle = AngleBetween(direction, {static_cast<double>(x), static_cast<double>(y)});
      // Strictly less, so that of two equally near directions the one met earlier stays.
      if (angle < bestAngle) {
        bestAngle = angle;
        best = {x, y};
      }
    }
  }
  return best;
}

TAimedVelocity AimVelocity(TVector2 direction, double speed, bool snap) {
  return snap ? AlongLattice(SnapDirection(direction), speed) : AlongDirection(direction, speed);
}

std::optional<TLattice> SmallSlopeOf(TVector2 velocity) {
  if (velocity.X == 0.0) return std::nullopt;
  for (int q = 1; q <= MaxSnapTerm; ++q) {
    for (int p = -MaxSnapTerm; p <= MaxSnapTerm; ++p) {
      if (std::gcd(p, q) != 1) continue;
      // Exact on purpose: a slope merely close to p/q is not reported. The result stores q in X
      // and p in Y, so its X is positive even when the velocity points left.
      if (velocity.Y == velocity.X * p / q) return TLattice{q, p};
    }
  }
  return std::nullopt;
}

std::string SlopeText(TVector2 velocity) {
  if (velocity.X == 0.0) return velocity.Y == 0.0 ? "none" : "vertical";
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", velocity.Y / velocity.X);
  std::string slope = text;
  const std::optional<TLattice> fraction = SmallSlopeOf(velocity);
  // A whole slope is already plain from the decimal. A velocity snapped to {3, 2} reads "0.666667
  // = 2/3".
  if (fraction && fraction->X > 1) {
    std::snprintf(text, sizeof text, " = %d/%d", fraction->Y, fraction->X);
    slope += text;
  }
  return slope;
}

std::vector<TVector2> WallHits(TVector2 start, TVector2 velocity, int wallHits) {
  std::vector<TVector2> points{start};
  // Without this both wall times would be infinite, and 0 times infinity would put NaN into the
  // path.
  if (velocity.X == 0.0 && velocity.Y == 0.0) return points;
  constexpr double half = TableGeometry::HalfSize;
  constexpr double never = std::numeric_limits<double>::infinity();
  const auto timeToWall = [](double position, double speed) {
    if (speed > 0) return (half - position) / speed;
    if (speed < 0) return (-half - position) / speed;
    return never;
  };
  TVector2 at = start;
  TVector2 v = velocity;
  points.reserve(static_cast<std::size_t>(wallHits) + 1);
  for (int hit = 0; hit < wallHits; ++hit) {
    const double tx = timeToWall(at.X, v.X);
    const double ty = timeToWall(at.Y, v.Y);
    // The nearer wall ends the step. From (0, 0) with (0.01, 0.005) the times are 800 and 1600, so
    // the first hit is (8, 4); VX flips and the next is (0, 8).
    const double t = std::min(tx, ty);
    at = {at.X + v.X * t, at.Y + v.Y * t};
    // The wall met is reached exactly, whatever the rounding of the step there.
    if (tx <= ty) {
      at.X = std::copysign(half, v.X);
      v.X = -v.X;
    }
    // Not an else: in a corner the times are equal, both components flip, and one point is added.
    if (ty <= tx) {
      at.Y = std::copysign(half, v.Y);
      v.Y = -v.Y;
    }
    points.push_back(at);
  }
  return points;
}

void AppendSegment(TSceneView::TMarks& marks, QPointF from, QPointF to, QRgb colour) {
  const double dx = to.x() - from.x();
  const double dy = to.y() - from.y();
  const double longer = std::max(std::abs(dx), std::abs(dy));
  if (!std::isfinite(longer)) return;
  marks.Along.emplace_back(from, to);
  // Rounding up keeps each step to at most one pixel along the longer axis, so the pen leaves no
  // gaps: a length of 2.5 takes 3 steps. Equal ends take 0 steps and still give one mark.
  const int steps = static_cast<int>(std::ceil(longer));
  const double offset = (marks.Size - 1) / 2.0;
  std::optional<QPoint> last;
  for (int i = 0; i <= steps; ++i) {
    const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
    const QPoint corner(static_cast<int>(std::floor(from.x() + dx * t - offset)),
                        static_cast<int>(std::floor(from.y() + dy * t - offset)));
    // Neighbouring steps can floor to the same corner; only such consecutive repeats are dropped.
    if (last == corner) continue;
    last = corner;
    marks.Pixels.push_back({corner.x(), corner.y(), colour});
  }
}

TSceneView::TMarks PreviewMarks(const TTablePicture::TCanvas& canvas,
                                std::span<const TVector2> path, std::optional<QPointF> arrowTip) {
  TSceneView::TMarks marks;
  // Set before any segment is appended, because AppendSegment centres the pen by this size.
  marks.Size = std::max(1, static_cast<int>(std::lround(canvas.Ratio)));
  if (path.empty()) return marks;
  QPointF from = ImagePointOf(canvas, path.front());
  const QPointF start = from;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const QPointF to = ImagePointOf(canvas, path[i]);
    AppendSegment(marks, from, to, PreviewColour);
    from = to;
  }
  if (!arrowTip) return marks;
  const QPointF shaft = *arrowTip - start;
  const double length = std::hypot(shaft.x(), shaft.y());
  // Below one device pixel the shaft has no usable direction, so no arrow is drawn.
  if (!(length >= 1)) return marks;
  AppendSegment(marks, start, *arrowTip, ArrowColour);
  // At ratio 2 the head is 20 device pixels, but a shaft of 30 limits it to 15.
  const double head = std::min(KArrowHead * canvas.Ratio, length / 2);
  // The angle from the tip back towards the start; the two strokes open to either side of it.
  const double back = std::atan2(-shaft.y(), -shaft.x());
  for (const double side : {-KArrowHeadAngle, KArrowHeadAngle}) {
    const QPointF end = *arrowTip + QPointF(std::cos(back + side), std::sin(back + side)) * head;
    AppendSegment(marks, *arrowTip, end, ArrowColour);
  }
  return marks;
}

}  // namespace Aiming
