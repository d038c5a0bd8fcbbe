#pragma once

// The corner panel of a scene: the coverage plot above the density legend, placed on the
// scene's canvas where it hides neither the ball nor the run's start. One rule for the window,
// pictures and videos. Sizes are logical pixels unless said otherwise.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <vector>

#include "common/TVector2.h"
#include "common/TableGeometry.h"

namespace CornerPanel {

// Where the corner panel lies on a scene canvas of width x height device pixels with the view's
// viewport, in image coordinates (the top row first). The panel holds the plot (when Plot)
// above the density legend (when Legend), both as wide as a share of the table's width, within
// a minimum and a maximum that grow with the scale. Empty when neither part is asked for, or
// when it fits neither beside the table nor in it (a table too small to hold a panel worth
// reading).
//
// The rule, one for the window and every export: the panel never hides the points it is asked
// to keep clear (the ball and the run's start, each with its ring's room around it).
// - Beside the table, when the free margin right of it holds the panel with an inset each side
//   (a square table in a wide scene): centred in that margin, level with the table's top wall.
// - Else inside the table, in the first of its corners (an inset from the walls) that keeps
//   every point clear: top right, top left, bottom right, bottom left; when none does, the
//   first that keeps the first point (the ball) clear; else the top right.
struct TPlace {
  QPoint TopLeft;
  QSize Size;
  int PlotHeight = 0;  // device pixels of Size's height that are the plot's, from the top
  bool Empty() const { return Size.isEmpty(); }
  friend bool operator==(const TPlace&, const TPlace&) = default;
};
struct TPlaceAsk {
  bool Plot = true;
  bool Legend = false;
  double Scale = 1;
  // Window coordinates (device pixels) to keep in sight, the ball first, and how far around
  // each the panel keeps off (device pixels).
  std::vector<TVector2> KeepClear;
  double Clearance = 0;
};
TPlace PlaceOn(int width, int height, const TableGeometry::TViewport& view, double ratio,
               const TPlaceAsk& ask);
TPlace PlaceOn(int width, int height, const TableGeometry::TViewport& view, double ratio,
               bool plot = true, bool legend = false);

// Between two renewals of its contents the panel keeps off the ball as it stands: from one place
// to another of the same size and rows it is moved, not drawn afresh.
inline bool MovesAsItStands(const TPlace& from, const TPlace& to) {
  return !from.Empty() && from.Size == to.Size && from.PlotHeight == to.PlotHeight &&
         from.TopLeft != to.TopLeft;
}

// Copies the panel onto picture (the scene's canvas) at place, clipped to the picture.
void Paste(QImage& picture, const QImage& plot, QPoint topLeft);

}  // namespace CornerPanel
