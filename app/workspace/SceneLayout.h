#pragma once

// Where the main window puts what it shows above its command panel, as a function of its
// client size: the readout strip at the top left, the table's scene below it down to the
// panel. The window lays itself out by it, and pictures and videos made without a window are
// composed by it, so both put every pixel in the same place. Sizes in logical pixels.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include "common/SizeScale.h"
#include "common/TableGeometry.h"

namespace SceneLayout {

inline constexpr int PanelHeight = 68;
// The readout's text: its font, colour and where its strip starts.
inline constexpr QPoint ReadoutPos{8, 4};
inline const QColor ReadoutColour{140, 140, 140};
// The light theme's: a dark grey on white.
inline const QColor LightReadoutColour{64, 64, 64};
// What lies behind the readout and the table in a theme: black, or white for the light one.
QColor PaperOf(bool light);
QColor ReadoutColourOf(bool light);
// How much the texts and marks grow in a client (a window's, or one side's of a pair): the one
// rule of SizeScale.
double ScaleOf(QSize client);
// The readout's font: 11 pixels at the default size, times the scale (SizeScale::Scaled).
QFont ReadoutFont(double scale = 1);
// The readout's strip: the client's width less a margin each side, as many lines of
// ReadoutFont (at the client's scale) as the widest readout of either kind (a drawn run's,
// named by its seed, or a chosen run's, named by its start and velocity) needs at that width.
// It stays the same whatever the readout says, so the scene below never moves. It takes at
// most three fifths of the area above the panel: in a client too low for all its lines the
// table keeps the rest, and the last lines are cut.
QRect ReadoutRect(QSize client);
// The readout as the strip shows it: its fields (the parts between runs of three spaces), a line
// broken before the same fields as the widest readout's of its kind are at that width, so that every field
// is seen whole and stays on its line as the numbers change.
QStringList ReadoutLines(const QString& readout, QSize client);
// The scene's place: below the readout strip, down to the panel.
QRect SceneRect(QSize client);
// The table's rectangle on the scene (SceneRect) in device pixels, the top row first, for a
// view of the scene's canvas of canvasHeight device pixels: from its left wall to its right
// wall and from its top wall to its bottom wall, walls' centres, as the view maps them
// (stretched with the window, or square).
QRectF TableRect(const TableGeometry::TViewport& view, int canvasHeight);
// How the stretched view maps the table onto a scene (TableGeometry::ViewportOf's terms, as
// TSceneView::SetView takes them): from the window's outer size, the viewport reaching
// ViewportBottomMargin into the panel; unless that puts the table's top wall under the readout
// strip (a narrow client, whose readout takes several lines, or a low one), when the view maps
// onto the scene itself, so that the whole table shows between the strip and the panel. One
// rule for a single window and for each half of a pair.
struct TStretch {
  int Width = 0, Height = 0, BottomOffset = 0;
  friend bool operator==(const TStretch&, const TStretch&) = default;
};
TStretch StretchOf(QSize client, QSize outer);
// The view of a scene of client size at ratio: square when square, else stretched with the
// window's outer size, the client and the window manager's frame around it (none without a
// window manager, as with no window at all).
TableGeometry::TViewport SceneViewport(QSize client, double ratio, bool square,
                                       QSize windowFrame = QSize(0, 0));
// The area above the panel that pictures show: the client's width, its height less the
// panel's (at least 1).
QSize PictureSize(QSize client);

// Where side index of count (one side, or the two of a pair) lies on a client: the sides share
// its width from the left, a pair's left half rounded down and the right the rest, each of the
// client's height. Each side is laid out by the rules above as a client of its own size, in the
// window and in every picture and video alike.
QRect SideRect(QSize client, int index, int count);
// Two sides' pictures of one height side by side, the left's columns first: Format_RGB32, at
// the left's ratio. Throws std::bad_alloc when there is no memory for it.
QImage JoinSides(const QImage& left, const QImage& right);

// The picture of the area above the panel, in device pixels at ratio dpr: the theme's paper, the
// scene's image (SceneRect's size in device pixels) at its place, the readout's lines in its
// strip. Format_RGB32, opaque.
QImage ComposePicture(QSize client, qreal dpr, const QImage& scene, const QString& readout,
                      bool light = false);
// Paints the readout's strip of such a picture afresh with another text.
void PaintReadout(QImage& picture, QSize client, const QString& readout, bool light = false);

}  // namespace SceneLayout

// The family the window's texts use: "Segoe UI" where installed, else the desktop's
// sans-serif.
QString UiFontFamily();
