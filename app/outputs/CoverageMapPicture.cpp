/*
 * Draws a coverage map as a picture and writes it, or the table of its numbers, to a file.
 * WriteCoverageMapFile chooses the format by the file name's suffix; PNG and SVG both go through
 * Paint, which sets the caption, one panel for each model from ModelsShown, and the legend.
 * LogicalSize and Paint rely on the same layout constants and the same list of models, so a change
 * to the layout must keep the two in step. Grid and Counts are borrowed: both must be set, outlive
 * the call, and hold one count for each cell of the grid.
 */
#include "app/outputs/CoverageMapPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "app/outputs/SafeFileWrite.h"
#include "app/startup/NumberText.h"
#include "app/workspace/SceneLayout.h"
#include "common/ColourRamp.h"
#include "sim/Coverage.h"

namespace CoverageMapPicture {

// Scales 0..TCoverage::Cells onto the ramp's 0..Steps - 1, rounding down, so the ramp's last
// colour is kept for a table covered whole. The product is taken in 64 bits because a cell count
// times the ramp's length could pass 32 bits.
QRgb ShareColour(std::int32_t cells) {
  const auto step =
      static_cast<int>(std::int64_t{cells} * (ColourRamp::Steps - 1) / TCoverage::Cells);
  return ColourRamp::Colour(step);
}

namespace {

// Logical pixels.
constexpr int KPanel = 400;  // a model's square of cells
constexpr int KLeft = 84;    // step length labels and their title
// The caption's two lines end at 46 and a panel's title takes 52 to 72, so this leaves 2 pixels
// above the cells.
constexpr int KTop = 74;     // the caption and the panels' titles
// The rows under a panel take 12 pixels, one line of the 10 pixel font and two lines of the 11
// pixel font; a larger font there needs more room here.
constexpr int KBottom = 78;  // slope and degree labels and the axis's title
constexpr int KGap = 28;     // between two panels
// From the last panel's right edge come 24 pixels of space, 16 of bar, 6 of space and 60 of
// labels: 106, which must stay within KLegend + KRight = 108.
constexpr int KLegend = 96;  // the legend right of the panels
constexpr int KRight = 12;
constexpr double KPngRatio = 2;

// The paper, the ink and the faint ink of each theme.
struct TColours {
  QColor Background;
  QColor Ink;
  QColor Faint;
};

TColours ColoursOf(bool light) {
  if (light) return {QColor(255, 255, 255), QColor(30, 30, 30), QColor(120, 120, 120)};
  return {QColor(0, 0, 0), QColor(225, 225, 225), QColor(150, 150, 150)};
}

// Holds one or two models, never none, from left to right. Paint's caption calls the stepped model
// the left one, which depends on this order.
std::vector<TPathModel> ModelsShown(const TData& data) {
  if (data.Model) return {*data.Model};
  return {TPathModel::Stepped, TPathModel::Exact};
}

// Sized in pixels rather than points, so that the texts keep their proportion to the layout
// constants whatever the resolution of the device painted on.
QFont TextFont(int pixels) {
  QFont font(UiFontFamily());
  font.setPixelSize(pixels);
  return font;
}

// One model's cells, a pixel each: direction across from the left, step length up from the
// bottom.
QImage CellImage(const TData& data, TPathModel model) {
  const TCoverageMapGrid& grid = *data.Grid;
  QImage image(grid.Angles, grid.Lengths, QImage::Format_RGB32);
  for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
    // Counts is indexed by the grid's cell number, so its order must be the one AngleIndex and
    // LengthIndex decode.
    const TMapCounts& counts = (*data.Counts)[static_cast<std::size_t>(cell)];
    const int x = grid.AngleIndex(cell);
    // Image rows run downwards, so the shortest step length goes to the last row: of 5 lengths,
    // index 0 lands on row 4 and index 4 on row 0.
    const int y = grid.Lengths - 1 - grid.LengthIndex(cell);
    image.setPixel(x, y, ShareColour(model == TPathModel::Exact ? counts.Exact : counts.Stepped));
  }
  return image;
}

// Takes p/q in lowest terms as MarkedSlopes gives them: (1, 0) reads as the infinity sign, (0, 1)
// as 0, (3, 1) as 3 and (3, 2) as 3/2.
QString SlopeText(int p, int q) {
  if (q == 0) return QStringLiteral("\u221E");
  if (q == 1) return QString::number(p);
  return QStringLiteral("%1/%2").arg(p).arg(q);
}

// Round marks for an axis over [from, to]: about count of them at a step of 1, 2 or 5 times a
// power of ten.
std::vector<double> NiceTicks(double from, double to, int count) {
  // Takes the first of the factors, 2.5 among them, whose step is no smaller than the raw one. For
  // 0 to 90 and a count of 6, raw is 15 and power 10; 10 is too small, 20 will do, and the marks
  // are 0, 20, 40, 60 and 80. The logarithm needs from to lie below to.
  const double raw = (to - from) / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = factor * power;
    if (step >= raw) break;
  }
  std::vector<double> ticks;
  // The slack of a billionth of a step keeps a mark lying on either end of the axis when rounding
  // puts it just outside. Multiplying k by the step, rather than adding steps up, keeps rounding
  // errors from piling up.
  for (double k = std::ceil(from / step - 1e-9); k * step <= to + step * 1e-9; k += 1) {
    ticks.push_back(k * step);
  }
  return ticks;
}

QString TickText(double value) {
  // Round marks print short: 0.0025 rather than 0.0025000000000000001.
  return QString::number(value, 'g', 6);
}

// The step lengths are labelled at the first panel only; the others share its rows.
void PaintPanel(QPainter& painter, const TData& data, TPathModel model, QRectF area,
                bool lengthLabels) {
  const TCoverageMapGrid& grid = *data.Grid;
  const TColours colours = ColoursOf(data.Light);
  painter.save();
  // Without smoothing, a cell stretched over many pixels keeps one flat colour instead of blending
  // into its neighbours.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(area, CellImage(data, model));
  painter.restore();
  painter.setPen(QPen(colours.Ink, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);

  const double angleSpan = grid.AngleTo - grid.AngleFrom;
  // The ends of the grid's ranges lie on the panel's edges; both this and yOf divide by the
  // range's span, so neither range may be empty.
  const auto xOf = [&](double degrees) {
    return area.left() + (degrees - grid.AngleFrom) / angleSpan * area.width();
  };
  const auto yOf = [&](double length) {
    return area.bottom() -
           (length - grid.LengthFrom) / (grid.LengthTo - grid.LengthFrom) * area.height();
  };

  // The slopes' marks, and as many labels as fit, simplest first.
  painter.setFont(TextFont(10));
  const QFontMetricsF small(painter.font());
  std::vector<QRectF> placed;
  // The mark is drawn before the label is tested for room, so a slope whose label is dropped still
  // shows its mark. As the simplest slopes come first, 1 claims its place before 11/12 is tried.
  for (const auto& [p, q] : MarkedSlopes(grid.AngleFrom, grid.AngleTo)) {
    // p is the rise and q the run, so atan2 gives 90 degrees for 1/0 without a division by zero.
    const double x = xOf(std::atan2(p, q) * 180 / std::numbers::pi);
    painter.setPen(QPen(colours.Ink, 1));
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 5));
    const QString text = SlopeText(p, q);
    const double width = small.horizontalAdvance(text);
    // The box is 2 pixels wider than the text on each side, which keeps neighbouring labels about
    // 4 pixels apart.
    const QRectF box(x - width / 2 - 2, area.bottom() + 6, width + 4, small.height());
    const bool free = std::none_of(placed.begin(), placed.end(),
                                   [&](const QRectF& other) { return other.intersects(box); });
    if (!free) continue;
    placed.push_back(box);
    painter.drawText(box, Qt::AlignCenter, text);
  }

  // Degrees below the slopes, step lengths at the left.
  painter.setFont(TextFont(11));
  const QFontMetricsF metrics(painter.font());
  painter.setPen(colours.Faint);
  // Starts 2 pixels below the slope labels, whose boxes begin 6 under the panel and are one line
  // of the small font high.
  const double degreesRow = area.bottom() + 8 + small.height();
  for (const double degrees : NiceTicks(grid.AngleFrom, grid.AngleTo, 6)) {
    const double x = xOf(degrees);
    painter.drawLine(QPointF(x, degreesRow), QPointF(x, degreesRow + 3));
    const QString text = TickText(degrees) + QStringLiteral("\u00B0");
    const double width = metrics.horizontalAdvance(text);
    painter.drawText(QRectF(x - width / 2 - 2, degreesRow + 3, width + 4, metrics.height()),
                     Qt::AlignCenter, text);
  }
  painter.setPen(colours.Ink);
  for (const double length : NiceTicks(grid.LengthFrom, grid.LengthTo, 5)) {
    const double y = yOf(length);
    painter.drawLine(QPointF(area.left() - 5, y), QPointF(area.left(), y));
    if (!lengthLabels) continue;
    // The box ends 8 pixels left of the panel, 3 clear of the 5 pixel mark. At the first panel it
    // begins at x = 14.
    painter.drawText(QRectF(area.left() - 70, y - metrics.height() / 2, 62, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, TickText(length));
  }
  painter.drawText(
      QRectF(area.left(), degreesRow + 4 + metrics.height(), area.width(), metrics.height()),
      Qt::AlignCenter, QStringLiteral("direction (degrees); marks: slopes p/q, p, q \u2264 12"));
  // The model's name above its panel.
  painter.setFont(TextFont(13));
  painter.drawText(QRectF(area.left(), area.top() - 22, area.width(), 20),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   model == TPathModel::Exact ? QStringLiteral("exact billiard")
                                              : QStringLiteral("stepped model"));
}

void PaintLegend(QPainter& painter, QRectF bar, const TColours& colours) {
  for (int row = 0; row < static_cast<int>(bar.height()); ++row) {
    // The top row gets the ramp's last colour and the bottom row its first. Dividing by the height
    // less one makes both ends exact, and needs a bar more than one pixel high.
    const int step =
        static_cast<int>((bar.height() - 1 - row) * (ColourRamp::Steps - 1) / (bar.height() - 1));
    painter.fillRect(QRectF(bar.left(), bar.top() + row, bar.width(), 1),
                     QColor::fromRgb(ColourRamp::Colour(step)));
  }
  painter.setPen(colours.Ink);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(bar);
  painter.setFont(TextFont(11));
  const QFontMetricsF metrics(painter.font());
  for (const int percent : {0, 25, 50, 75, 100}) {
    // Measured up from the bar's bottom: on the 360 pixel bar that Paint asks for, 25 % lies 90
    // pixels up.
    const double y = bar.bottom() - percent / 100.0 * bar.height();
    painter.drawLine(QPointF(bar.right(), y), QPointF(bar.right() + 4, y));
    painter.drawText(QRectF(bar.right() + 6, y - metrics.height() / 2, 60, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1 %").arg(percent));
  }
  painter.drawText(QRectF(bar.left() - 10, bar.top() - 22, 90, 20),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("table covered"));
}

void Paint(QPainter& painter, const TData& data) {
  const TCoverageMapGrid& grid = *data.Grid;
  const QSize size = LogicalSize(data);
  const TColours colours = ColoursOf(data.Light);
  painter.fillRect(QRect(QPoint(0, 0), size), colours.Background);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  const std::vector<TPathModel> models = ModelsShown(data);
  const QString which = models.size() == 2
                            ? QStringLiteral("stepped model (left) and exact billiard (right)")
                        : models[0] == TPathModel::Exact ? QStringLiteral("exact billiard")
                                                         : QStringLiteral("stepped model");
  painter.setPen(colours.Ink);
  painter.setFont(TextFont(15));
  painter.drawText(QRectF(12, 6, size.width() - 24, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Coverage map: %1").arg(which));
  painter.setFont(TextFont(12));
  painter.drawText(
      QRectF(12, 28, size.width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter,
      QStringLiteral("Start %1, %2; %3 steps; %4 directions \u00D7 %5 step lengths; the share of "
                     "the table's %6 cells each run visits")
          .arg(ShortestText(grid.Start.X), ShortestText(grid.Start.Y), QString::number(grid.Steps),
               QString::number(grid.Angles), QString::number(grid.Lengths),
               QString::number(TCoverage::Cells)));

  // Moves right by a panel and a gap each time, so it equals KLeft for the first panel alone, the
  // one that gets the step length labels.
  double left = KLeft;
  for (const TPathModel model : models) {
    PaintPanel(painter, data, model, QRectF(left, KTop, KPanel, KPanel), left == KLeft);
    left += KPanel + KGap;
  }
  painter.save();
  painter.setFont(TextFont(11));
  // The origin moves to the middle of the panels' height before the turn, so that a box centred on
  // it reads upwards along the axis. The restore below undoes the turn before the legend is
  // painted.
  painter.translate(16, KTop + KPanel / 2.0);
  painter.rotate(-90);
  painter.drawText(QRectF(-KPanel / 2.0, -8, KPanel, 16), Qt::AlignCenter,
                   QStringLiteral("step length (table units a step)"));
  painter.restore();
  // The loop leaves left one gap past the last panel, hence the gap taken off again.
  PaintLegend(painter, QRectF(left - KGap + 24, KTop + 20, 16, KPanel - 40), colours);
}

bool EncodeSvg(QIODevice& device, const TData& data) {
  const QSize size = LogicalSize(data);
  QSvgGenerator svg;
  svg.setOutputDevice(&device);
  svg.setSize(size);
  // A view box equal to the size makes one SVG unit one logical pixel, so Paint's coordinates hold
  // unchanged.
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle(QStringLiteral("Coverage map"));
  svg.setDescription(QStringLiteral("Made by Caromel"));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  Paint(painter, data);
  // The generator completes its document when painting ends, so the result of end() is part of the
  // answer.
  return painter.end();
}

}  // namespace

std::vector<std::pair<int, int>> MarkedSlopes(double from, double to) {
  std::vector<std::pair<int, int>> slopes;
  for (int p = 0; p <= 12; ++p) {
    for (int q = 0; q <= 12; ++q) {
      // Skips 2/4, which repeats 1/2, and 0/0, whose gcd is 0. Of the slopes with a zero only 0/1
      // and 1/0 remain, since gcd(0, q) is q.
      if (std::gcd(p, q) != 1) continue;
      const double degrees = std::atan2(p, q) * 180 / std::numbers::pi;
      if (degrees >= from && degrees <= to) slopes.emplace_back(p, q);
    }
  }
  // 0/1 and 1/0 come first with the key (1, 1), then 1/1 with (1, 2), then 1/2 and 2/1 with (2,
  // 3). The stable sort leaves equal keys in the loops' order, so the labels placed do not vary.
  std::stable_sort(slopes.begin(), slopes.end(), [](auto a, auto b) {
    const auto key = [](std::pair<int, int> s) {
      return std::pair{std::max(s.first, s.second), s.first + s.second};
    };
    return key(a) < key(b);
  });
  return slopes;
}

// One model makes 84 + 400 + 96 + 12 = 592 pixels across, two make 1020; the height is 74 + 400 +
// 78 = 552 either way.
QSize LogicalSize(const TData& data) {
  const int panels = static_cast<int>(ModelsShown(data).size());
  return {KLeft + panels * KPanel + (panels - 1) * KGap + KLegend + KRight,
          KTop + KPanel + KBottom};
}

QImage Draw(const TData& data, double ratio) {
  QImage image(LogicalSize(data) * ratio, QImage::Format_RGB32);
  // Set before the painter is made, so that Paint works in logical pixels while the image holds
  // ratio times as many each way.
  image.setDevicePixelRatio(ratio);
  QPainter painter(&image);
  Paint(painter, data);
  painter.end();
  return image;
}

}  // namespace CoverageMapPicture

QStringList CoverageMapExtensions() {
  return {QStringLiteral("csv"), QStringLiteral("png"), QStringLiteral("svg")};
}

QString WriteCoverageMapFile(const CoverageMapPicture::TData& data, const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QLatin1String("csv")) {
    const std::string text = FormatCoverageMapCsv(*data.Grid, *data.Counts);
    return WriteFileSafely(fileName, [&](QIODevice& device) {
      // A write cut short counts as a failure, not just one that returns an error.
      return device.write(text.data(), static_cast<qint64>(text.size())) ==
             static_cast<qint64>(text.size());
    });
  }
  if (suffix == QLatin1String("svg")) {
    return WriteEncodedFileSafely(
        fileName, [&](QIODevice& device) { return CoverageMapPicture::EncodeSvg(device, data); });
  }
  // Any other suffix, or none, ends here and is written as PNG.
  const QImage picture = CoverageMapPicture::Draw(data, CoverageMapPicture::KPngRatio);
  return WriteEncodedFileSafely(fileName, [&](QIODevice& device) {
    QImageWriter writer(&device, "png");
    return writer.write(picture);
  });
}
