// Writing a 1,001-frame replay of 784 x 564 pixels as MP4 and as GIF: ours (TVideoWriter: each
// RGB32 frame converted, encoded and muxed into memory) against the same encoder with the same
// settings alone, fed the same frames already converted to its pixel format and held in memory.
// The two sides run interleaved, round by round; each side's figure is the median of the
// pairwise ratios of wall-clock times. Frames a second are printed for both.
//
// The frames: a white trace growing on black, 1,000 new 2 x 2 squares a frame along a fixed
// list of points (a ball crossing the table), as the replay in trace mode draws it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/PairedRatio.h"
#include "bench/ProcessClock.h"
#include "export/FrameConversion.h"
#include "export/GifPalette.h"
#include "export/VideoEncoder.h"
#include "export/VideoWriter.h"

namespace {

constexpr int Width = 784;
constexpr int Height = 564;
constexpr int FrameCount = 1001;
constexpr int SquaresPerFrame = 1000;
constexpr int Rounds = 5;
constexpr double TargetRatio = 1.25;
constexpr double TargetFramesPerSecond = 333;

struct TPoint {
  int X, Y;
};

// A ball crossing the table with an irrational slope, folded at the walls.
std::vector<TPoint> TracePoints() {
  std::vector<TPoint> points;
  double x = 100.5, y = 37.25, vx = 0.61803, vy = 0.41421;
  for (int i = 0; i < FrameCount * SquaresPerFrame; ++i) {
    x += vx;
    y += vy;
    if (x < 0 || x > Width - 2) vx = -vx, x += 2 * vx;
    if (y < 0 || y > Height - 2) vy = -vy, y += 2 * vy;
    points.push_back({static_cast<int>(x), static_cast<int>(y)});
  }
  return points;
}

void DrawFrame(QImage& picture, const std::vector<TPoint>& points, int frame) {
  for (int i = frame * SquaresPerFrame; i < (frame + 1) * SquaresPerFrame; ++i) {
    const TPoint& p = points[static_cast<std::size_t>(i)];
    for (int dy = 0; dy < 2; ++dy) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(p.Y + dy));
      row[p.X] = row[p.X + 1] = 0xFFFFFFFFu;
    }
  }
}

QImage BlackPicture() {
  QImage picture(Width, Height, QImage::Format_RGB32);
  picture.fill(0xFF000000u);
  return picture;
}

// Ours: the frames drawn one by one and handed to the writer; returns the file's size.
std::size_t WriteWithOurs(TVideoFormat format, const std::vector<TPoint>& points) {
  QImage picture = BlackPicture();
  TVideoWriter writer;
  QString error;
  bool ok = writer.Open(format, Width, Height, &error);
  for (int frame = 0; ok && frame < FrameCount; ++frame) {
    DrawFrame(picture, points, frame);
    ok = writer.AddFrame(picture, &error);
  }
  if (ok) ok = writer.Finish(&error);
  if (!ok) std::printf("writer failed: %s\n", qPrintable(error));
  return writer.Bytes().size();
}

struct TFrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;

// The baseline's input: every frame already in the encoder's pixel format.
std::vector<TFramePtr> ConvertedFrames(TVideoFormat format, const std::vector<TPoint>& points) {
  std::vector<TFramePtr> frames;
  QImage picture = BlackPicture();
  TGifPalette palette;
  for (int k = 0; k < FrameCount; ++k) {
    DrawFrame(picture, points, k);
    TFramePtr frame(av_frame_alloc());
    frame->format = EncoderPixelFormat(format);
    frame->width = Width;
    frame->height = Height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) std::abort();
    if (format == TVideoFormat::Gif) {
      ConvertToPalette(picture, palette, frame->data[0], frame->linesize[0]);
      std::memcpy(frame->data[1], palette.Colours().data(), 1024);
    } else {
      ConvertToYuv420(picture, {frame->data[0], frame->data[1], frame->data[2], frame->linesize[0],
                                frame->linesize[1], frame->linesize[2], Width, Height});
    }
    frame->pts = k;
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The encoder alone, packets dropped; returns the bytes it made.
std::size_t EncodeAlone(TVideoFormat format, const std::vector<TFramePtr>& frames) {
  int error = 0;
  TCodecContextPtr codec =
      OpenVideoEncoder(format, {Width, Height}, format != TVideoFormat::Gif, &error);
  if (!codec) std::abort();
  AVPacket* packet = av_packet_alloc();
  std::size_t bytes = 0;
  auto drain = [&] {
    while (avcodec_receive_packet(codec.get(), packet) >= 0) {
      bytes += static_cast<std::size_t>(packet->size);
      av_packet_unref(packet);
    }
  };
  for (const TFramePtr& frame : frames) {
    if (avcodec_send_frame(codec.get(), frame.get()) < 0) std::abort();
    drain();
  }
  avcodec_send_frame(codec.get(), nullptr);
  drain();
  av_packet_free(&packet);
  return bytes;
}

struct TTimes {
  std::vector<double> Wall, Cpu;
};

template <typename F>
void TimeOnce(TTimes& times, F&& run) {
  const double wall = WallSeconds();
  const double cpu = CpuSeconds();
  benchmark::DoNotOptimize(run());
  times.Cpu.push_back(CpuSeconds() - cpu);
  times.Wall.push_back(WallSeconds() - wall);
}

bool Compare(TVideoFormat format, const char* name, const std::vector<TPoint>& points) {
  const std::vector<TFramePtr> frames = ConvertedFrames(format, points);
  std::printf("%s: ours %zu bytes, encoder alone %zu bytes of packets\n", name,
              WriteWithOurs(format, points), EncodeAlone(format, frames));  // warm up
  TTimes ours, alone;
  for (int round = 0; round < Rounds; ++round) {
    // Alternate which side goes first.
    if (round % 2 == 0) {
      TimeOnce(ours, [&] { return WriteWithOurs(format, points); });
      TimeOnce(alone, [&] { return EncodeAlone(format, frames); });
    } else {
      TimeOnce(alone, [&] { return EncodeAlone(format, frames); });
      TimeOnce(ours, [&] { return WriteWithOurs(format, points); });
    }
  }
  const double oursFps = FrameCount / Median(ours.Wall);
  const double aloneFps = FrameCount / Median(alone.Wall);
  std::printf(
      "%s, %d frames of %d x %d: ours %.0f frames/s (median %.3f s, CPU %.3f s), encoder "
      "alone %.0f frames/s (median %.3f s, CPU %.3f s)\n",
      name, FrameCount, Width, Height, oursFps, Median(ours.Wall), Median(ours.Cpu), aloneFps,
      Median(alone.Wall), Median(alone.Cpu));
  std::printf("%s: ours %.0f frames/s, target >= %.0f: %s\n", name, oursFps, TargetFramesPerSecond,
              oursFps >= TargetFramesPerSecond ? "met" : "NOT met");
  const std::string what = std::string(name) + " ours / encoder alone (wall)";
  const bool met = ReportRatio(what.c_str(), ours.Wall, alone.Wall, TargetRatio);
  std::printf("%s ours / encoder alone (CPU): median pairwise ratio %.3f (no target)\n", name,
              MedianPairwiseRatio(ours.Cpu, alone.Cpu));
  return met && oursFps >= TargetFramesPerSecond;
}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_QUIET);
  const bool all = argc < 2;
  const std::vector<TPoint> points = TracePoints();
  bool met = true;
  if (all || std::strcmp(argv[1], "mp4") == 0)
    met = Compare(TVideoFormat::Mp4, "MP4", points) && met;
  if (all || std::strcmp(argv[1], "gif") == 0)
    met = Compare(TVideoFormat::Gif, "GIF", points) && met;
  // WebM on request only: its figures, with the same targets, for information.
  if (!all && std::strcmp(argv[1], "webm") == 0)
    met = Compare(TVideoFormat::WebM, "WebM", points) && met;
  return met ? 0 : 1;
}
