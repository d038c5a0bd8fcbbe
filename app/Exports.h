#pragma once

// Writing what a run shows to files: the picture as PNG, the path and its coverage as CSV, the
// replay as a video, and (from the command line) all of them from one run without a window. Every
// file goes through WriteFileSafely, so a failure leaves nothing behind and the old file as it was.

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "common/TVector2.h"

struct TCommandLine;
class TReplay;
struct TViewOptions;

// Each returns an empty string, or a one-line reason naming the file.
QString WritePngFile(const QImage& picture, const QString& fileName);
QString WritePathCsvFile(const std::vector<TVector2>& path, const QString& fileName);
// How coverage grows along the path (FormatCoverageCsv).
QString WriteCoverageCsvFile(const std::vector<TVector2>& path, const QString& fileName);

// What a video being written tells, and asks, whoever waits for it. Called on the thread that
// writes the video.
class TVideoProgress {
 public:
  virtual ~TVideoProgress() = default;
  // After each frame: frames done so far, of total.
  virtual void FrameDone(std::int64_t done, std::int64_t total) = 0;
  // Whether to stop: asked between frames and while the file is written.
  virtual bool Stopped() const { return false; }
};

struct TVideoResult {
  bool Cancelled = false;  // stopped on request: nothing was written
  QString Problem;         // why the video could not be written; empty when written or cancelled
};

// The frames of a video of replay from where it stands to its end: the first, then one per
// tick at its speed. The speed must be above 0.
std::int64_t VideoFrameCount(const TReplay& replay);

// Writes file (.mp4, .webm or .gif: see TVideoWriter) from replay as a window of client size
// (logical pixels) at ratio (device pixels per logical pixel) in this view shows it, ticking it
// from where it stands to its end: a replay fresh from TReplay::FromStart gives the whole run.
// The readout is renewed as the window renews it. Frames are encoded in memory; the file is
// written only once all of them are, so a stop or a failure leaves no file and an old one as
// it was. Any thread: the replay and the progress belong to the caller's.
TVideoResult WriteRunVideo(TReplay& replay, const TViewOptions& view, QSize client, double ratio,
                           const QString& file, TVideoProgress& progress);

// The command line's outputs (--picture, --video, --csv) from one run drawn as the options
// say, on Qt's offscreen platform: no display is needed. Returns the exit status: 0 when every
// file was written, 1 when one could not be (a line on stderr says which and why; files written
// before it stay).
int WriteRunOutputs(const TCommandLine& options, const char* programPath);
