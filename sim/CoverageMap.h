#pragma once

// The coverage map: one start and one run length, and a grid of velocities over it (directions
// by step lengths); in each cell, how much of the table the run with that cell's velocity
// covers in the stepped model and in the exact billiard, counted as the coverage table counts
// a run's cells after its last step. The cells are independent runs, made a small piece at a
// time without storing a path, and can be computed on a pool of threads, or split into shards
// computed anywhere and merged; the text written is the same bytes whichever way.
//
// Plain C++; no Qt. Cells are numbered direction first: cell = angle * Lengths + length, so a
// table lists every step length of the first direction, then of the next.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/TVector2.h"
#include "sim/Coverage.h"
#include "sim/PathIntegrator.h"

class TThreadPool;

// The most cells a side of the grid may have.
inline constexpr int KMapMaxSide = 1024;

// What a map is made of: its run's start and length, and the grid. Directions are angles in
// degrees from the +x axis, the cells' centres spread evenly over (AngleFrom, AngleTo), the ends
// themselves excluded; step lengths likewise over (LengthFrom, LengthTo), in world units a step.
struct TCoverageMapGrid {
  TVector2 Start{};
  std::int32_t Steps = PathLength;
  int Angles = 64;
  int Lengths = 64;
  double AngleFrom = 0;
  double AngleTo = 90;
  double LengthFrom = 0.001;
  double LengthTo = 0.01;

  std::int64_t CellCount() const { return std::int64_t{Angles} * Lengths; }
  // The direction of column a (0..Angles-1) in degrees, and its step length of row l.
  double AngleOf(int a) const;
  double LengthOf(int l) const;
  // The velocity of a cell: its step length along its direction.
  TVector2 VelocityOf(std::int64_t cell) const;
  int AngleIndex(std::int64_t cell) const { return static_cast<int>(cell / Lengths); }
  int LengthIndex(std::int64_t cell) const { return static_cast<int>(cell % Lengths); }
  friend bool operator==(const TCoverageMapGrid&, const TCoverageMapGrid&) = default;
};

// A cell's coverage: cells of the coverage grid visited by its run in each model.
struct TMapCounts {
  std::int32_t Stepped = 0;
  std::int32_t Exact = 0;
  friend bool operator==(const TMapCounts&, const TMapCounts&) = default;
};

// The part of a map one machine computes: every Count-th cell from Index (0 <= Index < Count).
struct TMapShard {
  int Index = 0;
  int Count = 1;
  bool Whole() const { return Count == 1; }
  bool Holds(std::int64_t cell) const { return cell % Count == Index; }
  friend bool operator==(const TMapShard&, const TMapShard&) = default;
};

// The cells of grid that shard holds, ascending.
std::vector<std::int64_t> ShardCells(const TCoverageMapGrid& grid, TMapShard shard);

// Both models' coverage of one cell's run. Gives up (counts unfinished) once a stop is asked.
TMapCounts CellCounts(const TCoverageMapGrid& grid, std::int64_t cell, std::stop_token stop = {});

// The counts of cells (indices into grid), computed on pool, in cells' order. cellDone, when
// given, is told the position in cells of each cell finished, on the worker that finished it.
// Once a stop is asked no cell starts; the result is then unfinished, to be thrown away.
std::vector<TMapCounts> ComputeCoverageMap(const TCoverageMapGrid& grid,
                                           const std::vector<std::int64_t>& cells,
                                           TThreadPool& pool, std::stop_token stop = {},
                                           const std::function<void(std::size_t)>& cellDone = {});

// The table of a whole map: the header line
// "angle_deg,slope,step_length,vx,vy,stepped_cells,stepped_percent,exact_cells,exact_percent",
// then a line a cell in cell order. Numbers are in the shortest form that reads back to the
// same double, so that "--velocity vx,vy" remakes a cell's run; the percentages are exact
// shares of TCoverage::Cells, as the coverage table writes them.
std::string FormatCoverageMapCsv(const TCoverageMapGrid& grid,
                                 const std::vector<TMapCounts>& counts);

// A shard's table: one line naming the map and the shard ("# caromel coverage map shard K/N:
// ..."), then the header and the lines of the shard's cells (counts in ShardCells' order).
std::string FormatMapShardCsv(const TCoverageMapGrid& grid, TMapShard shard,
                              const std::vector<TMapCounts>& counts);

// A whole map put together from shard tables.
struct TMergedMap {
  TCoverageMapGrid Grid;
  std::vector<TMapCounts> Counts;  // every cell, in cell order
  std::string Problem;             // empty when the shards make one whole map
};

// One shard table as read: the name a message shows it by, and its text.
struct TShardText {
  std::string Name;
  std::string Text;
};

// Puts shards together. Refused, with one line naming the first fault: a text that is not a
// shard table or whose lines are not its cells', shards of different maps or of different
// splits, a shard given twice, a shard missing.
TMergedMap MergeMapShards(const std::vector<TShardText>& shards);
