#pragma once

// The coverage map drawn for a paper or a slide: a heat map of each model's coverage over the
// grid (direction across, step length up), the directions of the slopes p/q with p and q up to
// 12 marked on the direction axis, a colour legend for the share of the table covered, and a
// caption naming the start, the run's length and the models. Both models side by side, or one.
// In the view's theme, dark (the default) or light. A PNG is the picture at twice its logical size; an SVG a vector drawing whose cells are one
// embedded picture. Any thread; needs no display, only a Qt application for its fonts.

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "sim/CoverageMap.h"
#include "sim/ExactPath.h"

namespace CoverageMapPicture {

struct TData {
  const TCoverageMapGrid* Grid = nullptr;           // not owned
  const std::vector<TMapCounts>* Counts = nullptr;  // every cell, in cell order; not owned
  std::optional<TPathModel> Model;                  // the one model shown; none: both
  // The view's theme: dark ink on white paper, or (the default, as the window's) light ink on
  // black. The cells keep their colour scale either way.
  bool Light = false;
};

// The colour of a cell covering cells of the table: the density view's ramp, dark for none,
// yellow for all (the window's map uses it too).
QRgb ShareColour(std::int32_t cells);

// The slopes p/q (p, q from 0 to 12, in lowest terms; 1/0 for straight up) whose directions
// lie within [from, to] degrees, as (p, q), in the order their labels are placed: simplest
// first (smaller max(p, q), then smaller p + q).
std::vector<std::pair<int, int>> MarkedSlopes(double from, double to);

// The picture's logical size for data.
QSize LogicalSize(const TData& data);

// The map at ratio device pixels a logical one, opaque.
QImage Draw(const TData& data, double ratio);

}  // namespace CoverageMapPicture

// The extensions --coverage-map writes, lower case, without the dot: csv, png, svg.
QStringList CoverageMapExtensions();

// Writes the map to fileName through WriteFileSafely: the table (FormatCoverageMapCsv) for .csv,
// the picture for .png or .svg (any case). Returns an empty string, or a one-line reason naming
// the file.
QString WriteCoverageMapFile(const CoverageMapPicture::TData& data, const QString& fileName);
