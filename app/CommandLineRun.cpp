#include "app/CommandLineRun.h"

#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <stop_token>

#include "app/CaromelApplication.h"
#include "app/CommandLine.h"
#include "app/ExportFiles.h"
#include "app/PlotFile.h"
#include "app/RunVideo.h"
#include "app/TerminationSignals.h"
#include "app/ViewOptions.h"
#include "common/TVector2.h"
#include "common/TessaryCommon.h"
#include "sim/Replay.h"

namespace {

bool Report(const QString& problem) {
  if (problem.isEmpty()) return true;
  std::fprintf(stderr, "caromel: %s\n", problem.toLocal8Bit().constData());
  return false;
}

// A progress line on a terminal, renewed a few times a second; nothing elsewhere.
class TTerminalProgress {
 public:
  TTerminalProgress() : FShown(isatty(STDERR_FILENO) != 0) {}
  ~TTerminalProgress() {
    if (FShown && FLines > 0) std::fputs("\n", stderr);
  }
  void FrameDone(std::int64_t done, std::int64_t total) {
    if (!FShown) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total && now - FLast < std::chrono::milliseconds(250)) return;
    FLast = now;
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0.0;
    std::fprintf(stderr, "\rframes %lld of %lld (%3lld%%)  %.0f frames/s  %.0f s left   ",
                 static_cast<long long>(done), static_cast<long long>(total),
                 static_cast<long long>(done * 100 / std::max<std::int64_t>(total, 1)), rate, left);
    std::fflush(stderr);
    ++FLines;
  }

 private:
  bool FShown;
  int FLines = 0;
  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point FLast{};
};

}  // namespace

int WriteRunOutputs(const TCommandLine& options, const char* programPath) {
  // The offscreen platform draws text and pictures with no display at all.
  int argc = 3;
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  char* argv[] = {const_cast<char*>(programPath), platformOption, platform, nullptr};
  ShowOnlyQtErrors();
  QGuiApplication app(argc, argv);
  // SIGTERM, SIGINT and SIGHUP end the run as they end the window: 128 + the signal's number,
  // one line, no file left half written.
  TTerminationSignals::Install(app);
  const auto interrupted = [](bool reported) {
    if (!reported) Report(QStringLiteral("interrupted"));
    return TTerminationSignals::ExitStatus();
  };
  const auto failed = [&] { return TTerminationSignals::Received() ? interrupted(true) : 1; };

  // The run file's run, or the run the window's first "New Simulation" would make: the right
  // side of a pair. The left side of a pair is a second run, made from the first's start and
  // velocity unless the options choose its own.
  TReplay right;
  TReplay left;
  const auto start = [&](TReplay& replay, TPathModel model) {
    replay.SetSpeed(options.Speed.value_or(static_cast<std::int32_t>(DefaultSpeed)));
    replay.SetRunLength(options.Steps);
    replay.SetModel(model);
  };
  try {
    start(right, options.CompareModels ? TPathModel::Exact : options.Model);
    if (const std::optional<TRunRecord>& opened = options.OpenedRun) {
      // From its start and velocity exactly; a drawn run keeps its seed for the readout.
      right.NewRun(TRunStart{opened->Start, opened->Velocity}, opened->Seed);
    } else {
      right.NewRun(
          UniformRandomState(), [] { return UniformRandom(); }, options.FirstRun);
    }
    if (options.CompareModels) {
      // The same run, named as the first is: by its seed when drawn.
      start(left, TPathModel::Stepped);
      left.NewRun(TRunStart{right.StartPoint(), right.StartVelocity()},
                  right.Chosen() ? std::nullopt : std::optional(right.Seed()));
    } else if (const std::optional<TRunRecord>& opened = options.OpenedRun;
               options.Compares() && opened && opened->Compare.With == TCompareWith::Run) {
      // A run file's left run: its own length, model and seed.
      const TCompareRecord& beside = opened->Compare;
      start(left, beside.Model);
      left.SetRunLength(beside.Steps);
      left.NewRun(TRunStart{beside.Start, beside.Velocity}, beside.Seed);
    } else if (options.Compares()) {
      TRunRecord first;
      first.Start = right.StartPoint();
      first.Velocity = right.StartVelocity();
      first.Steps = options.Steps;
      first.Model = options.Model;
      const TCompareRecord beside = CommandLinePair(options, first);
      start(left, beside.Model);
      left.SetRunLength(beside.Steps);
      left.NewRun(TRunStart{beside.Start, beside.Velocity}, beside.Seed);
    }
  } catch (const std::bad_alloc&) {
    Report(QStringLiteral("not enough memory for a run of %1 steps").arg(options.Steps));
    return 1;
  }
  if (TTerminationSignals::Received()) return interrupted(false);
  const bool pair = options.Compares();

  // A pair's path and coverage tables: one file a side, each the file of that side's run alone.
  const auto writeTables = [&](const QString& file, const auto& write) {
    if (file.isEmpty()) return true;
    if (!pair) return Report(write(right.Path(), file));
    return Report(write(left.Path(), CompareSideFile(file, TCompareSide::Left))) &&
           Report(write(right.Path(), CompareSideFile(file, TCompareSide::Right)));
  };
  if (!writeTables(options.Csv, [](std::span<const TVector2> path, const QString& file) {
        return WritePathCsvFile(path, file);
      })) {
    return failed();
  }
  if (!writeTables(options.Coverage, [](std::span<const TVector2> path, const QString& file) {
        return WriteCoverageCsvFile(path, file);
      })) {
    return failed();
  }
  // Both models of the first run: the pair's too with --compare models, the only pair it goes
  // with.
  if (!options.CoveragePlot.isEmpty() &&
      !Report(WriteCoveragePlotFile(right, options.CoveragePlot))) {
    return failed();
  }

  const TViewOptions& view = options.View;
  // 1 unless QT_SCALE_FACTOR asks for a denser screen's pictures.
  const double ratio = app.devicePixelRatio();
  if (!options.Video.isEmpty()) {
    TTerminalProgress progress;
    std::stop_source stop;
    const auto told = [&progress, &stop](std::int64_t done, std::int64_t total) {
      progress.FrameDone(done, total);
      if (TTerminationSignals::Received()) stop.request_stop();
    };
    const TVideoResult video = pair ? WritePairVideo(left, right, view, options.Size, ratio,
                                                     options.Video, told, stop.get_token())
                                    : WriteRunVideo(right, view, options.Size, ratio, options.Video,
                                                    told, stop.get_token());
    if (video.Cancelled) return interrupted(false);
    if (!Report(video.Problem)) return failed();
  }
  if (!options.Picture.isEmpty()) {
    // The end of the run, the readout as the window shows it then.
    for (TReplay* replay : {&left, &right}) {
      if (replay->State() == TReplayState::NoRun) continue;
      const std::uint32_t speed = replay->Speed();
      replay->SetSpeed(MaxSpeed);
      while (!replay->Tick() && replay->Ticking()) {
      }
      replay->SetSpeed(static_cast<std::int32_t>(speed));
    }
    if (TTerminationSignals::Received()) return interrupted(false);
    const QImage picture = pair ? PairPicture(left, right, view, options.Size, ratio)
                                : RunPicture(right, view, options.Size, ratio);
    const QString problem = WritePngFile(picture, options.Picture);
    if (!Report(problem)) return failed();
  }
  return 0;
}
