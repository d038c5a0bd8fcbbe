#pragma once

// The table and the view onto it, written once: the table's size, the part of the world the
// scene shows and where it lands in the window, and the coverage grid over the table. The
// scene, the density picture, coverage and the tests all take their geometry from here.
//
// World units: the table is the square [-HalfSize, HalfSize]^2, walls included. The view shows
// the world square [-ViewHalfExtent, ViewHalfExtent]^2 stretched onto a viewport given by the
// main window's outer size W x H (frame included): ViewportBottomMargin logical pixels up from
// the client's bottom edge, W wide and H - ViewportBottomMargin high, as glViewport and
// glOrtho map it; or, in the square view, onto a square viewport centred on the scene
// (SquareViewportOf). Window coordinates count right from the left edge and up from the bottom
// edge; pixel (x, y) covers [x, x + 1) x [y, y + 1).

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/TVector2.h"

namespace TableGeometry {

inline constexpr double HalfSize = 8.0;
inline constexpr double ViewHalfExtent = 10.0;
inline constexpr int ViewportBottomMargin = 20;  // logical pixels

// --- The view --------------------------------------------------------------------------------

// A viewport in a window's pixels: its bottom-left corner and size, counted up from the
// window's bottom row. X and Y may be negative (the viewport may start outside the window).
struct TViewport {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TViewport&, const TViewport&) = default;
};

// Logical pixels to device pixels at a device pixel ratio, rounded to nearest.
inline int ToDevice(int logical, double ratio) {
  return static_cast<int>(std::lround(static_cast<double>(logical) * ratio));
}

// The viewport in the device pixels of a scene window whose bottom edge lies bottomOffset
// logical pixels above the main window's client bottom edge, for the main window's outer size
// outerWidth x outerHeight (logical pixels):
//   (0, 20 - bottomOffset, outerWidth, outerHeight - 20),
// each logical term rounded to device pixels on its own; width and height at least 0.
inline TViewport ViewportOf(int outerWidth, int outerHeight, int bottomOffset = 0,
                            double ratio = 1.0) {
  TViewport view;
  view.X = 0;
  view.Y = ToDevice(ViewportBottomMargin, ratio) - ToDevice(bottomOffset, ratio);
  view.Width = std::max(0, ToDevice(outerWidth, ratio));
  view.Height = std::max(0, ToDevice(outerHeight, ratio) - ToDevice(ViewportBottomMargin, ratio));
  return view;
}

// The square view: the viewport that shows the table as a square, whole and centred on a canvas
// of width x height device pixels, at least SquareMargin logical pixels clear of each edge (room
// for the walls and for a mark around a ball at a wall). The viewport is square, its side V the
// largest that fits with V mod 5 = 2 or 3, and it starts at ((width - V) / 2, (height - V) / 2),
// rounded down. With that side the walls, at a tenth and nine tenths of V from the viewport's
// edges, lie at least a fifth of a pixel from a pixel's edge and its centre, so that the small
// rounding of a window coordinate can move no wall onto another pixel: the four corners always
// lie on a square of pixels. A canvas too small for any table gets an empty viewport.
inline constexpr int SquareMargin = 8;  // logical pixels

inline TViewport SquareViewportOf(int width, int height, double ratio = 1.0) {
  const int margin = ToDevice(SquareMargin, ratio);
  const int table = std::min(width, height) - 2 * margin;  // the table's side, walls' centres
  // The table is the middle 16 of the view's 20 units.
  int side = std::max(0, table) * 5 / 4;
  while (side > 0 && side % 5 != 2 && side % 5 != 3) --side;
  // The viewport reaches past the canvas: halves of negative spans are rounded down too.
  const auto half = [](int span) { return span >= 0 ? span / 2 : -((1 - span) / 2); };
  return {half(width - side), half(height - side), side, side};
}

// The window coordinate a world point maps to:
//   x_w = X + (x + 10) / 20 * Width,  y_w = Y + (y + 10) / 20 * Height.
constexpr TVector2 WindowPointOf(const TViewport& view, TVector2 world) {
  constexpr double extent = 2 * ViewHalfExtent;
  return {view.X + (world.X + ViewHalfExtent) / extent * view.Width,
          view.Y + (world.Y + ViewHalfExtent) / extent * view.Height};
}

// The world point a window coordinate maps to: the inverse of WindowPointOf,
//   x = (x_w - X) / Width * 20 - 10,  y = (y_w - Y) / Height * 20 - 10,
// for a viewport of some width and height (an empty one maps nothing: the result is not
// finite).
constexpr TVector2 WorldPointOf(const TViewport& view, TVector2 window) {
  constexpr double extent = 2 * ViewHalfExtent;
  return {(window.X - view.X) / view.Width * extent - ViewHalfExtent,
          (window.Y - view.Y) / view.Height * extent - ViewHalfExtent};
}

// A pixel of a window, counted from the left and up from the bottom row.
struct TPixel {
  int X = 0, Y = 0;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};

// The pixel a world point falls on: the one containing its window coordinate, when that lies
// inside a window of width x height pixels; none outside it (and for a coordinate that is not
// a number).
constexpr std::optional<TPixel> PixelOf(const TViewport& view, int width, int height,
                                        TVector2 world) {
  const TVector2 at = WindowPointOf(view, world);
  // Compared as doubles first: a point far outside never reaches a conversion.
  if (!(at.X >= 0 && at.X < width && at.Y >= 0 && at.Y < height)) return std::nullopt;
  // Non-negative here, so truncation is the floor.
  return TPixel{static_cast<int>(at.X), static_cast<int>(at.Y)};
}

// --- The coverage grid ------------------------------------------------------------------------

// The table cut into CoverageGrid x CoverageGrid equal square cells.
inline constexpr int CoverageGrid = 256;
inline constexpr double CellSize = 2 * HalfSize / CoverageGrid;        // 1/16: exact
inline constexpr double CellsPerUnit = CoverageGrid / (2 * HalfSize);  // 16: exact

// The cell column (or row) containing a coordinate, or -1 off the table (and for a coordinate
// that is not a number). Cell k covers [-8 + k/16, -8 + (k+1)/16); the far wall belongs to the
// last cell.
inline int CellOf(double coordinate) {
  if (!(coordinate >= -HalfSize && coordinate <= HalfSize)) return -1;
  // The sum c + 8 may round up onto a cell edge; the edges themselves, -8 + k/16, are exact
  // doubles, so one exact comparison puts the coordinate on the right side.
  // Not negative, so truncation is the floor (and no call to floor()).
  int cell = static_cast<int>((coordinate + HalfSize) * CellsPerUnit);
  if (-HalfSize + cell * CellSize > coordinate) --cell;
  return std::min(cell, CoverageGrid - 1);
}

}  // namespace TableGeometry
