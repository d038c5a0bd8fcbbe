#include "app/SceneLayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace {

constexpr int KReadoutFontPixels = 11;
// The readout strip's width in a client clientWidth wide.
int StripWidth(int clientWidth) {
  return std::max(0, clientWidth - 2 * SceneLayout::ReadoutPos.x());
}

// What separates the readout's fields.
const QString KFieldGap = QStringLiteral("   ");

// The readout at its widest: every number at its longest, the longer model name, paused; for a
// drawn run (named by its seed) and for a chosen one (named by its start and velocity).
const QStringList& WidestReadoutFields(bool chosen) {
  static const QStringList drawn = {QStringLiteral("step 100000000 of 100000000 (> 99.9%)"),
                                    QStringLiteral("speed 1000000"),
                                    QStringLiteral("seed 0xdddddddd"),
                                    QStringLiteral("slope -8.88888e-08"),
                                    QStringLiteral("step length 8.88888e-08"),
                                    QStringLiteral("stepped"),
                                    QStringLiteral("coverage > 99.9%"),
                                    QStringLiteral("paused")};
  static const QStringList chosenFields = {QStringLiteral("step 100000000 of 100000000 (> 99.9%)"),
                                           QStringLiteral("speed 1000000"),
                                           QStringLiteral("start -8.88888e-08,-8.88888e-08"),
                                           QStringLiteral("velocity -8.88888e-08,-8.88888e-08"),
                                           QStringLiteral("slope -8.88888e-08"),
                                           QStringLiteral("step length 8.88888e-08"),
                                           QStringLiteral("stepped"),
                                           QStringLiteral("coverage > 99.9%"),
                                           QStringLiteral("paused")};
  return chosen ? chosenFields : drawn;
}

// The fields that begin a line after the first, when the widest readout of its kind is laid
// into width pixels: as many fields on a line as fit, and at least one. Breaking where the
// widest would break keeps the lines still while the numbers change.
std::vector<qsizetype> LineStarts(int width, bool chosen) {
  const QFontMetrics metrics(SceneLayout::ReadoutFont());
  const QStringList& fields = WidestReadoutFields(chosen);
  std::vector<qsizetype> starts;
  QString line = fields.front();
  for (qsizetype i = 1; i < fields.size(); ++i) {
    const QString longer = line + KFieldGap + fields[i];
    if (metrics.horizontalAdvance(longer) <= width) {
      line = longer;
    } else {
      starts.push_back(i);
      line = fields[i];
    }
  }
  return starts;
}

// The lines the readout strip makes room for: the most either kind of run needs, so that the
// table stays where it is from one run to the next.
int ExtraLines(int width) {
  return static_cast<int>(std::max(LineStarts(width, false).size(), LineStarts(width, true).size()));
}

}  // namespace

QString UiFontFamily() {
  static const QString family = [] {
    if (QFontDatabase::families().contains(QStringLiteral("Segoe UI"))) {
      return QStringLiteral("Segoe UI");
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  return family;
}

namespace SceneLayout {

QFont ReadoutFont() {
  QFont font(UiFontFamily());
  font.setPixelSize(KReadoutFontPixels);
  return font;
}

QRect ReadoutRect(int clientWidth) {
  const int width = StripWidth(clientWidth);
  const QFontMetrics metrics(ReadoutFont());
  const int extraLines = ExtraLines(width);
  return {ReadoutPos, QSize(width, metrics.height() + extraLines * metrics.lineSpacing())};
}

QStringList ReadoutLines(const QString& readout, int clientWidth) {
  const QStringList fields = readout.split(KFieldGap);
  QStringList lines;
  qsizetype from = 0;
  const auto take = [&](qsizetype to) {
    if (from < std::min(to, fields.size())) lines << fields.mid(from, to - from).join(KFieldGap);
    from = to;
  };
  const bool chosen = fields.size() > 2 && fields[2].startsWith(QStringLiteral("start "));
  for (const qsizetype start : LineStarts(StripWidth(clientWidth), chosen)) take(start);
  take(fields.size());
  return lines;
}

QRect SceneRect(QSize client) {
  const int top = ReadoutRect(client.width()).bottom() + 1;
  return {0, top, client.width(), std::max(0, client.height() - PanelHeight - top)};
}

QRectF TableRect(const TableGeometry::TViewport& view, int canvasHeight) {
  using TableGeometry::HalfSize;
  const TVector2 low = TableGeometry::WindowPointOf(view, {-HalfSize, -HalfSize});
  const TVector2 high = TableGeometry::WindowPointOf(view, {HalfSize, HalfSize});
  return QRectF(QPointF(low.X, canvasHeight - high.Y), QPointF(high.X, canvasHeight - low.Y));
}

TableGeometry::TViewport SceneViewport(QSize client, double ratio, bool square) {
  if (!square)
    return TableGeometry::ViewportOf(client.width(), client.height(), PanelHeight, ratio);
  const QRect scene = SceneRect(client);
  return TableGeometry::SquareViewportOf(TableGeometry::ToDevice(scene.width(), ratio),
                                         TableGeometry::ToDevice(scene.height(), ratio), ratio);
}

QSize PictureSize(QSize client) {
  return {client.width(), std::max(1, client.height() - PanelHeight)};
}

QImage ComposePicture(QSize client, qreal dpr, const QImage& scene, const QString& readout) {
  QImage picture(PictureSize(client) * dpr, QImage::Format_RGB32);
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::black);
  if (!scene.isNull()) {
    QPainter painter(&picture);
    painter.drawImage(SceneRect(client).topLeft(), scene);
  }
  PaintReadout(picture, client, readout);
  return picture;
}

void PaintReadout(QImage& picture, QSize client, const QString& readout) {
  QPainter painter(&picture);
  const QRect strip = ReadoutRect(client.width());
  painter.fillRect(strip, Qt::black);
  painter.setFont(ReadoutFont());
  painter.setPen(ReadoutColour);
  painter.setClipRect(strip);
  const QFontMetrics metrics = painter.fontMetrics();
  int top = strip.top();
  for (const QString& line : ReadoutLines(readout, client.width())) {
    painter.drawText(QRect(strip.left(), top, strip.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, line);
    top += metrics.lineSpacing();
  }
}

}  // namespace SceneLayout
