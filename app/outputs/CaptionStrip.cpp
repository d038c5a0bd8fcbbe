#include "app/outputs/CaptionStrip.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "app/outputs/CoveragePlot.h"
#include "app/outputs/RunCaption.h"
#include "app/workspace/SceneLayout.h"
#include "common/SizeScale.h"
#include "common/TableGeometry.h"
#include "sim/ExactPath.h"
#include "sim/Replay.h"

namespace CaptionStrip {

namespace {

// What separates a caption's fields.
const QString KFieldGap = QStringLiteral("   ");
// PaintCaption sets its text a little in from each edge; lines are fitted a little narrower
// still, so that it never breaks them again.
constexpr int KTextInset = 10;
// Above and below the text, at the default size.
constexpr int KPad = 4;

// The widest caption of each kind: every number at its longest, the longer model name.
QStringList WidestLines(TKind kind) {
  const QString run = QStringLiteral(
      "start -8.88888e-08,-8.88888e-08   slope -8.88888e+08   step length 8.88888e-08   "
      "100000000 steps   ");
  switch (kind) {
    case TKind::Run:
      return {run + QStringLiteral("stepped")};
    case TKind::Models:
      return {run + QStringLiteral("stepped and exact")};
    case TKind::Runs:
      return {QStringLiteral("left: ") + run + QStringLiteral("stepped"),
              QStringLiteral("right: ") + run + QStringLiteral("stepped")};
  }
  return {};
}

// How much the strip's text grows: as the readout's in a side of the client.
double TextScale(QSize client, TKind kind) {
  return SceneLayout::ScaleOf(SceneLayout::SideRect(client, 0, kind == TKind::Run ? 1 : 2).size());
}
QFont TextFont(QSize client, TKind kind) {
  return SceneLayout::ReadoutFont(TextScale(client, kind));
}

int TextWidth(double stripWidth) {
  return std::max(1, static_cast<int>(stripWidth) - 2 * KTextInset);
}

// parts joined by gap into lines of at most width, as many to a line as fit and at least one.
void Lay(const QStringList& parts, const QString& gap, const QFontMetrics& metrics, int width,
         QStringList& lines) {
  QString line;
  for (const QString& part : parts) {
    const QString longer = line.isEmpty() ? part : line + gap + part;
    if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
      line = longer;
      continue;
    }
    lines << line;
    line = part;
  }
  if (!line.isEmpty()) lines << line;
}

// Each line broken between its fields where it is too wide; a field too wide on its own takes
// lines of its own, broken at its spaces.
QStringList Fitted(const QStringList& lines, const QFontMetrics& metrics, int width) {
  QStringList fitted;
  for (const QString& line : lines) {
    QStringList fields;
    for (const QString& field : line.split(KFieldGap)) {
      if (metrics.horizontalAdvance(field) <= width) {
        fields << field;
        continue;
      }
      Lay(fields, KFieldGap, metrics, width, fitted);
      fields.clear();
      Lay(field.split(u' '), QStringLiteral(" "), metrics, width, fitted);
    }
    Lay(fields, KFieldGap, metrics, width, fitted);
  }
  return fitted;
}

}  // namespace

QStringList Lines(TKind kind, const TReplay& right, const TReplay* left) {
  const auto captionOf = [](const TReplay& replay) {
    return RunCaption(replay, QLatin1String(ModelName(replay.Model())));
  };
  switch (kind) {
    case TKind::Run:
      return {captionOf(right)};
    case TKind::Models:
      return {RunCaption(right, QStringLiteral("stepped and exact"))};
    case TKind::Runs:
      return {QStringLiteral("left: ") + captionOf(*left),
              QStringLiteral("right: ") + captionOf(right)};
  }
  return {};
}

int Height(QSize client, TKind kind) {
  const QFont font = TextFont(client, kind);
  const QFontMetrics metrics(font);
  const int width = TextWidth(client.width());
  const QString text = Fitted(WidestLines(kind), metrics, width).join(u'\n');
  // Measured as PaintCaption lays it out.
  const int textHeight = metrics
                             .boundingRect(QRect(0, 0, width, 1 << 20),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
                             .height();
  const int pad = SizeScale::Scaled(KPad, TextScale(client, kind));
  const int height = textHeight + 2 * pad;
  return height + height % 2;
}

TPlace Under(QSize client, TKind kind) {
  return {client, Height(client, kind)};
}

TPlace InFrame(QSize frame, TKind kind) {
  const QSize whole = frame + QSize(0, SceneLayout::PanelHeight);
  const auto needs = [&](int strip) { return Height(whole - QSize(0, strip), kind); };
  // A lower client never needs more than the whole one, and the least it needs is that of the
  // lowest; between the two, the first strip that holds its own client's text.
  const int most = needs(0);
  int strip = needs(most);
  while (strip < most && needs(strip) > strip) strip += 2;
  return {whole - QSize(0, strip), strip};
}

int LeastFrameHeight(int width, int minimumClientHeight, TKind kind) {
  int height = minimumClientHeight - SceneLayout::PanelHeight +
               Height(QSize(width, minimumClientHeight), kind);
  while (InFrame(QSize(width, height), kind).Client.height() < minimumClientHeight) ++height;
  return height;
}

QImage Draw(const QStringList& lines, const TPlace& place, TKind kind, bool light, int deviceWidth,
            double ratio) {
  QImage strip(deviceWidth, TableGeometry::ToDevice(place.Height, ratio), QImage::Format_RGB32);
  if (strip.isNull()) throw std::bad_alloc();
  strip.fill(Qt::black);
  strip.setDevicePixelRatio(ratio);
  const QFont font = TextFont(place.Client, kind);
  const double width = deviceWidth / ratio;
  const QString text = Fitted(lines, QFontMetrics(font), TextWidth(width)).join(u'\n');
  CoveragePlot::TStyle style;
  style.Scale = TextScale(place.Client, kind);
  style.Light = light;
  QPainter painter(&strip);
  CoveragePlot::PaintCaption(painter, width, strip.height() / ratio, text, font.pixelSize(), style);
  return strip;
}

QImage Below(const QImage& picture, const QImage& strip) {
  const QImage top = picture.convertToFormat(QImage::Format_RGB32);
  const QImage bottom = strip.convertToFormat(QImage::Format_RGB32);
  assert(bottom.width() == top.width());
  QImage whole(top.width(), top.height() + bottom.height(), QImage::Format_RGB32);
  if (whole.isNull()) throw std::bad_alloc();
  whole.setDevicePixelRatio(top.devicePixelRatio());
  const auto rowBytes = static_cast<std::size_t>(top.width()) * 4;
  for (int y = 0; y < top.height(); ++y)
    std::memcpy(whole.scanLine(y), top.constScanLine(y), rowBytes);
  for (int y = 0; y < bottom.height(); ++y)
    std::memcpy(whole.scanLine(top.height() + y), bottom.constScanLine(y), rowBytes);
  return whole;
}

}  // namespace CaptionStrip
