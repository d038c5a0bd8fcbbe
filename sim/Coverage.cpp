#include "sim/Coverage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::int32_t KNever = std::numeric_limits<std::int32_t>::max();

}  // namespace

int TCoverage::CellOf(double coordinate) {
  if (!(coordinate >= -8.0 && coordinate <= 8.0)) return -1;  // NaN too
  // The sum c + 8 may round up onto a cell edge; the edges themselves, -8 + k/16, are exact
  // doubles, so one exact comparison puts the coordinate on the right side.
  int cell = static_cast<int>(std::floor((coordinate + 8.0) * (Grid / 16.0)));
  if (-8.0 + cell * (16.0 / Grid) > coordinate) --cell;
  return std::min(cell, Grid - 1);
}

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
