/*
 * Builds each point from the one before, carrying velocity along, so a reversal lasts into later
 * steps.
 */
#include "tests/support/ReferencePath.h"

#include <cmath>

void ReferenceIntegrateFrom(std::vector<TVector2>& path, TVector2& velocity) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    const TVector2 prev = path[i - 1];
    const long double ax = std::fabs(static_cast<long double>(prev.X) + velocity.X);
    // X 7.9 with velocity 0.1 gives about 8, so this step already moves back to 7.8.
    if (std::fabs(ax - 8.0L) <= 0.01L) velocity.X = -velocity.X;
    const long double ay = std::fabs(static_cast<long double>(prev.Y) + velocity.Y);
    if (std::fabs(ay - 8.0L) <= 0.01L) velocity.Y = -velocity.Y;
    path[i].X = static_cast<double>(static_cast<long double>(prev.X) + velocity.X);
    path[i].Y = static_cast<double>(static_cast<long double>(prev.Y) + velocity.Y);
  }
}
