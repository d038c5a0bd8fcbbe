// The whole export as a user runs it: `caromel --seed 0x2026 --speed 1000 --video FILE`, a
// 1,001-frame replay at 784 x 564 computed, drawn, converted, encoded, muxed and written by the
// real program, against the same encoder with the same settings alone, fed the same 1,001
// frames already converted to its pixel format and held in memory. Target: ours <= 1.25 x the
// encoder alone, so that running the replay, drawing and muxing add at most a quarter; and at
// least 333 frames a second, ten times faster than the video plays.
//
// The frames for the baseline are the program's own: its GIF of the same run decodes to its
// pictures exactly. The two sides run interleaved, round by round; the figure is the median of
// the pairwise ratios of wall-clock times (the program's start-up included). CPU times are
// printed too: the program's from getrusage of its process, the encoder's from this one's.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "bench/ProcessClock.h"
#include "bench/export/EncoderAlone.h"
#include "tests/export/VideoDecoder.h"

extern char** environ;

namespace {

constexpr int Rounds = 5;
constexpr double TargetRatio = 1.25;
constexpr double TargetFramesPerSecond = 333;

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the program to write file; aborts the benchmark if it fails.
void Export(const QString& file) {
  std::vector<std::string> args = {CAROMEL_EXE, "--seed",  "0x2026",
                                   "--speed",   "1000",    "--video",
                                   file.toStdString()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, CAROMEL_EXE, nullptr, nullptr, argv.data(), environ) != 0) std::abort();
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("the export failed\n");
    std::exit(1);
  }
}

std::vector<std::uint8_t> ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  const QByteArray data = file.readAll();
  return {data.begin(), data.end()};
}

bool Compare(TVideoFormat format, const char* name, const std::vector<QImage>& pictures,
             const QTemporaryDir& dir) {
  std::vector<TFramePtr> frames;
  TGifPalette palette;
  for (std::size_t k = 0; k < pictures.size(); ++k)
    frames.push_back(ConvertedFrame(format, pictures[k], palette, static_cast<std::int64_t>(k)));
  const QString file = dir.filePath(QStringLiteral("replay.") + QString::fromLatin1(name).toLower());
  Export(file);  // warm up both
  EncodeAlone(format, frames);

  std::vector<double> oursWall, oursCpu, aloneWall, aloneCpu;
  const auto ours = [&] {
    const double wall = WallSeconds(), cpu = ChildrenCpuSeconds();
    Export(file);
    oursCpu.push_back(ChildrenCpuSeconds() - cpu);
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
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  // The program's own pictures of the run: its GIF keeps them exactly.
  const QString gif = dir.filePath(QStringLiteral("pictures.gif"));
  Export(gif);
  const TDecodedVideo decoded = DecodeVideo(ReadAll(gif));
  if (!decoded.Error.isEmpty() || decoded.Frames.empty()) return 1;
  std::vector<QImage> pictures;
  for (const QImage& frame : decoded.Frames)
    pictures.push_back(frame.convertToFormat(QImage::Format_RGB32));

  const bool all = argc < 2;
  bool met = true;
  if (all || std::strcmp(argv[1], "mp4") == 0)
    met = Compare(TVideoFormat::Mp4, "MP4", pictures, dir) && met;
  if (all || std::strcmp(argv[1], "gif") == 0)
    met = Compare(TVideoFormat::Gif, "GIF", pictures, dir) && met;
  return met ? 0 : 1;
}
