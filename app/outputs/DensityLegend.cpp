/*
 * Lays out and paints a small panel: a title, a colour bar and the counts below it. Height and
 * Paint measure their lines with the same font, so a panel made as high as Height says has room
 * for all that Paint draws. Paint puts down background, frame and title first, then takes its
 * marks from VisitTicks and their places from BarFraction, which follows the same logarithmic
 * scale as the bar's colours. Nothing is kept between calls.
 */
#include "app/outputs/DensityLegend.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "render/DensityPicture.h"

namespace DensityLegend {

namespace {

constexpr double KPad = 4;
constexpr double KBar = 9;
// The plot's colours, so that the panel reads as one.
QRgb PanelColour(bool light) {
  return light ? qRgb(247, 247, 247) : qRgb(16, 16, 16);
}
constexpr QRgb KFrame = qRgb(110, 110, 110);
QRgb TextColour(bool light) {
  return light ? qRgb(60, 60, 60) : qRgb(140, 140, 140);
}

// The plot's font, so that the panel reads as one.
QFont LegendFont(double width, const CoveragePlot::TStyle& style) {
  return CoveragePlot::PanelFont(width, style.Scale);
}

}  // namespace

// Adds up Paint's rows: padding above and below, a line each for title and labels, the bar, and 3
// pixels for the gaps. With a line of 12 this is 8 + 24 + 9 + 3 = 44, and Paint's labels end at
// 41. A row moved in Paint must be counted here too.
int Height(int width, const CoveragePlot::TStyle& style) {
  const double line = std::ceil(QFontMetricsF(LegendFont(width, style)).height());
  return static_cast<int>(std::ceil(2 * KPad + 2 * line + KBar + 3));
}

std::vector<CoveragePlot::TTick> VisitTicks(std::uint32_t maxCount) {
  std::vector<CoveragePlot::TTick> ticks;
  if (maxCount == 0) return ticks;
  // The step axis's labels of the powers of ten below maxCount.
  for (const CoveragePlot::TTick& t : CoveragePlot::StepTicks(maxCount)) {
    // Strictly below, so that the highest count appears once: for 1000 this keeps 1, 10 and 100,
    // and 1000 is added after the loop in decimal.
    if (!t.Label.isEmpty() && t.Value < maxCount) ticks.push_back(t);
  }
  ticks.push_back({static_cast<double>(maxCount), QString::number(maxCount)});
  return ticks;
}

double BarFraction(std::uint32_t count, std::uint32_t maxCount) {
  // With maxCount 1 the divisor below would be log 2 - log 2 = 0.
  if (maxCount <= 1) return 0;
  const double low = std::log1p(1.0);
  // For 10 visits of 1000: (ln 11 - ln 2) / (ln 1001 - ln 2) = 1.70 / 6.22, about 0.27 along the
  // bar. A count of 0 is clamped to 1 and lands at the left end.
  return (std::log1p(static_cast<double>(std::clamp(count, 1u, maxCount))) - low) /
         (std::log1p(static_cast<double>(maxCount)) - low);
}

void Paint(QPainter& painter, double w, double h, double ratio, std::uint32_t maxCount,
           const CoveragePlot::TStyle& style) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(LegendFont(w, style));
  const QFontMetricsF metrics(painter.font());
  const double line = std::ceil(metrics.height());
  painter.fillRect(QRectF(0, 0, w, h), QColor(PanelColour(style.Light)));
  painter.setPen(QPen(QColor(KFrame), 0));
  // One device pixel short, so that the right and bottom lines fall inside the panel.
  painter.drawRect(QRectF(0, 0, w - 1.0 / ratio, h - 1.0 / ratio));
  painter.setPen(QColor(TextColour(style.Light)));
  painter.drawText(QRectF(KPad, KPad, w - 2 * KPad, line), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("visits a pixel (log)"));
  if (maxCount == 0) return;

  const std::vector<CoveragePlot::TTick> ticks = VisitTicks(maxCount);
  const double maxWidth = metrics.horizontalAdvance(ticks.back().Label);
  const double left = KPad + 4;
  // Leaves half the highest count's label free, since that label is centred on the bar's right
  // end.
  const double right = w - KPad - std::max(4.0, maxWidth / 2);
  const double top = KPad + line + 1;
  // A device pixel's column at a time, each the colour the density view gives the count there.
  const double low = std::log1p(1.0) / std::log1p(static_cast<double>(std::max(maxCount, 1u)));
  const int columns = std::max(1, static_cast<int>(std::lround((right - left) * ratio)));
  for (int i = 0; i < columns; ++i) {
    // The ramp starts at 1 visit, not at 0: for maxCount 1000, low is ln 2 / ln 1001, about 0.10,
    // so the bar leaves out the ramp's first tenth. A single column takes the ramp's end and
    // avoids dividing by 0.
    const double t = low + (1 - low) * (columns == 1 ? 1.0 : i / (columns - 1.0));
    const QRgb colour = TDensityPicture::RampColour(
        static_cast<int>(std::lround(t * (TDensityPicture::RampSteps - 1))), style.Light);
    painter.fillRect(QRectF(left + i / ratio, top, 1.0 / ratio, KBar), QColor(colour));
  }
  const auto xOf = [&](double count) {
    return left + BarFraction(static_cast<std::uint32_t>(count), maxCount) * (right - left);
  };
  // The highest count always, the powers of ten where they do not touch it or each other.
  painter.setPen(QPen(QColor(KFrame), 0));
  const double labelsTop = top + KBar + 3;
  // Where the highest count's label box begins, worked out beforehand so that the smaller labels
  // can keep clear of it.
  const double maxFrom = xOf(ticks.back().Value) - maxWidth / 2 - 1;
  double labelsEnd = -1e9;
  for (const CoveragePlot::TTick& t : ticks) {
    const double x = xOf(t.Value);
    painter.setPen(QPen(QColor(KFrame), 0));
    painter.drawLine(QPointF(x, top + KBar), QPointF(x, top + KBar + 2));
    const double width = metrics.horizontalAdvance(t.Label);
    const double from = x - width / 2 - 1;
    const bool last = &t == &ticks.back();
    // Only the label is skipped; its mark is already drawn. A label needs 4 pixels free on both
    // sides, and the last one is exempt.
    if (!last && (from < labelsEnd + 4 || from + width + 2 > maxFrom - 4)) continue;
    painter.setPen(QColor(TextColour(style.Light)));
    painter.drawText(QRectF(from, labelsTop, width + 2, line), Qt::AlignCenter, t.Label);
    labelsEnd = from + width + 2;
  }
}

}  // namespace DensityLegend
