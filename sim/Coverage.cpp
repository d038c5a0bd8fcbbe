#include "sim/Coverage.h"

#include <algorithm>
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
