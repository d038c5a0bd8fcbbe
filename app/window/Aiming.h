#pragma once

// Aiming a run with the mouse, the parts that need no window: where a position on the main
// window lies on the table (the inverse of the scene's own mapping, TableGeometry), the velocity
// a drag aims (its direction with the speed kept, snapped to a small slope on request, scaled
// down into the valid range), the slope as the readout names it, the exact billiard's first
// wall hits from a start, and the preview of them drawn as the scene's marks.
//
// Positions on the main window are logical pixels from its client's top left corner; the
// scene's canvas is in device pixels (TTablePicture::TCanvas).

#include <QPointF>
#include <QRect>
#include <QRgb>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/TVector2.h"
#include "render/SceneView.h"
#include "render/TablePicture.h"

namespace Aiming {

// Each velocity component lies within [-MaxComponent, MaxComponent].
inline constexpr double MaxComponent = 0.01;
// The step length a drag aims with when there is none to keep (before the first run, or for a
// ball at rest): that of the default draw's mean velocity (0.005, 0.005), each component being
// drawn uniform in [0, 0.01).
inline constexpr double DefaultSpeed = 0.005 * std::numbers::sqrt2;
// A press that moves less than this far (logical pixels) before its release is a click.
inline constexpr double DragDistance = 4;
// Snapping keeps slopes p/q with |p|, |q| at most this.
inline constexpr int MaxSnapTerm = 12;
// The wall hits the preview shows (a corner counts once).
inline constexpr int PreviewWallHits = 12;
// The preview's colours: the path and the arrow. Neither is white, grey, a colour of the
// density ramp or a mark of the ball.
inline constexpr QRgb PreviewColour = 0xFFFF9020u;  // orange
inline constexpr QRgb ArrowColour = 0xFF60FFFFu;    // light cyan

// The velocity a click gives before the first run: DefaultSpeed along the slope
// (sqrt 5 - 1) / 2, the slope farthest from every small fraction, so that the path fills the
// table rather than closing soon.
TVector2 DefaultVelocity();

// Where the scene lies on the main window: its rectangle there (logical pixels) and its canvas
// (device pixels, with the view and the ratio).
struct TSceneFrame {
  QRect Rect;
  TTablePicture::TCanvas Canvas;
};

// The table point a window position points at: the world point at the centre of the scene's
// device pixel under it, whether or not that pixel lies in the scene or on the table.
TVector2 TablePointAt(const TSceneFrame& frame, QPointF position);
// The start a press at a window position sets: its table point, when the position lies in the
// scene and the point strictly inside the table (each coordinate within (-8, 8)); none
// elsewhere.
std::optional<TVector2> StartAt(const TSceneFrame& frame, QPointF position);
// Where a world point lies on the canvas, in image coordinates (device pixels, the top row
// first, not rounded).
QPointF ImagePointOf(const TTablePicture::TCanvas& canvas, TVector2 world);

// A direction of small whole numbers: slope Y / X, vertical when X is 0. Reduced (their
// greatest common divisor 1), never both 0.
struct TLattice {
  int X = 1;
  int Y = 0;
  friend bool operator==(const TLattice&, const TLattice&) = default;
};
// The lattice direction with |X|, |Y| <= MaxSnapTerm nearest in angle to direction (not zero);
// the axes and the diagonals are among them.
TLattice SnapDirection(TVector2 direction);

struct TAimedVelocity {
  TVector2 Velocity;
  // Scaled down, the direction kept, because a component would have left the valid range.
  bool Scaled = false;
  // The lattice direction snapped to, when snapping.
  std::optional<TLattice> Snapped;
};
// The velocity of step length speed along direction (not zero), or, when snap, along the
// lattice direction nearest to it: then VY is VX * p / q in doubles (p/q its slope, q > 0) and
// VX is 0 for a vertical one, so that the slope is hit exactly. Scaled down, the direction kept,
// where a component would leave [-MaxComponent, MaxComponent]. Never -0.
TAimedVelocity AimVelocity(TVector2 direction, double speed, bool snap);

// The small fraction p/q (0 < q <= MaxSnapTerm, |p| <= MaxSnapTerm, reduced) for which VY is
// exactly VX * p / q in doubles, when there is one; none for VX = 0.
std::optional<TLattice> SmallSlopeOf(TVector2 velocity);
// The slope VY / VX as the readout names it: "%.6g", followed by " = p/q" where the slope is a
// small fraction with q > 1 (SmallSlopeOf); "vertical" when VX is 0, "none" for a ball at rest.
std::string SlopeText(TVector2 velocity);

// The exact billiard's path from start with velocity: start, then the points where it meets a
// wall, up to wallHits of them (a corner once); start alone for a ball at rest. Start lies on
// the table.
std::vector<TVector2> WallHits(TVector2 start, TVector2 velocity, int wallHits);

// The segment from one image point to another as marks of one colour: the pixels a pen of the
// marks' size covers stepping along it, one pixel at a time along its longer axis (the mark's
// square around the step's point, its top left corner at the point less (size - 1) / 2,
// floored). Appends to marks, and the segment to the marks' Along.
void AppendSegment(TSceneView::TMarks& marks, QPointF from, QPointF to, QRgb colour);
// The preview of a path: its segments as marks, a pen of one logical pixel at the canvas's
// ratio; with an arrow from the path's first point to arrowTip (image coordinates) over it.
TSceneView::TMarks PreviewMarks(const TTablePicture::TCanvas& canvas,
                                std::span<const TVector2> path,
                                std::optional<QPointF> arrowTip = std::nullopt);

}  // namespace Aiming
