/*
 * Carries out the command line's coverage map, from its options to the exit status. The counts are
 * either computed on a thread pool, for the whole grid or one shard of it, or merged from shard
 * tables; they are then written as a shard table or handed to WriteCoverageMapFile. The output
 * batch is committed last, and an earlier return leaves it uncommitted. Termination signals are
 * looked for after computing, after writing and on failure, so that an interrupted run returns the
 * signal's status.
 */
#include "app/outputs/CoverageMapRun.h"

#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stop_token>
#include <thread>

#include "app/outputs/CoverageMapPicture.h"
#include "app/outputs/FileNames.h"
#include "app/outputs/OffscreenApplication.h"
#include "app/outputs/SafeFileWrite.h"
#include "app/startup/CaromelApplication.h"
#include "app/startup/CommandLine.h"
#include "app/startup/TerminationSignals.h"
#include "common/TessaryCommon.h"
#include "common/ThreadPool.h"
#include "sim/CoverageMap.h"

namespace {

// True means there was no problem, so a caller can report and leave in one condition.
bool Report(const QString& problem) {
  if (problem.isEmpty()) return true;
  std::fprintf(stderr, "caromel: %s\n", problem.toLocal8Bit().constData());
  return false;
}

// The shard tables named on the command line, read whole; a problem names the file.
QString ReadShards(const QStringList& files, std::vector<TShardText>& shards) {
  for (const QString& name : files) {
    QFile file(name);
    // The quoted name serves the messages here and also goes with the text to MergeMapShards as
    // the shard's name.
    const QString shown = QStringLiteral("'%1'").arg(QuotedValue(ShownFileName(name)));
    if (!file.open(QIODevice::ReadOnly)) {
      return QStringLiteral("cannot read shard %1: %2").arg(shown, file.errorString());
    }
    const QByteArray text = file.readAll();
    // readAll returns what it got even when reading fails midway, so the error has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError) {
      return QStringLiteral("cannot read shard %1: %2").arg(shown, file.errorString());
    }
    shards.push_back({shown.toStdString(), text.toStdString()});
  }
  return {};
}

// The map's own start: the one chosen, else the first run's draw.
TVector2 MapStart(const TCommandLine& options) {
  if (options.FirstRun.Start) return *options.FirstRun.Start;
  return DrawRunStart([] { return UniformRandom(); }).Point;
}

// Hears termination signals while the pool works (the pool's threads look only at the stop
// token) and shows the cells done on a terminal.
class TMapWatch {
 public:
  // The thread starts here and uses stop by reference until it is joined, so stop must outlive the
  // watch.
  TMapWatch(std::size_t total, std::stop_source& stop)
      : FThread([this, total, &stop](std::stop_token end) { Watch(end, total, stop); }) {}
  ~TMapWatch() {
    FThread.request_stop();
    FThread.join();
  }
  void CellDone() { ++FDone; }

 private:
  void Watch(const std::stop_token& end, std::size_t total, std::stop_source& stop) {
    const bool shown = isatty(STDERR_FILENO) != 0;
    int ticks = 0;
    while (!end.stop_requested()) {
      if (TTerminationSignals::Received()) stop.request_stop();
      // Every tenth pass of 25 ms, about four times a second; the carriage return writes each
      // count over the last.
      if (shown && ++ticks % 10 == 0) {
        std::fprintf(stderr, "\rcells %zu of %zu   ", FDone.load(), total);
        std::fflush(stderr);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Ends the progress line, and only if one was written: the first appears at the tenth tick.
    if (shown && ticks >= 10) std::fputs("\n", stderr);
  }

  std::atomic<std::size_t> FDone = 0;
  // Declared after FDone, so that the counter exists before the thread reads it.
  std::jthread FThread;
};

}  // namespace

int WriteCoverageMapOutputs(const TCommandLine& options, const char* programPath) {
  const TOffscreenApplication offscreen(programPath);
  const auto interrupted = [] {
    Report(QStringLiteral("interrupted"));
    return TTerminationSignals::ExitStatus();
  };
  // The problem has been reported by then; a signal received meanwhile takes precedence over
  // status 1.
  const auto failed = [] {
    return TTerminationSignals::Received() ? TTerminationSignals::ExitStatus() : 1;
  };

  TCoverageMapGrid grid = options.MapGrid;
  std::vector<TMapCounts> counts;
  if (!options.CoverageMapFrom.isEmpty()) {
    std::vector<TShardText> shards;
    if (const QString problem = ReadShards(options.CoverageMapFrom, shards); !problem.isEmpty()) {
      Report(problem);
      return KUsageExitCode;
    }
    TMergedMap merged = MergeMapShards(shards);
    if (!merged.Problem.empty()) {
      Report(QString::fromStdString(merged.Problem));
      return KUsageExitCode;
    }
    // The merged grid replaces the one from the options whole, its start and steps too, as the
    // block that sets them is skipped.
    grid = merged.Grid;
    counts = std::move(merged.Counts);
  }
  // Checked before the computing, so that a path that cannot be written does not cost a long run.
  if (!Report(OutputPathProblem(options.CoverageMap))) return 1;
  TOutputBatch outputs;

  const TMapShard shard = options.MapShard.value_or(TMapShard{});
  if (options.CoverageMapFrom.isEmpty()) {
    grid.Start = MapStart(options);
    grid.Steps = options.Steps;
    const std::vector<std::int64_t> cells = ShardCells(grid, shard);
    TThreadPool pool(options.Threads);
    std::stop_source stop;
    {
      // The inner block ends the watch, and joins its thread, before stop is looked at.
      TMapWatch watch(cells.size(), stop);
      counts = ComputeCoverageMap(grid, cells, pool, stop.get_token(),
                                  [&watch](std::size_t) { watch.CellDone(); });
    }
    // The second test catches a signal that came after the watch's last look.
    if (stop.stop_requested() || TTerminationSignals::Received()) return interrupted();
  }

  QString problem;
  // A shard is written as a table whatever the file's suffix.
  if (options.MapShard) {
    const std::string text = FormatMapShardCsv(grid, shard, counts);
    problem = WriteFileSafely(options.CoverageMap, [&](QIODevice& device) {
      return device.write(text.data(), static_cast<qint64>(text.size())) ==
             static_cast<qint64>(text.size());
    });
  } else {
    problem = WriteCoverageMapFile({&grid, &counts, options.MapModel, options.View.Light},
                                   options.CoverageMap);
  }
  if (!Report(problem)) return failed();
  if (TTerminationSignals::Received()) return interrupted();
  if (!Report(outputs.Commit())) return failed();
  return 0;
}
