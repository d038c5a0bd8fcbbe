#include "app/SceneLayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int KReadoutFontPixels = 11;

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
  const int width = std::max(0, clientWidth - 2 * ReadoutPos.x());
  return {ReadoutPos, QSize(width, QFontMetrics(ReadoutFont()).height())};
}

QRect SceneRect(QSize client) {
  const int top = ReadoutRect(client.width()).bottom() + 1;
  return {0, top, client.width(), std::max(0, client.height() - PanelHeight - top)};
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
  painter.drawText(strip, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(readout, Qt::ElideRight, strip.width()));
}

}  // namespace SceneLayout
