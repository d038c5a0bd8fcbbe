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
#include "bench/export/EncoderAlone.h"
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

// The baseline's input: every frame already in the encoder's pixel format.
std::vector<TFramePtr> ConvertedFrames(TVideoFormat format, const std::vector<TPoint>& points) {
  std::vector<TFramePtr> frames;
  QImage picture = BlackPicture();
  TGifPalette palette;
  for (int k = 0; k < FrameCount; ++k) {
    DrawFrame(picture, points, k);
    frames.push_back(ConvertedFrame(format, picture, palette, k));
  }
  return frames;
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
