#include "app/workspace/SceneLayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <new>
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
std::vector<qsizetype> LineStarts(int width, bool chosen, double scale) {
  const QFontMetrics metrics(SceneLayout::ReadoutFont(scale));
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
int ExtraLines(int width, double scale) {
  return static_cast<int>(
      std::max(LineStarts(width, false, scale).size(), LineStarts(width, true, scale).size()));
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

double ScaleOf(QSize client) {
  return SizeScale::Of(client.width(), client.height());
}

QFont ReadoutFont(double scale) {
  QFont font(UiFontFamily());
  font.setPixelSize(SizeScale::Scaled(KReadoutFontPixels, scale));
  return font;
}

QRect ReadoutRect(QSize client) {
  const int width = StripWidth(client.width());
  const double scale = ScaleOf(client);
  const QFontMetrics metrics(ReadoutFont(scale));
  const int extraLines = ExtraLines(width, scale);
  const int lines = metrics.height() + extraLines * metrics.lineSpacing();
  // At the smallest window a drawn run's readout still shows whole (three lines), and the table
  // keeps the rest below it.
  const int most =
      std::max(metrics.height(), PictureSize(client).height() * 3 / 5 - ReadoutPos.y());
  return {ReadoutPos, QSize(width, std::min(lines, most))};
}

QStringList ReadoutLines(const QString& readout, QSize client) {
  const QStringList fields = readout.split(KFieldGap);
  QStringList lines;
  qsizetype from = 0;
  const auto take = [&](qsizetype to) {
    if (from < std::min(to, fields.size())) lines << fields.mid(from, to - from).join(KFieldGap);
    from = to;
  };
  const bool chosen = fields.size() > 2 && fields[2].startsWith(QStringLiteral("start "));
  const int width = StripWidth(client.width());
  for (const qsizetype start : LineStarts(width, chosen, ScaleOf(client))) take(start);
  take(fields.size());
  // A text of another kind (an aim, a note after the readout) may still be wider than the strip
  // on a line: that line breaks where its own fields fit. A run's readout never does, as the
  // widest of its kind fits.
  const QFontMetrics metrics(ReadoutFont(ScaleOf(client)));
  QStringList fitted;
  for (const QString& line : lines) {
    if (metrics.horizontalAdvance(line) <= width) {
      fitted << line;
      continue;
    }
    QString part;
    for (const QString& field : line.split(KFieldGap)) {
      const QString longer = part.isEmpty() ? field : part + KFieldGap + field;
      if (!part.isEmpty() && metrics.horizontalAdvance(longer) > width) {
        fitted << part;
        part = field;
      } else {
        part = longer;
      }
    }
    fitted << part;
  }
  return fitted;
}

QRect SceneRect(QSize client) {
  const int top = ReadoutRect(client).bottom() + 1;
  return {0, top, client.width(), std::max(0, client.height() - PanelHeight - top)};
}

QRectF TableRect(const TableGeometry::TViewport& view, int canvasHeight) {
  using TableGeometry::HalfSize;
  const TVector2 low = TableGeometry::WindowPointOf(view, {-HalfSize, -HalfSize});
  const TVector2 high = TableGeometry::WindowPointOf(view, {HalfSize, HalfSize});
  return QRectF(QPointF(low.X, canvasHeight - high.Y), QPointF(high.X, canvasHeight - low.Y));
}

TStretch StretchOf(QSize client, QSize outer) {
  using TableGeometry::HalfSize;
  using TableGeometry::ViewHalfExtent;
  using TableGeometry::ViewportBottomMargin;
  const TStretch window{outer.width(), outer.height(), PanelHeight};
  // The top wall's height above the scene's bottom edge, in logical pixels, against the
  // scene's height: a pixel to spare for the wall's own line.
  const double bottom = ViewportBottomMargin - PanelHeight;
  const double topWall =
      bottom + (HalfSize + ViewHalfExtent) / (2 * ViewHalfExtent) * (outer.height() - ViewportBottomMargin);
  const int sceneHeight = SceneRect(client).height();
  if (topWall <= sceneHeight - 1) return window;
  // [-10, 10] onto the scene from its bottom edge to its top edge.
  return {outer.width(), sceneHeight + ViewportBottomMargin, ViewportBottomMargin};
}

TableGeometry::TViewport SceneViewport(QSize client, double ratio, bool square,
                                       QSize windowFrame) {
  if (!square) {
    const TStretch stretch = StretchOf(client, client + windowFrame);
    return TableGeometry::ViewportOf(stretch.Width, stretch.Height, stretch.BottomOffset, ratio);
  }
  const QRect scene = SceneRect(client);
  return TableGeometry::SquareViewportOf(TableGeometry::ToDevice(scene.width(), ratio),
                                         TableGeometry::ToDevice(scene.height(), ratio), ratio);
}

QSize PictureSize(QSize client) {
  return {client.width(), std::max(1, client.height() - PanelHeight)};
}

QRect SideRect(QSize client, int index, int count) {
  if (count < 2) return {QPoint(0, 0), client};
  const int leftWidth = client.width() / 2;
  if (index == 0) return {0, 0, leftWidth, client.height()};
  return {leftWidth, 0, client.width() - leftWidth, client.height()};
}

QImage JoinSides(const QImage& left, const QImage& right) {
  const QImage a = left.convertToFormat(QImage::Format_RGB32);
  const QImage b = right.convertToFormat(QImage::Format_RGB32);
  QImage pair(a.width() + b.width(), std::max(a.height(), b.height()), QImage::Format_RGB32);
  if (pair.isNull()) throw std::bad_alloc();
  pair.setDevicePixelRatio(a.devicePixelRatio());
  pair.fill(Qt::black);
  for (int y = 0; y < a.height(); ++y) {
    std::memcpy(pair.scanLine(y), a.constScanLine(y), static_cast<std::size_t>(a.width()) * 4);
  }
  for (int y = 0; y < b.height(); ++y) {
    std::memcpy(pair.scanLine(y) + static_cast<std::size_t>(a.width()) * 4, b.constScanLine(y),
                static_cast<std::size_t>(b.width()) * 4);
  }
  return pair;
}

QColor PaperOf(bool light) {
  return light ? QColor(Qt::white) : QColor(Qt::black);
}

QColor ReadoutColourOf(bool light) {
  return light ? LightReadoutColour : ReadoutColour;
}

QImage ComposePicture(QSize client, qreal dpr, const QImage& scene, const QString& readout,
                      bool light) {
  QImage picture(PictureSize(client) * dpr, QImage::Format_RGB32);
  picture.setDevicePixelRatio(dpr);
  picture.fill(PaperOf(light));
  if (!scene.isNull()) {
    QPainter painter(&picture);
    painter.drawImage(SceneRect(client).topLeft(), scene);
  }
  PaintReadout(picture, client, readout, light);
  return picture;
}

void PaintReadout(QImage& picture, QSize client, const QString& readout, bool light) {
  QPainter painter(&picture);
  const QRect strip = ReadoutRect(client);
  painter.fillRect(strip, PaperOf(light));
  painter.setFont(ReadoutFont(ScaleOf(client)));
  painter.setPen(ReadoutColourOf(light));
  painter.setClipRect(strip);
  const QFontMetrics metrics = painter.fontMetrics();
  int top = strip.top();
  for (const QString& line : ReadoutLines(readout, client)) {
    painter.drawText(QRect(strip.left(), top, strip.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, line);
    top += metrics.lineSpacing();
  }
}

}  // namespace SceneLayout
