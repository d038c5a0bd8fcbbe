#pragma once

// The coverage map as the window shows it, without a widget: the map of the current run's start
// and length, made in the background on a pool of threads while the window goes on, its cells
// readable as each finishes (so the view draws them as they come and shows the progress), the
// cell under a point of the view, a cell's run for a click, and the cell of the current run for
// its mark. A new map cancels the one on its way.
//
// Made, asked and destroyed on one thread (the user-interface thread); the cells are computed on
// the pool's threads and handed over through per-cell flags (release on the worker, acquire
// here), so that a cell seen finished is read whole.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "common/TVector2.h"
#include "sim/CoverageMap.h"
#include "sim/PathIntegrator.h"

class TCoverageMapState {
 public:
  TCoverageMapState() = default;
  // Stops a map on its way and waits for its threads.
  ~TCoverageMapState();
  TCoverageMapState(const TCoverageMapState&) = delete;
  TCoverageMapState& operator=(const TCoverageMapState&) = delete;

  // Starts the map of grid on threads threads (0: one a core), cancelling the one before.
  void Start(const TCoverageMapGrid& grid, int threads = 0);
  // Sets up the map of grid, cancelling the one before, with nothing computed until
  // ComputeSome is called: for a caller that drives the work itself, and for tests.
  void Prepare(const TCoverageMapGrid& grid);
  // Computes up to count cells not yet done, in cell order, on the calling thread. Returns how
  // many it computed. Not while a map runs in the background.
  std::int64_t ComputeSome(std::int64_t count);
  // Stops the map on its way, waits for its threads, and forgets it: nothing shown.
  void Cancel();
  // Waits until the map in the background has finished (or been stopped).
  void WaitUntilDone();

  // Whether a map is set up (started or prepared, not cancelled).
  bool Shown() const { return FCells != nullptr; }
  const TCoverageMapGrid& Grid() const { return FGrid; }
  // Cells finished, of Grid().CellCount().
  std::int64_t Done() const;
  bool Complete() const { return Shown() && Done() == FGrid.CellCount(); }
  // A finished cell's counts; none while it is on its way.
  std::optional<TMapCounts> Counts(std::int64_t cell) const;

  // The cell under the point (x, y) of a view of width x height that the cells fill, directions
  // across from the left, step lengths up from the bottom; none outside it.
  std::optional<std::int64_t> CellAt(double x, double y, double width, double height) const;
  // The run a click on cell starts: the map's start, the cell's velocity.
  TRunStart CellRun(std::int64_t cell) const;
  // The cell whose direction and step length are nearest a run's velocity, for its mark; none
  // when the velocity's direction or step length lies outside the map's ranges.
  std::optional<std::int64_t> CellOfVelocity(TVector2 velocity) const;
  // What hovering over cell shows: its direction, slope, step length and both models' shares,
  // or that it is on its way ("12.7°, slope 0.225, step length 0.00346: stepped 74.7 %, exact
  // 92.8 %").
  std::string CellText(std::int64_t cell) const;

 private:
  // One map's cells, shared with the threads that compute them.
  struct TCells {
    explicit TCells(std::int64_t count)
        : Counts(static_cast<std::size_t>(count)), Finished(static_cast<std::size_t>(count)) {}
    std::vector<TMapCounts> Counts;
    std::vector<std::atomic<bool>> Finished;
    std::atomic<std::int64_t> Done = 0;
  };

  void Reset(const TCoverageMapGrid& grid);

  TCoverageMapGrid FGrid;
  std::shared_ptr<TCells> FCells;
  std::int64_t FNextToCompute = 0;  // for ComputeSome
  std::jthread FThread;             // last: stopped and joined before the rest goes
};
