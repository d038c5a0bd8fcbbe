#pragma once

// The coverage plot: a small picture over the top right corner of the table that shows how
// much of the table (percent of the coverage grid's cells) a run has visited against the
// step, on a logarithmic step axis from 1 to the run's length, with one curve for each model
// from the same start and velocity. It is drawn into the scene's picture, so the screen,
// saved pictures and videos show it alike.

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <cstdint>
#include <vector>

#include "common/TableGeometry.h"
#include "sim/Coverage.h"
#include "sim/ExactPath.h"
#include "sim/Replay.h"

namespace CoveragePlot {

// One model's curve: the coverage table's samples up to where the replay stands, and the
// replay's newest point itself (Newest.Step 0: none), where the curve ends.
struct TCurve {
  TPathModel Model = TPathModel::Stepped;
  std::vector<TCoverageSample> Samples;
  TCoverageSample Newest;
};

// The colour each model's curve and name take.
QRgb CurveColour(TPathModel model);

// Where the plot lies on a scene canvas of width x height device pixels with the view's
// viewport: inside the table's top right corner, in image coordinates (the top row first).
// Empty when the table is too small to hold a plot worth reading.
struct TPlace {
  QPoint TopLeft;
  QSize Size;
  bool Empty() const { return Size.isEmpty(); }
};
TPlace PlaceOn(int width, int height, const TableGeometry::TViewport& view, double ratio);

// The plot, Format_RGB32, size device pixels at device pixel ratio ratio, for a run of
// runLength points: a dark panel with a grey frame, grid lines at each decade of steps and at
// 25 %, 50 % and 75 %, the curves as connected lines in their models' colours, the models'
// names and the axes' ends in the window's font. Curves whose samples lie beyond runLength
// are cut there.
QImage Draw(QSize size, double ratio, std::int32_t runLength, const std::vector<TCurve>& curves);

// The plot of a replay where it stands: the other model's curve (when given) up to the newest
// point, then the run's own, ending at the newest point.
QImage DrawReplay(QSize size, double ratio, const TReplay& replay,
                  const std::vector<TCoverageSample>* otherCurve);

// Copies the plot onto picture (the scene's canvas) at place, clipped to the picture.
void Paste(QImage& picture, const QImage& plot, QPoint topLeft);

}  // namespace CoveragePlot
