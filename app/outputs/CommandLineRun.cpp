#include "app/outputs/CommandLineRun.h"

#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <utility>

#include "app/outputs/CaptionStrip.h"
#include "app/outputs/ExportFiles.h"
#include "app/outputs/FileNames.h"
#include "app/outputs/OffscreenApplication.h"
#include "app/outputs/PlotFile.h"
#include "app/outputs/RunVideo.h"
#include "app/outputs/SafeFileWrite.h"
#include "app/startup/CaromelApplication.h"
#include "app/startup/CommandLine.h"
#include "app/startup/TerminationSignals.h"
#include "app/startup/ValueLimits.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/Side.h"
#include "app/workspace/ViewOptions.h"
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

std::function<void(std::string_view, std::int64_t)> GStopCheckHook;

// Whether the command is to stop: looked at between blocks of every long step, so that a
// termination signal ends it within one block's work.
bool StopAsked(std::string_view step, std::int64_t done) {
  if (GStopCheckHook) GStopCheckHook(step, done);
  return TTerminationSignals::Received() != 0;
}

// Makes the rest of replay's path (made on request) a block at a time. Returns false when a
// stop was asked for first.
bool MakeWholePath(TReplay& replay, std::string_view step) {
  replay.Follow();
  while (replay.Making()) {
    if (StopAsked(step, replay.MadeCount())) return false;
    replay.MakeMore(KStopCheckBlock);
  }
  return !StopAsked(step, replay.MadeCount());
}

// Every file the command names, a pair's side files in their place.
QStringList OutputFiles(const TCommandLine& options) {
  QStringList files;
  for (const QString* table : {&options.Csv, &options.Coverage}) {
    if (table->isEmpty()) continue;
    if (options.Compares()) {
      files << CompareSideFile(*table, TCompareSide::Left)
            << CompareSideFile(*table, TCompareSide::Right);
    } else {
      files << *table;
    }
  }
  for (const QString* file : {&options.CoveragePlot, &options.Video, &options.Picture}) {
    if (!file->isEmpty()) files << *file;
  }
  return files;
}

// The record of the right run made, with the pair the options ask for beside it: the other
// model; a run file's own left run; or a run of the first's length and model from the start and
// velocity given (the first's where not).
TRunRecord PairRecord(const TCommandLine& options, const TReplay& right) {
  TRunRecord run;
  run.Start = right.StartPoint();
  run.Velocity = right.StartVelocity();
  run.Steps = static_cast<std::int32_t>(right.Path().size());
  run.Model = right.Model();
  run.Speed = static_cast<std::int32_t>(right.Speed());
  // The same run is named as the first is: by its seed when drawn.
  if (!right.Chosen()) run.Seed = right.Seed();
  const std::optional<TRunRecord>& opened = options.OpenedRun;
  if (options.CompareModels) {
    run.Compare.With = TCompareWith::OtherModel;
  } else if (opened && opened->Compare.With == TCompareWith::Run) {
    run.Compare = opened->Compare;
  } else {
    run.Compare = CommandLinePair(options, run);
  }
  return run;
}

// What the caption's strip shows under the outputs' pictures.
CaptionStrip::TKind CaptionKind(const TCommandLine& options) {
  if (options.CompareModels) return CaptionStrip::TKind::Models;
  return options.Compares() ? CaptionStrip::TKind::Runs : CaptionStrip::TKind::Run;
}

// Where the caption's strip goes (none without --caption: the client as given and no strip), or
// why it cannot: a frame too low to hold the strip above a window of the least height, or a
// video whose frames the strip makes too large to encode.
struct TCaptionPlace {
  CaptionStrip::TPlace Place;
  QString Problem;
};
TCaptionPlace CaptionPlace(const TCommandLine& options) {
  if (!options.Caption) return {{options.Size, 0}, {}};
  const CaptionStrip::TKind kind = CaptionKind(options);
  if (!options.Framed) {
    const CaptionStrip::TPlace place = CaptionStrip::Under(options.Size, kind);
    return {place, VideoFramesProblem(
                       options, SceneLayout::PictureSize(options.Size) + QSize(0, place.Height))};
  }
  const QSize frame = SceneLayout::PictureSize(options.Size);
  const CaptionStrip::TPlace place = CaptionStrip::InFrame(frame, kind);
  const int least = static_cast<int>(ValueLimits::Height.Lowest);
  if (place.Client.height() >= least) return {place, {}};
  const int leastHeight = CaptionStrip::LeastFrameHeight(frame.width(), least, kind);
  return {place, QStringLiteral("bad frame '%1x%2' with --caption: its strip takes %3 rows, so the "
                                "frame must be at least %1x%4 to hold the table")
                     .arg(QString::number(frame.width()), QString::number(frame.height()),
                          QString::number(place.Height), QString::number(leastHeight))};
}

}  // namespace

void SetStopCheckHookForTesting(std::function<void(std::string_view step, std::int64_t done)> hook) {
  GStopCheckHook = std::move(hook);
}

int WriteRunOutputs(const TCommandLine& options, const char* programPath) {
  TOffscreenApplication offscreen(programPath);
  QGuiApplication& app = offscreen.App();
  const auto interrupted = [](bool reported) {
    if (!reported) Report(QStringLiteral("interrupted"));
    return TTerminationSignals::ExitStatus();
  };
  const auto failed = [&] { return TTerminationSignals::Received() ? interrupted(true) : 1; };

  // A caption that does not fit is a bad command line, known before any work.
  const TCaptionPlace caption = CaptionPlace(options);
  if (!caption.Problem.isEmpty()) {
    const QString program = DecodeFileName(QByteArray(programPath));
    std::fputs(UsageLine(program, caption.Problem).toLocal8Bit().constData(), stderr);
    return KUsageExitCode;
  }
  const QSize client = caption.Place.Client;

  // A path that cannot be written to is known before any work.
  for (const QString& file : OutputFiles(options)) {
    if (!Report(OutputPathProblem(file))) return 1;
  }
  // Every file is kept aside until all are written, then all put in place together.
  TOutputBatch outputs;

  // The run file's run, or the run the window's first "New Simulation" would make: the right
  // side of a pair. The left side is made from the pair's record as the window makes it.
  TReplay right;
  TReplay left;
  const auto start = [&](TReplay& replay, TPathModel model) {
    replay.SetSpeed(options.Speed.value_or(static_cast<std::int32_t>(DefaultSpeed)));
    replay.SetRunLength(options.Steps);
    replay.SetModel(model);
    // Made a block at a time below, so that a stop request is heard while it is made.
    replay.SetPathMaking(TPathMaking::OnRequest, KStopCheckBlock);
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
    if (!MakeWholePath(right, "run")) return interrupted(false);
    if (options.Compares()) {
      left.SetPathMaking(TPathMaking::OnRequest, KStopCheckBlock);
      StartSide(left, SideRuns(PairRecord(options, right)).front());
      if (!MakeWholePath(left, "pair")) return interrupted(false);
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
  if (!writeTables(options.Csv, [](const TPointSource& path, const QString& file) {
        return WritePathCsvFile(path, file);
      })) {
    return failed();
  }
  if (!writeTables(options.Coverage, [](const TPointSource& path, const QString& file) {
        std::int64_t counted = 0;
        return WriteCoverageCsvFile(path, file, [&counted] {
          return StopAsked("coverage", counted++ * KCoverageStopBlock);
        });
      })) {
    return failed();
  }
  // Both models of the first run: the pair's too with --compare models, the only pair it goes
  // with.
  if (!options.CoveragePlot.isEmpty() &&
      !Report(WriteCoveragePlotFile(right, options.CoveragePlot, options.View.Light))) {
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
    TFrameCaption frameCaption;
    if (options.Caption) {
      frameCaption = {CaptionStrip::Lines(CaptionKind(options), right, &left), caption.Place.Height,
                      CaptionKind(options)};
    }
    const TFrameCaption* strip = options.Caption ? &frameCaption : nullptr;
    const TVideoResult video =
        pair ? WritePairVideo(left, right, view, client, ratio, options.Video, told,
                              stop.get_token(), strip, options.WindowFrame)
             : WriteRunVideo(right, view, client, ratio, options.Video, told, stop.get_token(),
                             strip, options.WindowFrame);
    if (video.Cancelled) return interrupted(false);
    if (!Report(video.Problem)) return failed();
  }
  if (!options.Picture.isEmpty()) {
    // The end of the run, the readout as the window shows it then.
    for (TReplay* replay : {&left, &right}) {
      if (replay->State() == TReplayState::NoRun) continue;
      const std::uint32_t speed = replay->Speed();
      replay->SetSpeed(MaxSpeed);
      std::int64_t ticks = 0;
      while (!replay->Tick() && replay->Ticking()) {
        if (StopAsked("picture", ++ticks)) return interrupted(false);
      }
      replay->SetSpeed(static_cast<std::int32_t>(speed));
    }
    if (TTerminationSignals::Received()) return interrupted(false);
    // Drawing 10^8 points takes a while: a stop is heard once a block of them.
    std::int64_t drawn = 0;
    const auto stopDrawing = [&drawn] { return StopAsked("drawing", ++drawn); };
    QImage picture =
        pair ? PairPicture(left, right, view, client, ratio, stopDrawing, options.WindowFrame)
             : RunPicture(right, view, client, ratio, stopDrawing, options.WindowFrame);
    if (TTerminationSignals::Received()) return interrupted(false);
    if (options.Caption) {
      const CaptionStrip::TKind kind = CaptionKind(options);
      picture = CaptionStrip::Below(
          picture, CaptionStrip::Draw(CaptionStrip::Lines(kind, right, &left), caption.Place, kind,
                                      view.Light, picture.width(), ratio));
    }
    const QString problem = WritePngFile(picture, options.Picture);
    if (!Report(problem)) return failed();
  }
  if (StopAsked("commit", 0)) return interrupted(false);
  if (!Report(outputs.Commit())) return failed();
  return 0;
}
