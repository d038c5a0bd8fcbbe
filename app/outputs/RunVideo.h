#pragma once

// Pictures and videos of a replay as the window shows it, made without a window: the table's
// picture kept as the scene keeps it, the readout and the plot renewed as the window renews
// them (both follow the one scene description, SceneState). Any thread: the replay belongs to
// the caller's.

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <stop_token>

#include "app/outputs/CaptionStrip.h"
#include "app/workspace/ViewOptions.h"

class TReplay;

// The picture of the area above the panel of a window of client size (logical pixels) at
// ratio (device pixels per logical pixel) showing replay where it stands in this view: the
// pixels the screen shows, readout included. Throws std::bad_alloc when the density view
// cannot get its memory. stopAsked, when given, is asked once a block of points while they are
// drawn; when it answers true the drawing ends and the picture returned is unfinished, to be
// thrown away.
// windowFrame: the window manager's frame around the window (SceneLayout::SceneViewport).
QImage RunPicture(const TReplay& replay, const TViewOptions& view, QSize client, double ratio,
                  const std::function<bool()>& stopAsked = {}, QSize windowFrame = QSize(0, 0));

// A pair of runs side by side, as a window of client size shows them to compare them: the left
// run's single picture at PairSideClient(client, true) beside the right run's at
// PairSideClient(client, false), same view, same ratio, each where its replay stands.
// The client of one side of a pair: its size in SceneLayout::SideRect.
QSize PairSideClient(QSize client, bool left);
QImage PairPicture(const TReplay& left, const TReplay& right, const TViewOptions& view,
                   QSize client, double ratio, const std::function<bool()>& stopAsked = {},
                   QSize windowFrame = QSize(0, 0));

struct TVideoResult {
  bool Cancelled = false;  // stopped on request: nothing was written
  QString Problem;         // why the video could not be written; empty when written or cancelled
};

// Told after each frame, on the thread that writes the video: frames done so far, of total.
using TVideoProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// The frames of a video of replay from where it stands to its end: the first, then one per
// tick at its speed. The speed must be above 0.
std::int64_t VideoFrameCount(const TReplay& replay);

// A caption strip under every frame of a video (CaptionStrip), in the view's theme: its lines,
// its height (logical pixels) and what the frames show. It is painted once, with the first frame.
struct TFrameCaption {
  QStringList Lines;
  int Height = 0;
  CaptionStrip::TKind Kind = CaptionStrip::TKind::Run;
};

// Writes file (.mp4, .webm or .gif: see TVideoWriter) from replay as a window of client size at
// ratio in this view shows it, ticking it from where it stands to its end: a replay fresh from
// TReplay::FromStart gives the whole run. Frames are encoded in memory; the file is written only
// once all of them are, so a stop (asked between frames and while the file is written) or a
// failure leaves no file and an old one as it was. caption, when given, adds its strip under
// every frame. windowFrame: the window manager's frame around the window, which the stretched
// view follows as the screen does (SceneLayout::SceneViewport); none for no window.
TVideoResult WriteRunVideo(TReplay& replay, const TViewOptions& view, QSize client, double ratio,
                           const QString& file, const TVideoProgress& progress,
                           std::stop_token stop = {}, const TFrameCaption* caption = nullptr,
                           QSize windowFrame = QSize(0, 0));
// The same for a pair (PairPicture), both replays ticked together from where they stand until
// the longer ends; the shorter stays at its last point meanwhile. Both speeds must be above 0.
TVideoResult WritePairVideo(TReplay& left, TReplay& right, const TViewOptions& view, QSize client,
                            double ratio, const QString& file, const TVideoProgress& progress,
                            std::stop_token stop = {}, const TFrameCaption* caption = nullptr,
                            QSize windowFrame = QSize(0, 0));
