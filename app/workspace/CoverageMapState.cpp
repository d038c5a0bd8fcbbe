/*
 * Computes a coverage map cell by cell and hands finished cells to the thread that shows them.
 * Start and Prepare both go through Reset, which drops the old map and allocates fresh cells;
 * Start then fills them from a background thread with a pool, while after Prepare the caller fills
 * them through ComputeSome. Either way a cell's counts are written before its Finished flag is
 * set, and Counts reads them only after seeing that flag. Cells are numbered direction by
 * direction, with the step lengths of one direction next to each other.
 */
#include "app/workspace/CoverageMapState.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/PercentText.h"
#include "common/ThreadPool.h"
#include "sim/Coverage.h"

TCoverageMapState::~TCoverageMapState() {
  Cancel();
}

void TCoverageMapState::Reset(const TCoverageMapGrid& grid) {
  Cancel();
  FGrid = grid;
  FCells = std::make_shared<TCells>(grid.CellCount());
  FNextToCompute = 0;
}

void TCoverageMapState::Start(const TCoverageMapGrid& grid, int threads) {
  Reset(grid);
  // The thread keeps the cells alive even if this state forgets them first.
  FThread = std::jthread([cells = FCells, grid, threads](std::stop_token stop) {
    TThreadPool pool(threads);
    pool.ForEach(
        grid.CellCount(),
        [&](std::int64_t cell) {
          const TMapCounts counts = CellCounts(grid, cell, stop);
          // A stop request can cut the counting short, so a result that comes after one is dropped
          // and its cell stays unfinished.
          if (stop.stop_requested()) return;
          cells->Counts[static_cast<std::size_t>(cell)] = counts;
          cells->Finished[static_cast<std::size_t>(cell)].store(true, std::memory_order_release);
          cells->Done.fetch_add(1, std::memory_order_release);
        },
        stop);
  });
}

void TCoverageMapState::Prepare(const TCoverageMapGrid& grid) {
  Reset(grid);
}

std::int64_t TCoverageMapState::ComputeSome(std::int64_t count) {
  // While the thread is joinable the pool may be writing these same cells, so nothing is computed
  // here.
  if (!FCells || FThread.joinable()) return 0;
  std::int64_t computed = 0;
  // With 10 cells, FNextToCompute at 8 and a count of 5, cells 8 and 9 are computed and 2 is
  // returned.
  for (; computed < count && FNextToCompute < FGrid.CellCount(); ++computed, ++FNextToCompute) {
    const auto at = static_cast<std::size_t>(FNextToCompute);
    FCells->Counts[at] = CellCounts(FGrid, FNextToCompute);
    FCells->Finished[at].store(true, std::memory_order_release);
    FCells->Done.fetch_add(1, std::memory_order_release);
  }
  return computed;
}

void TCoverageMapState::Cancel() {
  if (FThread.joinable()) {
    FThread.request_stop();
    FThread.join();
  }
  FThread = {};
  FCells.reset();
}

void TCoverageMapState::WaitUntilDone() {
  if (FThread.joinable()) FThread.join();
}

std::int64_t TCoverageMapState::Done() const {
  return FCells ? FCells->Done.load(std::memory_order_acquire) : 0;
}

std::optional<TMapCounts> TCoverageMapState::Counts(std::int64_t cell) const {
  if (!FCells || cell < 0 || cell >= FGrid.CellCount()) return std::nullopt;
  const auto at = static_cast<std::size_t>(cell);
  if (!FCells->Finished[at].load(std::memory_order_acquire)) return std::nullopt;
  return FCells->Counts[at];
}

std::optional<std::int64_t> TCoverageMapState::CellAt(double x, double y, double width,
                                                      double height) const {
  if (!FCells || !(width > 0) || !(height > 0)) return std::nullopt;
  // Written as a negated test so that a NaN coordinate is refused too, before the casts below.
  if (!(x >= 0 && x < width && y >= 0 && y < height)) return std::nullopt;
  // With 4 angles and 5 lengths in a 200 x 100 view, the point (150, 90) gives a = 3 and l = 0, so
  // cell 15. At y = 0 the length index comes out as 5 and is held to 4.
  const int a = std::min(FGrid.Angles - 1, static_cast<int>(x / width * FGrid.Angles));
  // Step lengths grow upwards.
  const int l =
      std::min(FGrid.Lengths - 1, static_cast<int>((height - y) / height * FGrid.Lengths));
  return std::int64_t{a} * FGrid.Lengths + std::max(l, 0);
}

// Needs the grid alone, so a cell still on its way can be run as well.
TRunStart TCoverageMapState::CellRun(std::int64_t cell) const {
  return {FGrid.Start, FGrid.VelocityOf(cell)};
}

std::optional<std::int64_t> TCoverageMapState::CellOfVelocity(TVector2 velocity) const {
  if (!FCells) return std::nullopt;
  const double degrees = std::atan2(velocity.Y, velocity.X) * 180 / std::numbers::pi;
  const double length = std::hypot(velocity.X, velocity.Y);
  const double across = (degrees - FGrid.AngleFrom) / (FGrid.AngleTo - FGrid.AngleFrom);
  const double up = (length - FGrid.LengthFrom) / (FGrid.LengthTo - FGrid.LengthFrom);
  // Both ends of each range count as inside. A share of exactly 1 would index one past the last
  // cell, which the minimum below prevents.
  if (!(across >= 0 && across <= 1 && up >= 0 && up <= 1)) return std::nullopt;
  const int a = std::min(FGrid.Angles - 1, static_cast<int>(across * FGrid.Angles));
  const int l = std::min(FGrid.Lengths - 1, static_cast<int>(up * FGrid.Lengths));
  return std::int64_t{a} * FGrid.Lengths + l;
}

std::string TCoverageMapState::CellText(std::int64_t cell) const {
  const TVector2 v = FGrid.VelocityOf(cell);
  char place[128];
  std::snprintf(place, sizeof place, "%.3g\u00B0, slope %.3g, step length %.3g",
                FGrid.AngleOf(FGrid.AngleIndex(cell)), v.Y / v.X,
                FGrid.LengthOf(FGrid.LengthIndex(cell)));
  const std::optional<TMapCounts> counts = Counts(cell);
  if (!counts) return std::string(place) + ": on its way";
  return std::string(place) + ": stepped " + PercentText(counts->Stepped, TCoverage::Cells) +
         " %, exact " + PercentText(counts->Exact, TCoverage::Cells) + " %";
}
