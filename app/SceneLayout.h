#pragma once

// Where the main window puts what it shows above its command panel, as a function of its
// client size: the readout strip at the top left, the table's scene below it down to the
// panel. The window lays itself out by it, and pictures and videos made without a window are
// composed by it, so both put every pixel in the same place. Sizes in logical pixels.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace SceneLayout {

inline constexpr int PanelHeight = 68;
// The readout's text: its font, colour and where its strip starts.
inline constexpr QPoint ReadoutPos{8, 4};
inline const QColor ReadoutColour{140, 140, 140};
QFont ReadoutFont();
// The readout's strip: the client's width less a margin each side, one line of ReadoutFont.
QRect ReadoutRect(int clientWidth);
// The scene's place: below the readout strip, down to the panel.
QRect SceneRect(QSize client);
// The area above the panel that pictures show: the client's width, its height less the
// panel's (at least 1).
QSize PictureSize(QSize client);

// The picture of the area above the panel, in device pixels at ratio dpr: black, the scene's
// image (SceneRect's size in device pixels) at its place, the readout's text in its strip, cut
// with an ellipsis when it is too wide. Format_RGB32, opaque.
QImage ComposePicture(QSize client, qreal dpr, const QImage& scene, const QString& readout);
// Paints the readout's strip of such a picture afresh with another text.
void PaintReadout(QImage& picture, QSize client, const QString& readout);

}  // namespace SceneLayout

// The family the window's texts use: "Segoe UI" where installed, else the desktop's
// sans-serif.
QString UiFontFamily();
