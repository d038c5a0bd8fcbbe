#pragma once

// The caption strip (--caption): the line that names the run shown (RunCaption), under a
// picture and under every frame of a video, for a reader who has only the picture or a slide.
//
// - It lies below the area above the panel (the table or tables and their readouts), as wide as
//   the picture, in the corner panel's colours of the theme (CoveragePlot::PaintCaption), so a
//   light picture gets a light strip.
// - What it says: one run, its caption with its model ("...   1000000 steps   stepped"); a run
//   and its other model side by side (--compare models), the run's caption naming both models
//   ("...   stepped and exact"); two runs, a line each, "left: ..." then "right: ...".
// - Its text is the readout's (SceneLayout::ReadoutFont at the scale of the client of one side
//   of the picture), so it grows with the picture as the readout does. A line too long for the
//   width breaks between its fields, a field too long on its own at its spaces.
// - Its height is what the widest caption of its kind needs at that width, so the scene above
//   stays where it is whatever the run; whole logical pixels and even, so that at one device
//   pixel a logical pixel (and at two) a video encoder that pads odd sides needs no padding for
//   it when the rest is even.
// - Under --size the picture is the window's as it is plus the strip; under --frame it keeps
//   the frame's size and the window's client gives up the strip's rows (InFrame).
//
// Sizes in logical pixels unless said. Needs a QGuiApplication (fonts); any thread.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

class TReplay;

namespace CaptionStrip {

// What the picture above the strip shows.
enum class TKind {
  Run,     // one run
  Models,  // one run in both models, the stepped on the left
  Runs,    // two runs side by side
};

// The strip's lines: right's caption (Run, Models), or left's then right's (Runs; left must be
// given).
QStringList Lines(TKind kind, const TReplay& right, const TReplay* left = nullptr);

// The strip's height under the picture of a window of client size showing kind.
int Height(QSize client, TKind kind);

// Where the strip goes: the window's client size whose picture lies above it, and its height.
struct TPlace {
  QSize Client;
  int Height = 0;
  friend bool operator==(const TPlace&, const TPlace&) = default;
};
// Under --size: the client as given, the strip below its picture.
TPlace Under(QSize client, TKind kind);
// Under --frame: a picture with the strip of exactly frame (width x height above the panel, as
// --frame gives it). The client is as wide, and as high as the frame's client less the strip;
// the strip is the least height that holds its text as laid out in that client (its text never
// grows as the client gets lower). The client may come out below the window's least: the
// caller refuses such a frame.
TPlace InFrame(QSize frame, TKind kind);

// The least frame height of width that leaves the window's client at least minimumClientHeight
// under the strip.
int LeastFrameHeight(int width, int minimumClientHeight, TKind kind);

// The strip of place under the picture of a window of place.Client showing kind: lines in the
// theme's (light or not) panel colours, deviceWidth x ToDevice(place.Height) device pixels at
// ratio, Format_RGB32.
QImage Draw(const QStringList& lines, const TPlace& place, TKind kind, bool light, int deviceWidth,
            double ratio);

// picture with strip under it (as wide): Format_RGB32 at picture's ratio. Throws std::bad_alloc
// when there is no memory for it.
QImage Below(const QImage& picture, const QImage& strip);

}  // namespace CaptionStrip
