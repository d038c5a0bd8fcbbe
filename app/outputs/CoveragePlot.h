#pragma once

// The coverage plot: how much of the table (percent of the coverage grid's cells) a run has
// visited against the step, on a logarithmic step axis from 1 to the run's length, one curve
// for each model from the same start and velocity, a line at the current step with both
// models' values beside it, and a legend. It is painted by one function onto any QPainter:
// into the scene's picture over the table's top right corner (so the screen, saved pictures
// and videos show it alike), and on its own into a PNG or an SVG file.
//
// Sizes are logical pixels unless said otherwise. Raster pictures are painted without
// antialiasing, in colours a GIF's palette holds exactly (greys up to 140, white and the
// density ramp's yellow end), so that videos show the plot as the screen does.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "sim/Coverage.h"
#include "sim/ExactPath.h"
#include "sim/Replay.h"

class QPainter;

namespace CoveragePlot {

// A mark on an axis at Value (a step, a percentage, a count); Label empty for a mark without one.
struct TTick {
  double Value = 0;
  QString Label;
  friend bool operator==(const TTick&, const TTick&) = default;
};

// The step axis of a run of runLength points (at least 2), from 1 to runLength: a labelled mark
// at each power of ten up to runLength ("1", "10", "100", then 10 with a superscript power:
// "10³", "10⁴", ...), unlabelled marks at 2..9 times each, and the run's length labelled in the
// decimal when no power of ten but 1 lies on the axis.
std::vector<TTick> StepTicks(std::int64_t runLength);
// The coverage axis: marks at 0, 25, 50, 75 and 100 %, the three of them at 0, 50 and 100 with
// labels "0 %", "50 %", "100 %".
std::vector<TTick> PercentTicks();
// Cells as a share of the coverage grid by the one rule for shares (PercentText), as the readout
// shows it: "74.7 %", "< 0.1 %".
QString PercentText(std::int32_t cells);

// How a panel is drawn apart from its size and its data: Scale, how much its texts grow with
// the window it is shown in (SizeScale::Of; 1 at the default size and for files of their own).
struct TStyle {
  double Scale = 1;
  // The light theme's colours: a light panel, dark texts and curves.
  bool Light = false;
};

// The font of the plot's texts at a panel width: the window's family, a pixel size that grows
// with the panel (as at the default size for a panel width / scale wide, then times the
// scale), without antialiasing.
QFont PanelFont(double width, double scale = 1);

// The colour each model's curve and name take: stepped white, exact the density ramp's yellow.
// In the light theme: stepped black, exact a dark teal of the ramp.
QRgb CurveColour(TPathModel model, bool light = false);

// What the plot shows: a run of RunLength points with the cursor at Step (points shown, 1 ..
// RunLength), and each model's first visits (not owned; null while not known). Each curve is
// drawn from 1 to Step, so a model's first visits must cover at least the first Step points.
struct TData {
  std::int64_t RunLength = 2;
  std::int64_t Step = 1;
  const TFirstVisits* Stepped = nullptr;
  const TFirstVisits* Exact = nullptr;
  const TFirstVisits* Of(TPathModel model) const {
    return model == TPathModel::Exact ? Exact : Stepped;
  }
};

// The plot of a replay where it stands: its own model's first visits (own) and the other
// model's (other, when known), its length and the points shown.
TData ReplayData(const TReplay& replay, const TFirstVisits& own, const TFirstVisits* other);

// Where the plotting area (the frame the curves are drawn in) lies in a plot of width x height
// for a run of runLength points: inside a row for the legend and one for the values at the
// cursor above, the step labels and the axis title below, the percent labels at the left.
QRectF PlotArea(double width, double height, std::int64_t runLength, const TStyle& style = {});

// Paints the plot onto painter in a width x height rectangle at the painter's origin. ratio:
// device pixels per logical pixel of the device painted on, to which thin lines are snapped (1
// for a vector device). The painter's pen, brush, font and hints are left changed.
void Paint(QPainter& painter, double width, double height, double ratio, const TData& data,
           const TStyle& style = {});

// The two halves of Paint, for a caller that keeps the first: what depends only on the size
// and the run's length (the panel, frame, grid, marks, labels, titles and legend), and what
// follows the cursor (the curves, the cursor's line and the values), painted over the first.
void PaintBackground(QPainter& painter, double width, double height, double ratio,
                     std::int64_t runLength, const TStyle& style = {});
void PaintRun(QPainter& painter, double width, double height, double ratio, const TData& data,
              const TStyle& style = {});

// A caption under a plot or a picture: text in the plot's colours, a width x height strip at the
// painter's origin, fontPixels high, broken into lines at spaces where it is too long for one.
void PaintCaption(QPainter& painter, double width, double height, const QString& text,
                  int fontPixels, const TStyle& style = {});

// The plot as an image of size device pixels at ratio, Format_RGB32.
QImage Draw(QSize size, double ratio, const TData& data, const TStyle& style = {});

}  // namespace CoveragePlot
