// The coverage map's speed, measured against the straightforward way in the same run, the two
// sides interleaved A, B, A, B:
//  1. one thread: a map's cell (both models, counted while the points are made, no path stored)
//     against one single run of each model as the program makes it for --coverage (the path
//     stored whole, then its cells counted), CPU time of the thread; target: the cell at least
//     0.9 times as fast, that is a ratio of times at most 1/0.9;
//  2. the pool: the same small map on every core against one thread, wall time; target: a
//     speed-up of at least 0.75 times the cores;
//  3. a 64x64 map at 10^6 steps from 0.1,0.2 on every core: its wall time (no target; the
//     README quotes it). Skipped with --quick.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/PairedRatio.h"
#include "common/ThreadPool.h"
#include "sim/Coverage.h"
#include "sim/CoverageMap.h"
#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"

namespace {

constexpr double KTargetCellSpeed = 0.9;
constexpr double KTargetSpeedUp = 0.75;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A single run as --coverage makes it: the whole path stored, then its cells counted.
std::int32_t SingleRun(TPathModel model, TVector2 start, TVector2 velocity,
                       std::vector<TVector2>& path) {
  path[0] = start;
  if (model == TPathModel::Exact) {
    ExactPathFrom(path, velocity);
  } else {
    IntegrateFrom(path, velocity);
  }
  TCoverage coverage;
  coverage.Reset(path.data(), static_cast<std::int32_t>(path.size()));
  return coverage.CellsVisited(static_cast<std::int32_t>(path.size()) - 1);
}

bool CellSpeed() {
  TCoverageMapGrid grid;
  grid.Start = {0.1, 0.2};
  grid.Steps = PathLength;
  grid.Angles = 8;
  grid.Lengths = 4;
  std::vector<TVector2> path(static_cast<std::size_t>(grid.Steps));
  std::vector<double> cell;
  std::vector<double> single;
  for (int round = 0; round < 2; ++round) {
    for (std::int64_t c = 0; c < grid.CellCount(); ++c) {
      const TVector2 velocity = grid.VelocityOf(c);
      // Alternate which side goes first, so that drift falls on both alike.
      for (int k = 0; k < 2; ++k) {
        const bool ours = (k == 0) == (c % 2 == 0);
        const double begin = ThreadCpuSeconds();
        TMapCounts counts;
        if (ours) {
          counts = CellCounts(grid, c);
        } else {
          counts.Stepped = SingleRun(TPathModel::Stepped, grid.Start, velocity, path);
          counts.Exact = SingleRun(TPathModel::Exact, grid.Start, velocity, path);
        }
        benchmark::DoNotOptimize(counts);
        (ours ? cell : single).push_back(ThreadCpuSeconds() - begin);
      }
    }
  }
  std::printf(
      "One thread, %d steps a run, %zu cells: a cell (both models) %.1f ms, two single "
      "runs %.1f ms (medians)\n",
      grid.Steps, cell.size(), Median(cell) * 1e3, Median(single) * 1e3);
  std::printf("  cells per second: %.2f, against %.2f single runs' pairs per second\n",
              1 / Median(cell), 1 / Median(single));
  return ReportRatio("a cell / single runs (CPU time; target: speed >= 0.9x)", cell, single,
                     1 / KTargetCellSpeed);
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The cores the process was given while the last map ran: its CPU time over the wall time.
double GCoresGiven = 0;

double MapWall(const TCoverageMapGrid& grid, TThreadPool& pool) {
  const std::vector<std::int64_t> cells = ShardCells(grid, {});
  const double cpu = ProcessCpuSeconds();
  const double begin = WallSeconds();
  benchmark::DoNotOptimize(ComputeCoverageMap(grid, cells, pool));
  const double wall = WallSeconds() - begin;
  GCoresGiven = (ProcessCpuSeconds() - cpu) / wall;
  return wall;
}

bool PoolSpeedUp() {
  TCoverageMapGrid grid;
  grid.Start = {0.1, 0.2};
  grid.Steps = 200'000;
  grid.Angles = 16;
  grid.Lengths = 8;
  TThreadPool all;
  TThreadPool one(1);
  std::vector<double> many;
  std::vector<double> single;
  std::vector<double> coresGiven;  // while the pool ran
  for (int pair = 0; pair < 6; ++pair) {
    if (pair % 2 == 0) {
      many.push_back(MapWall(grid, all));
      coresGiven.push_back(GCoresGiven);
      single.push_back(MapWall(grid, one));
    } else {
      single.push_back(MapWall(grid, one));
      many.push_back(MapWall(grid, all));
      coresGiven.push_back(GCoresGiven);
    }
  }
  const double speedUp = 1 / MedianPairwiseRatio(many, single);
  const double target = KTargetSpeedUp * all.Threads();
  std::printf("The pool: %lld cells of %d steps on %d threads %.2f s, on one %.2f s (medians)\n",
              static_cast<long long>(grid.CellCount()), grid.Steps, all.Threads(), Median(many),
              Median(single));
  // A machine shared with other work gives the pool fewer cores than it has: the speed-up
  // cannot exceed what it was given.
  std::printf("  cores the machine gave the pool (its CPU time over wall time, median): %.2f\n",
              Median(coresGiven));
  const bool met = speedUp >= target;
  std::printf(
      "pool speed-up on %d cores: median pairwise %.2f over %zu pairs, target >= %.2f: %s\n",
      all.Threads(), speedUp, many.size(), target, met ? "met" : "NOT met");
  return met;
}

void WholeMap() {
  TCoverageMapGrid grid;
  grid.Start = {0.1, 0.2};
  grid.Steps = PathLength;
  TThreadPool pool;
  const double seconds = MapWall(grid, pool);
  std::printf("A 64x64 map at %d steps from 0.1,0.2 on %d threads: %.1f s\n", grid.Steps,
              pool.Threads(), seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const bool cells = CellSpeed();
  const bool pool = PoolSpeedUp();
  if (!quick) WholeMap();
  return cells && pool ? 0 : 1;
}
