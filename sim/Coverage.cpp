#include "sim/Coverage.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"

namespace {

// The grid covers the table the integrator keeps the ball on.
static_assert(TableGeometry::HalfSize == TableHalfSize);

constexpr std::int32_t KNever = std::numeric_limits<std::int32_t>::max();

}  // namespace

void TCoverage::Reset(const TPointSource& points) {
  FPoints = points;
  FCount = static_cast<std::int32_t>(points.size());
  FFirstVisit.assign(Cells, KNever);
  FVisited.fill(0);
  FVisits.Points.clear();
  FVisits.Points.reserve(Cells);
  FSeenTo = -1;
  FVisitedBySeen = 0;
}

std::int32_t TCoverage::CellsVisited(std::int32_t last) {
  last = std::min(last, FCount - 1);
  if (last < 0) return 0;
  // The cell of the point before, as the bounds of its coordinates (TableGeometry::CellOf's
  // cells: [low, high), the far wall in the last cell); none at first and off the table.
  using TableGeometry::CellSize;
  using TableGeometry::HalfSize;
  const double farWall = std::nextafter(HalfSize, 2 * HalfSize);
  const auto lowOf = [](int cell) { return -HalfSize + cell * CellSize; };
  const auto highOf = [&](int cell) { return cell == Grid - 1 ? farWall : lowOf(cell + 1); };
  double lowX = 1, highX = 0, lowY = 1, highY = 0;
  FPoints.ForEachBlock(
      FSeenTo + 1, last, [&](const TVector2* points, std::int64_t from, std::int64_t count) {
        for (std::int64_t j = 0; j < count; ++j) {
          const double x = points[j].X, y = points[j].Y;
          // Neighbouring points mostly share a cell, whose first visit is then known already:
          // four comparisons say so.
          if (x >= lowX && x < highX && y >= lowY && y < highY) continue;
          const int column = CellOf(x);
          const int row = CellOf(y);
          if (column < 0 || row < 0) {
            lowX = 1, highX = 0;
            continue;
          }
          lowX = lowOf(column), highX = highOf(column);
          lowY = lowOf(row), highY = highOf(row);
          const auto cell = static_cast<std::size_t>(row * Grid + column);
          std::uint64_t& word = FVisited[cell / 64];
          const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
          if ((word & bit) == 0) {
            word |= bit;
            const auto first = static_cast<std::int32_t>(from + j);
            FFirstVisit[cell] = first;
            ++FVisitedBySeen;
            FVisits.Points.push_back(first);
          }
        }
      });
  FSeenTo = std::max(FSeenTo, last);
  if (last == FSeenTo) return FVisitedBySeen;
  return static_cast<std::int32_t>(
      std::count_if(FFirstVisit.begin(), FFirstVisit.end(),
                    [last](std::int32_t first) { return first <= last; }));
}

std::vector<std::int32_t> CoverageSteps(std::int32_t count) {
  std::vector<std::int32_t> steps;
  for (std::int64_t decade = 1; decade <= count; decade *= 10) {
    for (const std::int64_t factor : {1, 2, 5}) {
      if (decade * factor < count) steps.push_back(static_cast<std::int32_t>(decade * factor));
    }
  }
  if (count > 0) steps.push_back(count);
  return steps;
}

std::int32_t TFirstVisits::CellsAt(std::int64_t step) const {
  // The cells whose first point comes before point `step`, that is among the first `step`.
  return static_cast<std::int32_t>(
      std::lower_bound(Points.begin(), Points.end(), step,
                       [](std::int32_t first, std::int64_t s) { return first < s; }) -
      Points.begin());
}

void TFirstVisits::CellsAtEach(std::span<const std::int64_t> steps,
                               std::vector<std::int32_t>& cells) const {
  cells.resize(steps.size());
  // Each search starts where the one before ended.
  auto from = Points.begin();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    assert(i == 0 || steps[i - 1] <= steps[i]);
    from = std::lower_bound(from, Points.end(), steps[i],
                            [](std::int32_t first, std::int64_t s) { return first < s; });
    cells[i] = static_cast<std::int32_t>(from - Points.begin());
  }
}

TFirstVisits TCoverage::FirstVisits(std::int32_t last) const {
  TFirstVisits visits;
  const std::vector<std::int32_t>& order = FVisits.Points;
  visits.Points.assign(order.begin(), std::upper_bound(order.begin(), order.end(), last));
  return visits;
}

std::vector<TCoverageSample> TCoverage::Curve(std::int32_t last) const {
  const TFirstVisits visits = FirstVisits(last);
  std::vector<TCoverageSample> curve;
  for (const std::int32_t step : CoverageSteps(FCount)) {
    if (step > std::min(last, FSeenTo) + 1) break;
    curve.push_back({step, visits.CellsAt(step)});
  }
  return curve;
}

std::vector<TCoverageSample> CoverageCurve(const TPointSource& points, std::int32_t count,
                                           const std::function<bool()>& stopAsked) {
  std::vector<TCoverageSample> curve;
  TCoverage coverage;
  count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(points.size()));
  coverage.Reset(points);
  std::int32_t counted = 0;  // points counted so far
  for (const std::int32_t step : CoverageSteps(count)) {
    // Counting is incremental, so counting up to the step a block at a time gives the same.
    while (stopAsked && step - counted > KCoverageStopBlock) {
      if (stopAsked()) return curve;
      counted += KCoverageStopBlock;
      coverage.CellsVisited(counted - 1);
    }
    if (stopAsked && stopAsked()) return curve;
    curve.push_back({step, coverage.CellsVisited(step - 1)});
    counted = step;
  }
  return curve;
}

namespace {

// Hands each point of the run of count points that model makes from start and velocity to
// visit(index, point), a piece at a time without storing the path. Stops early once a stop is
// requested.
template <std::int32_t KPiece = (1 << 16), typename TVisit>
void ForEachModelPoint(TPathModel model, TVector2 start, TVector2 velocity, std::int32_t count,
                       const std::stop_token& stop, TVisit visit) {
  // A piece of the stepped path goes on from the last point of the one before with the velocity
  // that one ended with: the same points as one run, the rule looking only at where the ball
  // is and how it moves.
  std::vector<TVector2> piece;
  TVector2 last = start;
  TVector2 steppedVelocity = velocity;
  for (std::int32_t first = 0; first < count; first += KPiece) {
    if (stop.stop_requested()) break;
    const std::int32_t n = std::min(KPiece, count - first);
    const TVector2* points = nullptr;  // points first .. first + n - 1
    if (model == TPathModel::Exact) {
      piece.resize(static_cast<std::size_t>(n));
      ExactPointsFrom(start, velocity, first, piece.data(), piece.size());
      if (first == 0) piece[0] = start;  // a run's first point is its start as given
      points = piece.data();
    } else {
      const std::int32_t before = first == 0 ? 0 : 1;
      piece.resize(static_cast<std::size_t>(n + before));
      piece[0] = last;
      IntegrateFrom(piece, steppedVelocity);
      points = piece.data() + before;
    }
    last = points[n - 1];
    for (std::int32_t j = 0; j < n; ++j) visit(first + j, points[j]);
  }
}

// The cell a point lies in, as an index into a grid's cells, or -1 off the table.
int CellIndexOf(TVector2 point) {
  const int column = TCoverage::CellOf(point.X);
  const int row = TCoverage::CellOf(point.Y);
  return column < 0 || row < 0 ? -1 : row * TCoverage::Grid + column;
}

}  // namespace

std::vector<TCoverageSample> ModelCoverageCurve(TPathModel model, TVector2 start, TVector2 velocity,
                                                std::int32_t count, std::stop_token stop) {
  std::vector<TCoverageSample> curve;
  const std::vector<std::int32_t> steps = CoverageSteps(count);
  std::vector<bool> visited(TCoverage::Cells);
  std::int32_t cells = 0;
  std::size_t nextStep = 0;
  ForEachModelPoint(model, start, velocity, count, stop, [&](std::int32_t index, TVector2 point) {
    const int cell = CellIndexOf(point);
    if (cell >= 0 && !visited[static_cast<std::size_t>(cell)]) {
      visited[static_cast<std::size_t>(cell)] = true;
      ++cells;
    }
    while (nextStep < steps.size() && steps[nextStep] == index + 1) {
      curve.push_back({steps[nextStep++], cells});
    }
  });
  return curve;
}

std::int32_t ModelCellsVisited(TPathModel model, TVector2 start, TVector2 velocity,
                               std::int32_t count, std::stop_token stop) {
  // Pieces small enough that a piece and the cells' marks stay in the core's own caches.
  constexpr std::int32_t KPiece = 1 << 12;
  std::vector<std::uint8_t> visited(TCoverage::Cells);
  std::int32_t cells = 0;
  int lastCell = -2;
  ForEachModelPoint<KPiece>(model, start, velocity, count, stop,
                            [&](std::int32_t, TVector2 point) {
                              const int cell = CellIndexOf(point);
                              // Neighbouring points mostly share a cell.
                              if (cell == lastCell) return;
                              lastCell = cell;
                              if (cell < 0) return;
                              std::uint8_t& seen = visited[static_cast<std::size_t>(cell)];
                              cells += seen ^ 1;
                              seen = 1;
                            });
  return cells;
}

TFirstVisits ModelFirstVisits(TPathModel model, TVector2 start, TVector2 velocity,
                              std::int32_t count, std::stop_token stop) {
  TFirstVisits visits;
  std::vector<bool> visited(TCoverage::Cells);
  // Points come in order, so the first visits are found ascending.
  ForEachModelPoint(model, start, velocity, count, stop, [&](std::int32_t index, TVector2 point) {
    const int cell = CellIndexOf(point);
    if (cell >= 0 && !visited[static_cast<std::size_t>(cell)]) {
      visited[static_cast<std::size_t>(cell)] = true;
      visits.Points.push_back(index);
    }
  });
  return visits;
}

std::string FormatCoverageCsv(const TPointSource& points, std::int32_t count,
                              const std::function<bool()>& stopAsked) {
  std::string text = "step,cells,percent\n";
  char percentText[32];
  for (const TCoverageSample& sample : CoverageCurve(points, count, stopAsked)) {
    // Exact: cells * 100 and the cell count, a power of two, are both exact doubles.
    const double percent = sample.Cells * 100.0 / TCoverage::Cells;
    const char* end = std::to_chars(percentText, percentText + sizeof percentText, percent,
                                    std::chars_format::fixed)
                          .ptr;
    text += std::to_string(sample.Step);
    text += ',';
    text += std::to_string(sample.Cells);
    text += ',';
    text.append(percentText, static_cast<std::size_t>(end - percentText));
    text += '\n';
  }
  return text;
}
