/*
 * Draws a small chart of visited cells against steps, on a logarithmic step axis, and copies it
 * into a picture. PlaceOn derives the chart's size and corner from the table's viewport,
 * DrawReplay gathers the curves up to the step being shown and passes them to Draw, and Paste
 * copies the finished pixels. Draw works in logical pixels through the image's device pixel ratio,
 * while the place and the copying are in device pixels.
 */
#include "app/CoveragePlot.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <cmath>

#include "app/SceneLayout.h"
#include "common/ColourRamp.h"

namespace CoveragePlot {

namespace {

constexpr int KFontPixels = 9;
// Logical pixels: the plot's size against the table's, its bounds, and its inset from the
// table's corner.
constexpr double KShareOfTable = 0.36;
constexpr int KMinWidth = 150, KMaxWidth = 300;
constexpr int KInset = 6;
// Room around the plotting area for the names above and the axis ends below.
constexpr int KLeft = 6, KRight = 8, KTop = 15, KBottom = 13;

// Greys, white and the density ramp's yellow end, drawn without antialiasing: colours a GIF's
// palette holds exactly, so that videos show the plot as the screen does.
constexpr QRgb KPanel = qRgb(16, 16, 16);
constexpr QRgb KFrame = qRgb(110, 110, 110);
constexpr QRgb KGrid = qRgb(48, 48, 48);
constexpr QRgb KText = qRgb(140, 140, 140);

}  // namespace

QRgb CurveColour(TPathModel model) {
  return model == TPathModel::Exact ? ColourRamp::Colour(ColourRamp::Steps - 1)
                                    : qRgb(255, 255, 255);
}

TPlace PlaceOn(int width, int height, const TableGeometry::TViewport& view, double ratio) {
  using TableGeometry::HalfSize;
  const TVector2 low = TableGeometry::WindowPointOf(view, {-HalfSize, -HalfSize});
  const TVector2 high = TableGeometry::WindowPointOf(view, {HalfSize, HalfSize});
  const double tableWidth = (high.X - low.X) / ratio;  // logical pixels
  const double tableHeight = (high.Y - low.Y) / ratio;
  // A table 560 logical pixels wide gives 201 by 120, both rounded down, and needs a height of 132
  // with the insets. Below about 417 the plot would be narrower than KMinWidth and is left out;
  // from about 834 it stays at KMaxWidth.
  const int logicalWidth = std::min(KMaxWidth, static_cast<int>(tableWidth * KShareOfTable));
  const int logicalHeight = logicalWidth * 3 / 5;
  if (logicalWidth < KMinWidth || logicalHeight + 2 * KInset > tableHeight) return {};
  const QSize size(TableGeometry::ToDevice(logicalWidth, ratio),
                   TableGeometry::ToDevice(logicalHeight, ratio));
  const int inset = TableGeometry::ToDevice(KInset, ratio);
  // Window x of the right wall, and image row of the top wall.
  const int right = static_cast<int>(std::floor(high.X)) - inset;
  // Window y grows upwards and image rows downwards: in a picture 600 high, a top wall at y 580
  // lies on row 20, and the inset moves the plot down from there.
  const int top = height - static_cast<int>(std::ceil(high.Y)) + inset;
  const QPoint topLeft(right - size.width(), top);
  if (topLeft.x() < 0 || topLeft.y() < 0 || right > width || top + size.height() > height) {
    return {};
  }
  return {topLeft, size};
}

QImage Draw(QSize size, double ratio, std::int32_t runLength, const std::vector<TCurve>& curves) {
  QImage image(size, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(KPanel);
  const double w = size.width() / ratio, h = size.height() / ratio;  // logical
  const QRectF area(KLeft, KTop, w - KLeft - KRight, h - KTop - KBottom);
  // At least 2, because log10(1) is 0 and xOf divides by this.
  const double logLength = std::log10(std::max(runLength, 2));
  const auto xOf = [&](double step) {
    // In a run of 10000 steps, step 100 lies at 2/4, the middle of the area. Steps below 1 are
    // drawn at the left edge.
    return area.left() + std::log10(std::max(step, 1.0)) / logLength * area.width();
  };
  const auto yOf = [&](double cells) {
    return area.bottom() - cells / TCoverage::Cells * area.height();
  };

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setPen(QPen(QColor(KGrid), 0));
  // A run of 1000 steps gets lines at 10 and 100, as its end is the frame's own edge. The double
  // matters for runs above 1000000000 steps, where the next decade no longer fits 32 bits.
  for (double decade = 10; decade < runLength; decade *= 10) {
    painter.drawLine(QPointF(xOf(decade), area.top()), QPointF(xOf(decade), area.bottom()));
  }
  for (const int quarter : {1, 2, 3}) {
    const double y = yOf(TCoverage::Cells * quarter / 4.0);
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }
  painter.setPen(QPen(QColor(KFrame), 0));
  // One device pixel less than the full size, or the right and bottom lines would fall outside the
  // image.
  painter.drawRect(QRectF(0, 0, w - 1.0 / ratio, h - 1.0 / ratio));
  painter.drawRect(area);

  for (const TCurve& curve : curves) {
    QPolygonF line;
    for (const TCoverageSample& s : curve.Samples) {
      // Stopping here relies on the samples being in rising step order.
      if (s.Step > runLength) break;
      line << QPointF(xOf(s.Step), yOf(s.Cells));
    }
    // Carries the line on to the current step, which may lie beyond the last sample.
    if (curve.Newest.Step > 0 && curve.Newest.Step <= runLength) {
      line << QPointF(xOf(curve.Newest.Step), yOf(curve.Newest.Cells));
    }
    painter.setPen(
        QPen(QColor(CurveColour(curve.Model)), std::max(1.0, std::round(ratio)) / ratio));
    // A polyline of one point draws nothing.
    if (line.size() == 1) {
      painter.drawPoint(line.front());
    } else {
      painter.drawPolyline(line);
    }
  }

  QFont font(UiFontFamily());
  font.setPixelSize(KFontPixels);
  font.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(font);
  const double textTop = 2, textHeight = KTop - 3;
  painter.setPen(QColor(KText));
  painter.drawText(QRectF(KLeft, textTop, area.width(), textHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("coverage %"));
  // The models' names, in their colours, at the right.
  double right = area.right();
  // Placed from the right edge leftwards, so going backwards makes the names read in the curves'
  // order.
  for (auto it = curves.rbegin(); it != curves.rend(); ++it) {
    const QString name = QString::fromLatin1(ModelName(it->Model));
    const double width = painter.fontMetrics().horizontalAdvance(name);
    painter.setPen(QColor(CurveColour(it->Model)));
    painter.drawText(QRectF(right - width, textTop, width, textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    right -= width + 8;
  }
  painter.setPen(QColor(KText));
  const QRectF below(area.left(), area.bottom() + 1, area.width(), KBottom - 1);
  painter.drawText(below, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("1"));
  painter.drawText(below, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 steps").arg(runLength));
  return image;
}

QImage DrawReplay(QSize size, double ratio, const TReplay& replay,
                  const std::vector<TCoverageSample>* otherCurve) {
  const auto shown = static_cast<std::int32_t>(replay.PointsShown());
  std::vector<TCurve> curves;
  // Added first, so that the replay's own curve is drawn over it.
  if (otherCurve != nullptr) {
    TCurve& other = curves.emplace_back();
    other.Model = OtherModel(replay.Model());
    for (const TCoverageSample& sample : *otherCurve) {
      if (sample.Step <= shown) other.Samples.push_back(sample);
    }
  }
  curves.push_back({replay.Model(), replay.CoverageCurve(), {shown, replay.CellsVisited()}});
  // The axis spans the whole path rather than the points shown, so it keeps its scale while the
  // replay advances.
  return Draw(size, ratio, static_cast<std::int32_t>(replay.Path().size()), curves);
}

// Copies raw pixels, unaffected by either image's device pixel ratio; both must hold 32-bit QRgb
// pixels. A plot 30 wide at x 80 of a picture 100 wide is cut to 20 columns, rows outside the
// picture are skipped, and a negative x copies nothing.
void Paste(QImage& picture, const QImage& plot, QPoint topLeft) {
  if (plot.isNull() || picture.isNull()) return;
  const int columns = std::min(plot.width(), picture.width() - topLeft.x());
  if (columns <= 0 || topLeft.x() < 0) return;
  for (int r = 0; r < plot.height(); ++r) {
    const int row = topLeft.y() + r;
    if (row < 0 || row >= picture.height()) continue;
    std::copy_n(reinterpret_cast<const QRgb*>(plot.constScanLine(r)), columns,
                reinterpret_cast<QRgb*>(picture.scanLine(row)) + topLeft.x());
  }
}

}  // namespace CoveragePlot
