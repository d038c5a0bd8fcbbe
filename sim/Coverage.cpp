#include "sim/Coverage.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "sim/PathIntegrator.h"

namespace {

// The grid covers the table the integrator keeps the ball on.
static_assert(TableGeometry::HalfSize == TableHalfSize);

constexpr std::int32_t KNever = std::numeric_limits<std::int32_t>::max();

}  // namespace

void TCoverage::Reset(const TVector2* points, std::int32_t count) {
  FPoints = points;
  FCount = points == nullptr ? 0 : std::max(count, 0);
  FFirstVisit.assign(Cells, KNever);
  FSeenTo = -1;
  FVisitedBySeen = 0;
}

std::int32_t TCoverage::CellsVisited(std::int32_t last) {
  last = std::min(last, FCount - 1);
  if (last < 0) return 0;
  for (std::int32_t i = FSeenTo + 1; i <= last; ++i) {
    const int column = CellOf(FPoints[i].X);
    const int row = CellOf(FPoints[i].Y);
    if (column < 0 || row < 0) continue;
    std::int32_t& first = FFirstVisit[static_cast<std::size_t>(row * Grid + column)];
    if (first == KNever) {
      first = i;
      ++FVisitedBySeen;
    }
  }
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

std::string FormatCoverageCsv(const TVector2* points, std::int32_t count) {
  std::string text = "step,cells,percent\n";
  TCoverage coverage;
  coverage.Reset(points, count);
  char percentText[32];
  for (const std::int32_t step : CoverageSteps(count)) {
    const std::int32_t cells = coverage.CellsVisited(step - 1);
    // Exact: cells * 100 and the cell count, a power of two, are both exact doubles.
    const double percent = cells * 100.0 / TCoverage::Cells;
    const char* end = std::to_chars(percentText, percentText + sizeof percentText, percent,
                                    std::chars_format::fixed)
                          .ptr;
    text += std::to_string(step);
    text += ',';
    text += std::to_string(cells);
    text += ',';
    text.append(percentText, static_cast<std::size_t>(end - percentText));
    text += '\n';
  }
  return text;
}
