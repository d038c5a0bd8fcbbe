/*
 * Draws the plot of a run's coverage against its steps, on a logarithmic axis, with a curve for
 * each model and a cursor at the current step. PaintBackground paints what depends only on size,
 * run length and style; PaintRun paints the curves, the cursor and its values over it, so it must
 * come second. Both take their positions from TLayout, which keeps them aligned when they are
 * called apart. Paint does both in order, and Draw does so onto a new image.
 */
#include "app/outputs/CoveragePlot.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/workspace/SceneLayout.h"
#include "common/ColourRamp.h"
#include "common/PercentText.h"
#include "common/SizeScale.h"

namespace CoveragePlot {

namespace {

constexpr double KPad = 4;  // around the texts and the plotting area

// Greys and the models' colours: what a GIF's palette holds exactly.
struct TColours {
  QRgb Panel, Frame, Grid, Text, Cursor;
};
constexpr TColours KDark{qRgb(16, 16, 16), qRgb(110, 110, 110), qRgb(48, 48, 48),
                         qRgb(140, 140, 140), qRgb(100, 100, 100)};
constexpr TColours KLight{qRgb(247, 247, 247), qRgb(110, 110, 110), qRgb(217, 217, 217),
                          qRgb(60, 60, 60), qRgb(140, 140, 140)};
const TColours& ColoursOf(const TStyle& style) {
  return style.Light ? KLight : KDark;
}

constexpr TPathModel KModels[] = {TPathModel::Stepped, TPathModel::Exact};  // legend order

// Expects a power of zero or more, as a minus sign has no digit value to look up; 12 gives ¹².
QString Superscript(int power) {
  static const char16_t digits[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
  QString text;
  for (const QChar c : QString::number(power)) text += QChar(digits[c.digitValue()]);
  return text;
}

// The curve's pen: solid for stepped, dashed for exact, so that where the curves coincide both
// show. About 1.5 logical pixels, whole device pixels.
QPen CurvePen(TPathModel model, double ratio, bool light) {
  // The width is rounded in device pixels and then divided back: ratio 1 gives 2 device pixels,
  // ratio 2 gives 3, which is 1.5 logical ones. The dash pattern counts in pen widths, so the
  // dashes grow with the pen.
  QPen pen(QColor(CurveColour(model, light)), std::max(2.0, std::round(1.5 * ratio)) / ratio);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  if (model == TPathModel::Exact) pen.setDashPattern({3, 2});
  return pen;
}

}  // namespace

QFont PanelFont(double width, double scale) {
  QFont font(UiFontFamily());
  // Works on the width as it would be at scale 1, then scales the result: 390 pixels at scale 1
  // give 15, while 260 would give 10 and is raised to 11.
  const int atDefault = std::clamp(static_cast<int>(std::lround(width / scale / 26)), 11, 16);
  font.setPixelSize(SizeScale::Scaled(atDefault, scale));
  // Smoothed letters would bring in shades between the text's and the panel's colours.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

std::vector<TTick> StepTicks(std::int64_t runLength) {
  // A run of 2 steps at least, so that the axis spans more than one value and its logarithm is
  // above zero.
  runLength = std::max<std::int64_t>(runLength, 2);
  std::vector<TTick> ticks;
  int power = 0;
  // A run of 25 gets marks at 1 to 9, 10 and 20, with labels at 1 and 10 only. From the fourth
  // decade on the label is a power: 10³ for 1000.
  for (std::int64_t decade = 1; decade <= runLength; decade *= 10, ++power) {
    const QString label = power == 0   ? QStringLiteral("1")
                          : power <= 2 ? QString::number(decade)
                                       : QStringLiteral("10") + Superscript(power);
    ticks.push_back({static_cast<double>(decade), label});
    for (std::int64_t factor = 2; factor <= 9 && decade * factor <= runLength; ++factor) {
      ticks.push_back({static_cast<double>(decade * factor), {}});
    }
  }
  // A run this short has no labelled mark but 1, so its length is labelled as well. Longer runs
  // have the label at 10.
  if (runLength < 10) ticks.push_back({static_cast<double>(runLength), QString::number(runLength)});
  // The length may be a mark already (2..9): one mark, labelled.
  std::sort(ticks.begin(), ticks.end(), [](const TTick& a, const TTick& b) {
    // For a run of 7 the list holds 7 twice; the labelled one sorts first, and unique keeps the
    // first of equals.
    return a.Value < b.Value || (a.Value == b.Value && !a.Label.isEmpty() && b.Label.isEmpty());
  });
  ticks.erase(std::unique(ticks.begin(), ticks.end(),
                          [](const TTick& a, const TTick& b) { return a.Value == b.Value; }),
              ticks.end());
  return ticks;
}

std::vector<TTick> PercentTicks() {
  return {{0, QStringLiteral("0 %")},
          {25, {}},
          {50, QStringLiteral("50 %")},
          {75, {}},
          {100, QStringLiteral("100 %")}};
}

QString PercentText(std::int32_t cells) {
  // The leading :: reaches the shared function; without it the name would find this function,
  // which hides the other.
  return QString::fromStdString(::PercentText(cells, TCoverage::Cells)) + QStringLiteral(" %");
}

// The curves, the legend's samples and the values at the cursor all take their colour from here,
// so they match in either theme.
QRgb CurveColour(TPathModel model, bool light) {
  if (light) return model == TPathModel::Exact ? ColourRamp::Colour(127) : qRgb(0, 0, 0);
  return model == TPathModel::Exact ? ColourRamp::Colour(ColourRamp::Steps - 1)
                                    : qRgb(255, 255, 255);
}

// own belongs to the model being replayed, other to the second one; a null other leaves that curve
// and its value out. Only pointers are kept, so both must outlive the result. The step is at least
// 1 even before a point is shown, since the axis has no place for 0.
TData ReplayData(const TReplay& replay, const TFirstVisits& own, const TFirstVisits* other) {
  TData data;
  data.RunLength = static_cast<std::int64_t>(replay.Path().size());
  data.Step = std::max<std::int64_t>(replay.PointsShown(), 1);
  (replay.Model() == TPathModel::Exact ? data.Exact : data.Stepped) = &own;
  (replay.Model() == TPathModel::Exact ? data.Stepped : data.Exact) = other;
  return data;
}

QRectF PlotArea(double w, double h, std::int64_t runLength, const TStyle& style) {
  const QFontMetricsF metrics(PanelFont(w, style.Scale));
  const double line = std::ceil(metrics.height());
  const QString last = StepTicks(runLength).back().Label;
  // Labels are centred on their marks, so half of the last one may stick out past the area. When
  // the last mark has no label, as for a run of 25, the width of "10" stands in for it.
  const double lastLabel = metrics.horizontalAdvance(last.isEmpty() ? QStringLiteral("10") : last);
  const double left = KPad + metrics.horizontalAdvance(QStringLiteral("100 %")) + 5;
  const double right = w - KPad - std::max(4.0, lastLabel / 2);
  // Below the legend's row and the values' row; above the labels' and the title's.
  const double top = KPad + 2 * line + 6;
  const double bottom = h - KPad - 2 * line - 3;
  // In a panel too small for its texts the area shrinks to one pixel rather than turning inside
  // out.
  return {left, top, std::max(1.0, right - left), std::max(1.0, bottom - top)};
}

namespace {

// Where the parts of a width x height plot of a run lie, and the font its texts are in.
struct TLayout {
  // Members are initialised in the order they are declared, and later ones use earlier ones:
  // Metrics needs Font, Line needs Metrics, Area and LogLength need Length. Keep that order when
  // adding a field.
  TLayout(double width, double height, std::int64_t runLength, const TStyle& style)
      : W(width),
        H(height),
        Scale(style.Scale),
        Font(PanelFont(width, style.Scale)),
        Metrics(Font),
        Line(std::ceil(Metrics.height())),
        Length(std::max<std::int64_t>(runLength, 2)),
        Area(PlotArea(width, height, Length, style)),
        LogLength(std::log10(static_cast<double>(Length))),
        ValuesTop(KPad + Line + 2) {}
  // Step 1 lies on the left edge and Length on the right: in a run of 10000, step 100 lies
  // halfway, 2 of 4 decades. A step below 1 is drawn at the left edge.
  double XOf(double step) const {
    return Area.left() + std::log10(std::max(step, 1.0)) / LogLength * Area.width();
  }
  double YOfPercent(double percent) const {
    return Area.bottom() - percent / 100 * Area.height();
  }
  double YOf(std::int32_t cells) const { return YOfPercent(cells * 100.0 / TCoverage::Cells); }
  double TextWidth(const QString& text) const { return Metrics.horizontalAdvance(text); }
  // Smoothing is off for lines and texts, so the pixels keep the exact colours of the pens.
  void SetUp(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(Font);
  }

  double W, H;
  double Scale;
  QFont Font;
  QFontMetricsF Metrics;
  double Line;
  std::int64_t Length;
  QRectF Area;
  double LogLength;
  double ValuesTop;  // the row of the values at the cursor
};

constexpr double KSample = 18, KGap = 10;  // the legend's line samples, and the gap after each

}  // namespace

// Takes the run's length but no step or visits, so the result stays valid for a whole replay at
// one size, ratio and style.
void PaintBackground(QPainter& painter, double w, double h, double ratio,
                     std::int64_t runLength, const TStyle& style) {
  const TLayout layout(w, h, runLength, style);
  const TColours& colours = ColoursOf(style);
  layout.SetUp(painter);
  const double thin = 1.0 / ratio;  // one device pixel
  const double line = layout.Line;
  const QRectF& area = layout.Area;
  const std::int64_t length = layout.Length;
  const auto xOf = [&](double step) { return layout.XOf(step); };
  const auto yOfPercent = [&](double percent) { return layout.YOfPercent(percent); };
  const auto textWidth = [&](const QString& text) { return layout.TextWidth(text); };
  const std::vector<TTick> steps = StepTicks(length);
  const std::vector<TTick> percents = PercentTicks();

  painter.fillRect(QRectF(0, 0, w, h), QColor(colours.Panel));
  // Grid and marks.
  painter.setPen(QPen(QColor(colours.Grid), 0));
  for (const TTick& t : steps) {
    // The marks at the ends lie on the area's own frame and need no line.
    if (!t.Label.isEmpty() && t.Value > 1 && t.Value < static_cast<double>(length))
      painter.drawLine(QPointF(xOf(t.Value), area.top()), QPointF(xOf(t.Value), area.bottom()));
  }
  for (const TTick& t : percents) {
    if (t.Value > 0 && t.Value < 100)
      painter.drawLine(QPointF(area.left(), yOfPercent(t.Value)),
                       QPointF(area.right(), yOfPercent(t.Value)));
  }
  // A pen of width 0 draws one device pixel at any ratio.
  painter.setPen(QPen(QColor(colours.Frame), 0));
  // An outline reaches one pen width beyond its rectangle, so the frame is made a device pixel
  // smaller to keep its right and bottom sides in the picture.
  painter.drawRect(QRectF(0, 0, w - thin, h - thin));
  painter.drawRect(area);
  for (const TTick& t : steps) {
    const double x = xOf(t.Value), mark = t.Label.isEmpty() ? 2 : 4;
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + mark));
  }
  for (const TTick& t : percents) {
    const double y = yOfPercent(t.Value);
    painter.drawLine(QPointF(area.left() - 3, y), QPointF(area.left(), y));
  }

  // Labels and titles.
  painter.setPen(QColor(colours.Text));
  // On a narrow plot of a long run, a label that would touch the one before is left out.
  double labelsEnd = -1e9;
  for (const TTick& t : steps) {
    if (t.Label.isEmpty()) continue;
    const double width = textWidth(t.Label);
    const double from = xOf(t.Value) - width / 2 - 1;
    // labelsEnd moves only when a label is drawn, so each is measured against the last one
    // visible; the far negative start lets the first through.
    if (from < labelsEnd + 4) continue;
    painter.drawText(QRectF(from, area.bottom() + 4, width + 2, line), Qt::AlignCenter, t.Label);
    labelsEnd = from + width + 2;
  }
  for (const TTick& t : percents) {
    if (t.Label.isEmpty()) continue;
    painter.drawText(QRectF(KPad, yOfPercent(t.Value) - line / 2, area.left() - 5 - KPad, line),
                     Qt::AlignRight | Qt::AlignVCenter, t.Label);
  }
  painter.drawText(QRectF(area.left(), area.bottom() + 4 + line, area.width(), line),
                   Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("steps (log)"));
  painter.drawText(QRectF(KPad, KPad, w, line), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("coverage"));
  // The legend: a line sample and the name of each model, in a fixed order, at the right.
  double legendWidth = 0;
  for (const TPathModel model : KModels)
    legendWidth += KSample + 4 + textWidth(QLatin1String(ModelName(model))) + KGap;
  // legendWidth counts a gap after each name, and the last one is taken off here so that the
  // legend ends near the right edge.
  double x = w - KPad - 2 - (legendWidth - KGap);
  for (const TPathModel model : KModels) {
    const QString name = QLatin1String(ModelName(model));
    const double y = KPad + line / 2;
    painter.setPen(CurvePen(model, ratio, style.Light));
    painter.drawLine(QPointF(x, y), QPointF(x + KSample, y));
    painter.setPen(QColor(colours.Text));
    painter.drawText(QRectF(x + KSample + 4, KPad, textWidth(name) + 2, line),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    x += KSample + 4 + textWidth(name) + KGap;
  }

}

void PaintRun(QPainter& painter, double w, double h, double ratio, const TData& data,
              const TStyle& style) {
  // A replay renews the plot a few times a second at one size and length: its layout (the font
  // and its measures) is kept from the renewal before.
  thread_local std::optional<TLayout> kept;
  // The length is raised to 2 just as TLayout does it; compared raw, a run of 1 step would never
  // match and be laid out afresh each time. The theme is not compared, because the layout holds no
  // colours.
  if (!kept || kept->W != w || kept->H != h ||
      kept->Length != std::max<std::int64_t>(data.RunLength, 2) || kept->Scale != style.Scale) {
    kept.emplace(w, h, data.RunLength, style);
  }
  const TLayout& layout = *kept;
  const TColours& colours = ColoursOf(style);
  layout.SetUp(painter);
  const double line = layout.Line;
  const QRectF& area = layout.Area;
  const std::int64_t length = layout.Length;
  const double valuesTop = layout.ValuesTop;
  const auto xOf = [&](double step) { return layout.XOf(step); };
  const auto yOf = [&](std::int32_t cells) { return layout.YOf(cells); };
  const auto textWidth = [&](const QString& text) { return layout.TextWidth(text); };

  // The curves from step 1 to the cursor: a point a device pixel's width apart.
  const std::int64_t step = std::clamp<std::int64_t>(data.Step, 1, length);
  const double cursorX = xOf(static_cast<double>(step));
  // At least one sample, so that the division below holds when the cursor stands on step 1, at the
  // left edge.
  const int samples = std::max(1, static_cast<int>(std::ceil((cursorX - area.left()) * ratio)));
  // The steps sampled, the same for both curves, and the cursor's step last.
  thread_local std::vector<std::int64_t> steps;
  thread_local std::vector<std::int32_t> cells;
  // The two lists stay with the thread, so a renewal reuses their memory; what the last one left
  // must be cleared first.
  steps.clear();
  for (int i = 0; i <= samples; ++i) {
    // Samples are evenly spaced in the logarithm, and so on the axis: with step 1000 and 300
    // samples, number 100 is about step 10 and number 200 about step 100. Early samples may repeat
    // a step; the clamp holds rounding within the run so far.
    const double at = std::pow(10.0, std::log10(static_cast<double>(step)) * i / samples);
    steps.push_back(std::clamp<std::int64_t>(static_cast<std::int64_t>(at), 1, step));
  }
  // Rounding down can leave the last sample short of the cursor, so its exact step is added;
  // cells.back() below is the count there.
  steps.push_back(step);
  for (const TPathModel model : KModels) {
    const TFirstVisits* visits = data.Of(model);
    if (visits == nullptr) continue;
    // Must leave one count in cells for each of the steps, in their order, as the loop below pairs
    // them by index.
    visits->CellsAtEach(steps, cells);
    QPolygonF curve;
    curve.reserve(static_cast<qsizetype>(steps.size()));
    for (int i = 0; i <= samples; ++i) {
      const auto at = static_cast<std::size_t>(i);
      curve << QPointF(xOf(static_cast<double>(steps[at])), yOf(cells[at]));
    }
    curve << QPointF(cursorX, yOf(cells.back()));
    painter.setPen(CurvePen(model, ratio, style.Light));
    painter.drawPolyline(curve);
  }

  // The cursor: a line at the current step, reaching up into the row above the plotting area
  // where the models' values there are written, centred on it as far as the panel allows.
  painter.setPen(QPen(QColor(colours.Cursor), 0));
  painter.drawLine(QPointF(cursorX, valuesTop + line), QPointF(cursorX, area.bottom()));
  std::vector<std::pair<TPathModel, QString>> values;
  double valuesWidth = 0;
  for (const TPathModel model : KModels) {
    const TFirstVisits* visits = data.Of(model);
    if (visits == nullptr) continue;
    QString text = QStringLiteral("%1 %2").arg(QLatin1String(ModelName(model)),
                                               PercentText(visits->CellsAt(step)));
    // A gap goes before each text but the first, so the sum is the width really drawn.
    valuesWidth += textWidth(text) + (values.empty() ? 0 : KGap);
    values.emplace_back(model, std::move(text));
  }
  // Near step 1 the values begin at the left padding instead of following the cursor out, and near
  // the run's end they stop at the right padding.
  double x = std::clamp(cursorX - valuesWidth / 2, KPad, w - KPad - valuesWidth);
  for (const auto& [model, text] : values) {
    painter.setPen(QColor(CurveColour(model, style.Light)));
    painter.drawText(QRectF(x, valuesTop, textWidth(text) + 2, line),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    x += textWidth(text) + KGap;
  }
}

void Paint(QPainter& painter, double width, double height, double ratio, const TData& data,
           const TStyle& style) {
  // The background fills the whole panel, so it would wipe out curves painted before it.
  PaintBackground(painter, width, height, ratio, data.RunLength, style);
  PaintRun(painter, width, height, ratio, data, style);
}

void PaintCaption(QPainter& painter, double w, double h, const QString& text, int fontPixels,
                  const TStyle& style) {
  const TColours& colours = ColoursOf(style);
  painter.fillRect(QRectF(0, 0, w, h), QColor(colours.Panel));
  QFont font(UiFontFamily());
  font.setPixelSize(fontPixels);
  painter.setFont(font);
  painter.setPen(QColor(colours.Text));
  // The text keeps 8 pixels from either side and wraps between words; the font's size is the
  // caller's and is not fitted to the height.
  painter.drawText(QRectF(KPad * 2, 0, w - 4 * KPad, h),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
}

QImage Draw(QSize size, double ratio, const TData& data, const TStyle& style) {
  // size is in device pixels, so it is divided by ratio below to give Paint its logical width and
  // height: 800 pixels at ratio 2 are painted as 400.
  QImage image(size, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(ColoursOf(style).Panel);
  QPainter painter(&image);
  Paint(painter, size.width() / ratio, size.height() / ratio, ratio, data, style);
  return image;
}

}  // namespace CoveragePlot
