#pragma once

// How much of the table a path has visited so far: the table is cut into the coverage grid's
// cells (TableGeometry: 256 x 256 equal cells over [-8, 8]^2), and a cell counts once any point
// up to the newest shown lies in it. Kept up to date from the points revealed since the last
// question, so following a replay costs a look at each new point once.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "common/PointSource.h"
#include "common/TVector2.h"
#include "common/TableGeometry.h"
#include "sim/ExactPath.h"

// One point of a coverage curve: the cells visited by the first Step points.
struct TCoverageSample {
  std::int32_t Step = 0;
  std::int32_t Cells = 0;
  friend bool operator==(const TCoverageSample&, const TCoverageSample&) = default;
};

// When a run first reached each cell it visited: the index of the first point in each visited
// cell, ascending, so that the coverage after any number of steps is one search away.
struct TFirstVisits {
  std::vector<std::int32_t> Points;  // ascending: one point index a visited cell
  // Cells visited by the first `step` points (steps count points from 1, as the readout).
  std::int32_t CellsAt(std::int64_t step) const;
  // CellsAt of each of steps, which ascend, in one pass: cells[i] = CellsAt(steps[i]).
  void CellsAtEach(std::span<const std::int64_t> steps, std::vector<std::int32_t>& cells) const;
  friend bool operator==(const TFirstVisits&, const TFirstVisits&) = default;
};

class TCoverage {
 public:
  static constexpr int Grid = TableGeometry::CoverageGrid;
  static constexpr std::int32_t Cells = Grid * Grid;

  // The cell column (or row) of a coordinate, or -1 off the table (TableGeometry::CellOf).
  static int CellOf(double coordinate) { return TableGeometry::CellOf(coordinate); }

  // A new path, read from points (a stored one is not owned): nothing visited yet. It may be
  // empty.
  void Reset(const TPointSource& points);
  void Reset(const TVector2* points, std::int32_t count) {
    Reset(TPointSource(points, static_cast<std::size_t>(std::max(count, 0))));
  }

  // Cells visited by points 0..last (clamped to the path). Growing last only looks at the
  // points beyond those seen before; a smaller last is answered from the cells' first visits.
  std::int32_t CellsVisited(std::int32_t last);

  // How coverage grew up to point last (clamped to the path; only points already looked at by
  // CellsVisited count): the cells visited at each step of CoverageSteps(path length) up to
  // last + 1, from the cells' first visits.
  std::vector<TCoverageSample> Curve(std::int32_t last) const;
  // The first visits of the cells visited by points 0..last (clamped as for Curve).
  TFirstVisits FirstVisits(std::int32_t last) const;
  // Every first visit of the points looked at so far, without a copy: what FirstVisits(last)
  // gives for any last, and more when points beyond it have been looked at. Its CellsAt(step)
  // is the same for every step up to last + 1.
  const TFirstVisits& FirstVisitsSeen() const { return FVisits; }

 private:
  TPointSource FPoints;
  std::int32_t FCount = 0;
  std::vector<std::int32_t> FFirstVisit;  // per cell, the first point in it, or Cells-wide "never"
  // A bit per cell, set once it is visited: what a new point asks first, small enough to stay
  // in the caches while the replay's pictures pass through them (FFirstVisit would not).
  std::array<std::uint64_t, Cells / 64> FVisited{};
  // The first visits in the order the points made them, which is ascending: points are entered
  // in order, each once.
  TFirstVisits FVisits;
  std::int32_t FSeenTo = -1;              // points 0..FSeenTo are entered in FFirstVisit
  std::int32_t FVisitedBySeen = 0;
};

// The steps a coverage table reports for a run of count points: 1, 2, 5, 10, 20, 50, ... up to
// count, and count itself; none for an empty run. Steps count points from 1, as the readout.
std::vector<std::int32_t> CoverageSteps(std::int32_t count);

// How coverage grows along points 0..count-1, as comma-separated text: a header line
// "step,cells,percent", then a line per step of CoverageSteps(count) with the cells visited by
// the first `step` points (as the readout counts them) and their share of TCoverage::Cells in
// percent, exact, in the shortest form that reads back to the same value.
// stopAsked, when given, is asked once every KCoverageStopBlock points counted; when it answers
// true the counting ends there, and the text or curve is unfinished, to be thrown away.
std::string FormatCoverageCsv(const TPointSource& points, std::int32_t count,
                              const std::function<bool()>& stopAsked = {});
inline std::string FormatCoverageCsv(const TVector2* points, std::int32_t count,
                                     const std::function<bool()>& stopAsked = {}) {
  return FormatCoverageCsv(TPointSource(points, static_cast<std::size_t>(std::max(count, 0))),
                           count, stopAsked);
}

// The coverage of points 0..count-1 at each step of CoverageSteps(count).
std::vector<TCoverageSample> CoverageCurve(const TPointSource& points, std::int32_t count,
                                           const std::function<bool()>& stopAsked = {});
inline std::vector<TCoverageSample> CoverageCurve(const TVector2* points, std::int32_t count,
                                                  const std::function<bool()>& stopAsked = {}) {
  return CoverageCurve(TPointSource(points, static_cast<std::size_t>(std::max(count, 0))), count,
                       stopAsked);
}
inline constexpr std::int32_t KCoverageStopBlock = 1 << 16;

// The same curve for the run of count points that model makes from start and velocity, made a
// piece at a time without storing the path: memory bounded whatever count is. Gives up, and
// returns what it has so far, once a stop is requested.
std::vector<TCoverageSample> ModelCoverageCurve(TPathModel model, TVector2 start, TVector2 velocity,
                                                std::int32_t count, std::stop_token stop = {});

// The cells visited by the whole of the same run, counted as the coverage table's last line
// counts them, made a small piece at a time so that the points never leave the core's caches.
// Gives up once a stop is requested and returns the cells of the points looked at.
std::int32_t ModelCellsVisited(TPathModel model, TVector2 start, TVector2 velocity,
                               std::int32_t count, std::stop_token stop = {});

// The first visits of the same run, made the same way (a piece at a time, memory bounded), so
// that its coverage can be read at any step. Gives up once a stop is requested and returns the
// first visits of the points it has looked at.
TFirstVisits ModelFirstVisits(TPathModel model, TVector2 start, TVector2 velocity,
                              std::int32_t count, std::stop_token stop = {});
