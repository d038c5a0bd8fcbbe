#include "sim/PathIntegrator.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr long double kWallTolerance = 0.01L;  // 0.01 rounded to extended precision
constexpr long double kHalfSize = 8.0L;

// Distances to the band edge further than this from WallTolerance are decided in double
// precision: the double lookahead is within a few 1e-15 of the extended one.
constexpr double kUndecidedMargin = 1e-9;

// The exact band test: |(|p + v| - 8)| <= 0.01 in extended precision.
[[gnu::noinline]] bool InBandExtended(double p, double v) {
  const long double ahead = std::fabs(static_cast<long double>(p) + static_cast<long double>(v));
  return std::fabs(ahead - kHalfSize) <= kWallTolerance;
}

inline bool InBand(double ahead) {
  const double distance = std::fabs(std::fabs(ahead) - TableHalfSize);
  return distance <= WallTolerance;
}

inline bool NearBandEdge(double ahead) {
  const double distance = std::fabs(std::fabs(ahead) - TableHalfSize);
  return std::fabs(distance - WallTolerance) <= kUndecidedMargin;
}

// The extended sum rounded to double. It can differ from the double sum only when the
// extended rounding lands on a midpoint between two doubles.
[[gnu::noinline]] double SumViaExtended(double p, double v) {
  return static_cast<double>(static_cast<long double>(p) + static_cast<long double>(v));
}

// s = p + v in double. Returns true when s is provably what the extended sum rounds to: the
// exact error of s (TwoSum) keeps clear of half an ulp, so no extended rounding can land on
// a midpoint, and s is not a power of two, where the spacing below is half as wide.
inline bool DoubleSumIsExact(double p, double v, double s) {
  const double vPart = s - p;
  const double error = (p - (s - vPart)) + (v - vPart);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(s);
  const double ulp = std::bit_cast<double>(bits & 0x7FF0'0000'0000'0000ull) * 0x1p-52;
  const bool mantissaZero = (bits & 0x000F'FFFF'FFFF'FFFFull) == 0;
  return std::fabs(error) < 0.49 * ulp && !mantissaZero;
}

// One axis of one step: reverses v when the lookahead is in the wall band and v points
// towards that wall, then returns the new coordinate.
inline double StepAxis(double p, double& v) {
  double ahead = p + v;
  const bool hit = NearBandEdge(ahead) ? InBandExtended(p, v) : InBand(ahead);
  if (hit && ((ahead > 0.0) == (v > 0.0)) && v != 0.0) {
    v = -v;
    ahead = p + v;
  }
  return DoubleSumIsExact(p, v, ahead) ? ahead : SumViaExtended(p, v);
}

}  // namespace

void IntegrateFrom(std::vector<TVector2>& path, TVector2& velocity) {
  if (path.empty()) return;
  double vx = velocity.X;
  double vy = velocity.Y;
  double x = path[0].X;
  double y = path[0].Y;
  TVector2* out = path.data();
  const std::size_t n = path.size();
  for (std::size_t i = 1; i < n; ++i) {
    x = StepAxis(x, vx);
    y = StepAxis(y, vy);
    out[i].X = x;
    out[i].Y = y;
  }
  velocity = {vx, vy};
}

void IntegratePath(std::vector<TVector2>& path, TVector2& velocity, const TRandomSource& random) {
  path.resize(PathLength);  // reuses storage of the right length; strong guarantee on throw
  path[0].X = random() * 16.0 - 8.0;
  path[0].Y = random() * 16.0 - 8.0;
  velocity.X = random() * 0.01;
  velocity.Y = random() * 0.01;
  IntegrateFrom(path, velocity);
}
