#pragma once

// Writes a video of a run into memory: equal-sized opaque frames in, the bytes of an MP4,
// WebM or GIF file out, one frame per tick of the replay (TickMilliseconds).
// The caller writes Bytes() to disk (WriteFileSafely), so nothing here touches a file.
//
//   MP4   H.264 (High profile, 4:2:0, BT.601 limited range), the index in front ("fast start")
//         so that a player can start before the whole file has arrived. A frame of odd width or
//         height is padded by one black column on the right or one black row at the bottom.
//   WebM  VP9 (4:2:0, BT.601 limited range), encoded at real-time speed; padded as MP4.
//   GIF   looping forever, a tick a frame, with one fixed 256-colour palette (TGifPalette):
//         black, white and the greys up to the readout's grey come back exactly, the density
//         view's viridis colours within one step of their ramp.
//
// The same frames give the same bytes every time and on every machine with the same library
// versions: no dates or library versions are written, and encoders run with a fixed number of
// threads.
//
// Errors come back as one line for the user in *error (may be null); after an error the
// writer refuses further frames. An encoding error may be reported by a later AddFrame than
// the one of the frame that caused it, or by Finish. Not thread-safe: one caller thread; the
// writer encodes on a thread of its own, a few frames behind the caller. One writer makes one
// video.

#include <QImage>

extern "C" {
struct AVFrame;
}
#include <QString>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "common/InclusiveRange.h"
#include "common/Tick.h"
#include "export/VideoFormat.h"

class TVideoWriter {
 public:
  // Frames a second, as a fraction in lowest terms (VideoFormat.h).
  static constexpr int FramesPerSecondNumerator = VideoFramesPerSecondNumerator;
  static constexpr int FramesPerSecondDenominator = VideoFramesPerSecondDenominator;

  TVideoWriter();
  ~TVideoWriter();
  TVideoWriter(const TVideoWriter&) = delete;
  TVideoWriter& operator=(const TVideoWriter&) = delete;

  // VideoFormatOfFileName, kept for its callers.
  static std::optional<TVideoFormat> FormatOfFileName(const QString& fileName) {
    return VideoFormatOfFileName(fileName);
  }

  // Starts a video of frames width x height pixels (both at least 1). Call once.
  bool Open(TVideoFormat format, int width, int height, QString* error);
  // Rows of a frame, First..Last inclusive, counted from the top; none when First > Last.
  using TRows = TInclusiveRange<int>;
  static constexpr TRows AllRows{0, 1 << 30};

  // Adds the next frame: width x height as given to Open, opaque, Format_RGB32 (any other
  // format is converted first, which costs time). changed: the rows that may differ from the
  // previous frame, in any number of spans (a replay changes a few rows a tick, and the
  // readout's); a GIF keeps the others from the previous frame instead of converting them
  // again. The first frame is converted whole.
  bool AddFrame(const QImage& frame, QString* error, const std::vector<TRows>& changed = {AllRows});
  // The same for a frame given row by row, as a picture kept in parts gives it without
  // composing them: rows[y] points at row y's width pixels, RGB32 and opaque, for each of the
  // frame's rows. They are read before AddFrame returns.
  bool AddFrame(std::span<const QRgb* const> rows, int width, QString* error,
                const std::vector<TRows>& changed = {AllRows});
  // Flushes the encoder and completes the file; Bytes() then holds it. A video needs at least
  // one frame.
  bool Finish(QString* error);

  // The file's bytes: complete after a successful Finish().
  const std::vector<std::uint8_t>& Bytes() const;
  // Frames added so far.
  int FrameCount() const;

 private:
  struct TState;
  bool Fail(const QString& message, QString* error);
  // Converts a GIF frame into out: the rows changed now, and those that changed since the
  // frame out held (copied from the frame before, as is every other row while out holds none
  // yet); the rest out holds already.
  void ConvertChangedRows(std::span<const QRgb* const> pixels, AVFrame* out,
                          const std::vector<TRows>& changed);
  // Takes every packet the encoder has ready into the file; returns an error, empty if none.
  QString WritePackets();

  std::unique_ptr<TState> F;
};
