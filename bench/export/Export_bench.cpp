// The whole export, as `caromel --seed 0x2026 --speed 1000 --video FILE` runs it once the run is
// computed: a 1,001-frame replay at 784 x 564 ticked, drawn (table picture and readout),
// converted, encoded, muxed and written to a file by the program's own WriteRunVideo, against
// the same encoder with the same settings alone, fed the same 1,001 frames already converted to
// its pixel format and held in memory. Target: ours <= 1.25 x the encoder alone, so that the
// replay, drawing, muxing and writing add at most a quarter; and at least 333 frames a second,
// ten times faster than the video plays. The process's start-up and the path's integration are
// left out: they do not depend on the video (the command line's whole run is timed in the
// note).
//
// The baseline's frames are the program's own: its GIF of the same run decodes to its pictures
// exactly. The two sides run interleaved, round by round; the figure is the median of the
// pairwise ratios of wall-clock times; CPU times are printed too.

#include <benchmark/benchmark.h>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "bench/ProcessClock.h"
#include "bench/export/EncoderAlone.h"
#include "app/outputs/RunVideo.h"
#include "common/TessaryCommon.h"
#include "sim/Replay.h"
#include "app/workspace/ViewOptions.h"
#include "tests/export/VideoDecoder.h"

namespace {

constexpr int Rounds = 5;
constexpr double TargetRatio = 1.25;
constexpr double TargetFramesPerSecond = 333;
constexpr QSize Client{784, 564};

// Writes the run's video from its start; aborts the benchmark if it fails.
void Export(const TReplay& run, const QString& file) {
  TReplay replay = run.FromStart();
  const TVideoResult result = WriteRunVideo(replay, TViewOptions{}, Client, 1.0, file, {});
  if (!result.Problem.isEmpty()) {
    std::printf("the export failed: %s\n", qPrintable(result.Problem));
    std::exit(1);
  }
}

std::vector<std::uint8_t> ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  const QByteArray data = file.readAll();
  return {data.begin(), data.end()};
}

bool Compare(TVideoFormat format, const char* name, const TReplay& run,
             const std::vector<QImage>& pictures, const QTemporaryDir& dir) {
  std::vector<TFramePtr> frames;
  TGifPalette palette;
  for (std::size_t k = 0; k < pictures.size(); ++k)
    frames.push_back(ConvertedFrame(format, pictures[k], palette, static_cast<std::int64_t>(k)));
  const QString file = dir.filePath(QStringLiteral("replay.") + QString::fromLatin1(name).toLower());
  Export(run, file);  // warm up both
  EncodeAlone(format, frames);

  std::vector<double> oursWall, oursCpu, aloneWall, aloneCpu;
  const auto ours = [&] {
    const double wall = WallSeconds(), cpu = CpuSeconds();
    Export(run, file);
    oursCpu.push_back(CpuSeconds() - cpu);
    oursWall.push_back(WallSeconds() - wall);
  };
  const auto alone = [&] {
    const double wall = WallSeconds(), cpu = CpuSeconds();
    benchmark::DoNotOptimize(EncodeAlone(format, frames));
    aloneCpu.push_back(CpuSeconds() - cpu);
    aloneWall.push_back(WallSeconds() - wall);
  };
  for (int round = 0; round < Rounds; ++round) {
    if (round % 2 == 0) {
      ours();
      alone();
    } else {
      alone();
      ours();
    }
  }
  const double count = static_cast<double>(pictures.size());
  const double fps = count / Median(oursWall);
  std::printf(
      "%s export, %zu frames of %d x %d: ours %.0f frames/s (median %.3f s, CPU %.3f s), "
      "encoder alone %.0f frames/s (median %.3f s, CPU %.3f s)\n",
      name, pictures.size(), pictures.front().width(), pictures.front().height(), fps,
      Median(oursWall), Median(oursCpu), count / Median(aloneWall), Median(aloneWall),
      Median(aloneCpu));
  std::printf("%s export: ours %.0f frames/s, target >= %.0f: %s\n", name, fps,
              TargetFramesPerSecond, fps >= TargetFramesPerSecond ? "met" : "NOT met");
  const std::string what = std::string(name) + " export / encoder alone (wall)";
  const bool met = ReportRatio(what.c_str(), oursWall, aloneWall, TargetRatio);
  std::printf("%s export / encoder alone (CPU): median pairwise ratio %.3f (no target)\n", name,
              MedianPairwiseRatio(oursCpu, aloneCpu));
  return met && fps >= TargetFramesPerSecond;
}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_QUIET);
  // Drawn as the command line draws, with no display.
  int qtArgc = 3;
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  char* qtArgv[] = {argv[0], platformOption, platform, nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;

  // The run `--seed 0x2026 --speed 1000` makes.
  SetUniformRandomState(0x2026);
  TReplay run;
  run.SetSpeed(1000);
  run.NewRun(UniformRandomState(), [] { return UniformRandom(); });

  // The program's own pictures of the run: its GIF keeps them exactly.
  const QString gif = dir.filePath(QStringLiteral("pictures.gif"));
  Export(run, gif);
  const TDecodedVideo decoded = DecodeVideo(ReadAll(gif));
  if (!decoded.Error.isEmpty() || decoded.Frames.empty()) return 1;
  std::vector<QImage> pictures;
  for (const QImage& frame : decoded.Frames)
    pictures.push_back(frame.convertToFormat(QImage::Format_RGB32));

  const bool all = argc < 2;
  bool met = true;
  if (all || std::strcmp(argv[1], "mp4") == 0)
    met = Compare(TVideoFormat::Mp4, "MP4", run, pictures, dir) && met;
  if (all || std::strcmp(argv[1], "gif") == 0)
    met = Compare(TVideoFormat::Gif, "GIF", run, pictures, dir) && met;
  return met ? 0 : 1;
}
