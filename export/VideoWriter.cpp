#include "export/VideoWriter.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "export/FrameConversion.h"
#include "export/FrameMemory.h"
#include "export/GifPalette.h"
#include "export/MemoryOutput.h"
#include "export/VideoEncoder.h"

namespace {

struct TFormatContextFree {
  void operator()(AVFormatContext* format) const { avformat_free_context(format); }
};
struct TFrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TPacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

QString FfmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

// Frame buffers taken in turn. Frame k goes into buffer k % FrameBuffers once the encoder is
// done with frame k - FrameBuffers, which held it, and with the frame after that, which the GIF
// encoder keeps to compare the next one with: up to FrameBuffers - 2 frames wait or encode
// while the caller draws the next.
constexpr int FrameBuffers = 6;
constexpr int FramesInFlight = FrameBuffers - 2;
// Either thread, once it waits for the other, is woken when this many frames are done (the
// caller) or queued (the encoder), not at each frame: on a busy machine, where the two take
// turns on one processor, every wake costs a switch between them.
constexpr int WakeBatch = FramesInFlight / 2;

// Encodes and muxes frames on a thread of its own, in the order posted, so that drawing and
// converting the next frames on the caller's thread overlaps encoding these. The encoder and
// the muxer are used by this thread alone while frames are in flight; waiting until all posted
// are done hands them back. After an error the frames still queued are skipped. Nothing thrown
// leaves the thread: it becomes the error.
class TEncodeThread {
 public:
  // encode: sends frame number n to the encoder and writes its packets; returns an error
  // message, empty on success. Throws std::system_error when the thread cannot be started.
  explicit TEncodeThread(std::function<QString(int)> encode)
      : FEncode(std::move(encode)),
        // Made now: short of memory, the error's own text could not be.
        FOutOfMemory(QStringLiteral("Cannot encode the video: out of memory")),
        FUnexpected(QStringLiteral("Cannot encode the video: an unexpected error")),
        FThread([this] { Run(); }) {}
  // Stops after the frame being encoded; the frames still queued are dropped.
  ~TEncodeThread() {
    {
      const std::lock_guard lock(FMutex);
      FStop = true;
    }
    FWork.notify_one();
    FThread.join();
  }
  // When fewer than count frames are done (encoded or skipped), waits until at least wake
  // (>= count) are, or one failed. Returns the first error, empty if none.
  QString WaitUntilDone(int count, int wake) {
    std::unique_lock lock(FMutex);
    if (FDone < count && FError.isEmpty()) {
      // Fewer frames than a batch may be queued.
      if (FIdle) FWork.notify_one();
      FWanted = wake;
      FDoneChanged.wait(lock, [&] { return FDone >= wake || !FError.isEmpty(); });
      FWanted = NobodyWaits;
    }
    return FError;
  }
  // Frames posted so far.
  int Posted() const { return FPostedByCaller; }
  // Queues the next frame, number Posted(). An idle thread starts once a batch is queued.
  void Post() {
    bool wake = false;
    {
      const std::lock_guard lock(FMutex);
      FPosted = ++FPostedByCaller;
      wake = FIdle && FPosted - FDone >= WakeBatch;
    }
    if (wake) FWork.notify_one();
  }

 private:
  static constexpr int NobodyWaits = std::numeric_limits<int>::max();

  void Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
      if (!FStop && FDone == FPosted) {
        FIdle = true;
        FWork.wait(lock, [this] { return FStop || FDone < FPosted; });
        FIdle = false;
      }
      if (FStop) return;
      const int frame = FDone;
      const bool failed = !FError.isEmpty();
      lock.unlock();
      QString error = failed ? QString() : Encode(frame);
      lock.lock();
      if (!failed) FError = std::move(error);
      ++FDone;
      if (FDone >= FWanted || !FError.isEmpty()) FDoneChanged.notify_one();
    }
  }

  QString Encode(int frame) noexcept {
    try {
      return FEncode(frame);
    } catch (const std::bad_alloc&) {
      return FOutOfMemory;  // shared, not copied
    } catch (...) {
      return FUnexpected;
    }
  }

  std::function<QString(int)> FEncode;
  const QString FOutOfMemory;
  const QString FUnexpected;
  std::mutex FMutex;
  std::condition_variable FWork;         // frames posted, or stop
  std::condition_variable FDoneChanged;  // the frames the caller waits for are done
  int FPostedByCaller = 0;               // the caller's copy of FPosted
  int FPosted = 0;
  int FDone = 0;
  int FWanted = NobodyWaits;  // the count of done frames the caller waits for
  bool FIdle = false;         // the thread waits for work
  QString FError;
  bool FStop = false;
  std::thread FThread;  // last: it starts running in the constructor
};

}  // namespace

struct TVideoWriter::TState {
  enum class TPhase { Closed, Open, Finished, Failed };
  TPhase Phase = TPhase::Closed;
  TVideoPixels Pixels = TVideoPixels::Yuv420;
  int Width = 0;
  int Height = 0;
  int FrameCount = 0;
  // The output outlives the format context, which points into it.
  TMemoryOutput Output;
  std::unique_ptr<AVFormatContext, TFormatContextFree> Muxer;
  TCodecContextPtr Encoder;
  AVStream* Stream = nullptr;
  // Frame k in Frames[k % FrameBuffers].
  std::unique_ptr<AVFrame, TFrameFree> Frames[FrameBuffers];
  std::unique_ptr<AVPacket, TPacketFree> Packet;
  std::unique_ptr<TGifPalette> Palette;
  // Per row, the number of the last frame that changed it (GIF).
  std::vector<int> RowChanged;
  // The rows of the image AddFrame was given last.
  std::vector<const QRgb*> ImageRows;
  // Declared last, so that it stops before the encoder and muxer it uses go.
  std::unique_ptr<TEncodeThread> Encoding;
};

TVideoWriter::TVideoWriter() : F(std::make_unique<TState>()) {
  // Failures come back as one line in *error; FFmpeg's own messages and statistics would only
  // repeat them on the terminal.
  av_log_set_level(AV_LOG_QUIET);
}

TVideoWriter::~TVideoWriter() = default;

bool TVideoWriter::Open(TVideoFormat format, int width, int height, QString* error) {
  if (F->Phase != TState::TPhase::Closed)
    return Fail(QStringLiteral("The video is already open."), error);
  if (width < 1 || height < 1) {
    return Fail(QStringLiteral("A video cannot be %1 x %2 pixels.").arg(width).arg(height), error);
  }
  const TVideoFormatRow& row = VideoFormatRow(format);
  F->Pixels = row.Pixels;
  F->Width = width;
  F->Height = height;
  const QSize coded = CodedSize(format, width, height);

  AVFormatContext* muxer = nullptr;
  int result = avformat_alloc_output_context2(&muxer, nullptr, row.MuxerName, nullptr);
  if (result < 0)
    return Fail(QStringLiteral("Cannot make the video: %1").arg(FfmpegError(result)), error);
  F->Muxer.reset(muxer);
  // No library versions, dates or random identifiers in the file.
  muxer->flags |= AVFMT_FLAG_BITEXACT;

  F->Encoder =
      OpenVideoEncoder(format, coded, (muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0, &result);
  if (!F->Encoder) {
    return Fail(QStringLiteral("Cannot start the video encoder: %1").arg(FfmpegError(result)),
                error);
  }
  F->Stream = avformat_new_stream(muxer, nullptr);
  if (!F->Stream) return Fail(QStringLiteral("Cannot make the video: out of memory"), error);
  result = avcodec_parameters_from_context(F->Stream->codecpar, F->Encoder.get());
  F->Stream->time_base = F->Encoder->time_base;
  F->Stream->avg_frame_rate = F->Encoder->framerate;
  if (result >= 0) result = F->Output.Attach(muxer);

  AVDictionary* options = nullptr;
  for (const TMuxerOption& option : row.MuxerOptions)
    av_dict_set(&options, option.Key, option.Value, 0);
  if (result >= 0) result = avformat_write_header(muxer, &options);
  av_dict_free(&options);
  if (result < 0)
    return Fail(QStringLiteral("Cannot make the video: %1").arg(FfmpegError(result)), error);

  F->Packet.reset(av_packet_alloc());
  if (!F->Packet) return Fail(QStringLiteral("Cannot make the video: out of memory"), error);
  for (auto& frame : F->Frames) {
    frame.reset(av_frame_alloc());
    if (!frame) return Fail(QStringLiteral("Cannot make the video: out of memory"), error);
    frame->format = EncoderPixelFormat(format);
    frame->width = coded.width();
    frame->height = coded.height();
    result = av_frame_get_buffer(frame.get(), 0);
    if (result < 0)
      return Fail(QStringLiteral("Cannot make the video: %1").arg(FfmpegError(result)), error);
  }
  AVFrame* frames[FrameBuffers];
  for (int i = 0; i < FrameBuffers; ++i) frames[i] = F->Frames[i].get();
  MoveIntoOneBlock(frames);
  if (row.Pixels == TVideoPixels::Palette) F->Palette = std::make_unique<TGifPalette>();
  try {
    F->Encoding = std::make_unique<TEncodeThread>([this](int frame) {
      const int sent = avcodec_send_frame(F->Encoder.get(), F->Frames[frame % FrameBuffers].get());
      if (sent < 0) return QStringLiteral("Cannot encode the video: %1").arg(FfmpegError(sent));
      return WritePackets();
    });
  } catch (const std::system_error& e) {
    return Fail(QStringLiteral("Cannot start the video encoder: no thread (%1)")
                    .arg(QString::fromLocal8Bit(e.what())),
                error);
  }
  F->Phase = TState::TPhase::Open;
  return true;
}

bool TVideoWriter::AddFrame(const QImage& frame, QString* error,
                            const std::vector<TRows>& changed) {
  // ARGB32 has RGB32's layout, and the frames are opaque.
  const bool direct = frame.format() == QImage::Format_RGB32 ||
                      frame.format() == QImage::Format_ARGB32 ||
                      frame.format() == QImage::Format_ARGB32_Premultiplied;
  const QImage image = direct ? frame : frame.convertToFormat(QImage::Format_RGB32);
  F->ImageRows.resize(static_cast<std::size_t>(std::max(image.height(), 0)));
  for (int y = 0; y < image.height(); ++y) {
    F->ImageRows[static_cast<std::size_t>(y)] =
        reinterpret_cast<const QRgb*>(image.constScanLine(y));
  }
  return AddFrame(F->ImageRows, image.width(), error,
                  direct ? changed : std::vector<TRows>{AllRows});
}

bool TVideoWriter::AddFrame(std::span<const QRgb* const> rows, int width, QString* error,
                            const std::vector<TRows>& changed) {
  if (F->Phase != TState::TPhase::Open)
    return Fail(QStringLiteral("The video is not open."), error);
  const auto height = static_cast<int>(rows.size());
  if (width != F->Width || height != F->Height) {
    return Fail(QStringLiteral("A frame of %1 x %2 pixels does not fit a video of %3 x %4.")
                    .arg(width)
                    .arg(height)
                    .arg(F->Width)
                    .arg(F->Height),
                error);
  }

  // The buffer's frame before, and the frame the GIF encoder kept after it, must be done with.
  const int free = F->FrameCount - FramesInFlight;
  const QString failed =
      F->Encoding->WaitUntilDone(free, std::min(free + WakeBatch, F->Encoding->Posted()));
  if (!failed.isEmpty()) return Fail(failed, error);
  AVFrame* out = F->Frames[F->FrameCount % FrameBuffers].get();
  // Copies the buffer only if the encoder still holds this one too.
  int result = av_frame_make_writable(out);
  if (result < 0)
    return Fail(QStringLiteral("Cannot encode the video: %1").arg(FfmpegError(result)), error);
  if (F->Pixels == TVideoPixels::Palette) {
    ConvertChangedRows(rows, out, changed);
    std::memcpy(out->data[1], F->Palette->Colours().data(), TGifPalette::Size * sizeof(QRgb));
  } else {
    ConvertToYuv420(rows, width,
                    {out->data[0], out->data[1], out->data[2], out->linesize[0], out->linesize[1],
                     out->linesize[2], out->width, out->height});
  }
  out->pts = F->FrameCount;
  F->Encoding->Post();
  ++F->FrameCount;
  return true;
}

bool TVideoWriter::Finish(QString* error) {
  if (F->Phase != TState::TPhase::Open)
    return Fail(QStringLiteral("The video is not open."), error);
  if (F->FrameCount == 0) return Fail(QStringLiteral("A video needs at least one frame."), error);
  const int posted = F->Encoding->Posted();
  QString failed = F->Encoding->WaitUntilDone(posted, posted);
  F->Encoding.reset();
  if (!failed.isEmpty()) return Fail(failed, error);
  int result = avcodec_send_frame(F->Encoder.get(), nullptr);
  if (result < 0)
    return Fail(QStringLiteral("Cannot encode the video: %1").arg(FfmpegError(result)), error);
  failed = WritePackets();
  if (!failed.isEmpty()) return Fail(failed, error);
  result = av_write_trailer(F->Muxer.get());
  if (result < 0)
    return Fail(QStringLiteral("Cannot make the video: %1").arg(FfmpegError(result)), error);
  F->Output.Flush();
  F->Muxer.reset();
  F->Encoder.reset();
  for (auto& frame : F->Frames) frame.reset();
  F->Packet.reset();
  F->Palette.reset();
  F->Phase = TState::TPhase::Finished;
  return true;
}

void TVideoWriter::ConvertChangedRows(std::span<const QRgb* const> pixels, AVFrame* out,
                                      const std::vector<TRows>& changed) {
  const int frame = F->FrameCount;
  if (F->RowChanged.empty()) F->RowChanged.assign(static_cast<std::size_t>(F->Height), 0);
  for (const TRows& rows : changed) {
    for (int y = std::max(rows.First, 0); y <= std::min(rows.Last, F->Height - 1); ++y)
      F->RowChanged[static_cast<std::size_t>(y)] = frame;
  }
  // This buffer holds frame - FrameBuffers (or nothing yet: every row but the changed ones is
  // copied then); the frame before is wholly converted by now, the encoder only reading it.
  const AVFrame* before = F->Frames[(frame + FrameBuffers - 1) % FrameBuffers].get();
  for (int y = 0; y < F->Height; ++y) {
    const int last = F->RowChanged[static_cast<std::size_t>(y)];
    std::uint8_t* row = out->data[0] + static_cast<std::ptrdiff_t>(y) * out->linesize[0];
    if (frame == 0 || last == frame) {
      F->Palette->MapRow(pixels[static_cast<std::size_t>(y)], F->Width, row);
    } else if (frame < FrameBuffers || last > frame - FrameBuffers) {
      std::memcpy(row, before->data[0] + static_cast<std::ptrdiff_t>(y) * before->linesize[0],
                  static_cast<std::size_t>(F->Width));
    }
  }
}

const std::vector<std::uint8_t>& TVideoWriter::Bytes() const {
  return F->Output.Bytes();
}

int TVideoWriter::FrameCount() const {
  return F->FrameCount;
}

bool TVideoWriter::Fail(const QString& message, QString* error) {
  if (F->Phase == TState::TPhase::Open || F->Phase == TState::TPhase::Closed) {
    F->Phase = TState::TPhase::Failed;
  }
  if (error) *error = message;
  return false;
}

QString TVideoWriter::WritePackets() {
  AVPacket* packet = F->Packet.get();
  for (;;) {
    int result = avcodec_receive_packet(F->Encoder.get(), packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
    if (result < 0) return QStringLiteral("Cannot encode the video: %1").arg(FfmpegError(result));
    // Each frame shows for one tick.
    if (packet->duration == 0) packet->duration = 1;
    packet->stream_index = F->Stream->index;
    av_packet_rescale_ts(packet, F->Encoder->time_base, F->Stream->time_base);
    result = av_write_frame(F->Muxer.get(), packet);
    av_packet_unref(packet);
    if (result < 0) return QStringLiteral("Cannot write the video: %1").arg(FfmpegError(result));
  }
}
