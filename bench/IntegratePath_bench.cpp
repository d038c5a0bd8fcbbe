// Integrating a whole path, four ways, interleaved start by start in one run:
//  - ours (IntegrateFrom);
//  - the tight extended loop: the straightforward way to get the same path, with the position
//    in a register, one extended sum per axis, the band test on that sum and the reversal when
//    the component points at that wall;
//  - a plain double loop with the same wall rule (fast, but not always the same path);
//  - memset of the path: the cost of writing 16 MB at all.
// Every start times each side once, in an order that rotates from start to start, so drift in
// the machine falls on all sides alike. The figures are medians of the ratios of the times
// taken for the same start.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/PairedRatio.h"
#include "common/TessaryCommon.h"
#include "sim/PathIntegrator.h"

namespace {

constexpr int kStarts = 48;
constexpr int kRounds = 2;
constexpr double kTargetVsExtended = 0.6;
constexpr double kTargetVsDouble = 1.3;

bool TowardsWall(long double ahead, double v) {
  return v > 0 ? ahead > 0 : v < 0 && ahead < 0;
}

void TightExtendedIntegrate(std::vector<TVector2>& path, TVector2& velocity) {
  double x = path[0].X;
  double y = path[0].Y;
  double vx = velocity.X;
  double vy = velocity.Y;
  for (std::size_t i = 1; i < path.size(); ++i) {
    long double ax = static_cast<long double>(x) + vx;
    if (std::fabs(std::fabs(ax) - 8.0L) <= 0.01L && TowardsWall(ax, vx)) {
      vx = -vx;
      ax = static_cast<long double>(x) + vx;
    }
    long double ay = static_cast<long double>(y) + vy;
    if (std::fabs(std::fabs(ay) - 8.0L) <= 0.01L && TowardsWall(ay, vy)) {
      vy = -vy;
      ay = static_cast<long double>(y) + vy;
    }
    x = static_cast<double>(ax);
    y = static_cast<double>(ay);
    path[i] = {x, y};
  }
  velocity = {vx, vy};
}

void PlainDoubleIntegrate(std::vector<TVector2>& path, TVector2& velocity) {
  double x = path[0].X;
  double y = path[0].Y;
  double vx = velocity.X;
  double vy = velocity.Y;
  for (std::size_t i = 1; i < path.size(); ++i) {
    double ax = x + vx;
    if (std::fabs(std::fabs(ax) - 8.0) <= 0.01 && ax * vx > 0) {
      vx = -vx;
      ax = x + vx;
    }
    double ay = y + vy;
    if (std::fabs(std::fabs(ay) - 8.0) <= 0.01 && ay * vy > 0) {
      vy = -vy;
      ay = y + vy;
    }
    x = ax;
    y = ay;
    path[i] = {x, y};
  }
  velocity = {vx, vy};
}

void ClearPath(std::vector<TVector2>& path, TVector2&) {
  std::memset(path.data(), 0, path.size() * sizeof(TVector2));
}

struct Start {
  TVector2 point;
  TVector2 velocity;
};

// Drawn as a new run draws them.
std::vector<Start> Starts() {
  std::vector<Start> starts(kStarts);
  SetUniformRandomState(12345);
  for (Start& s : starts) {
    s.point = {UniformRandom() * 16 - 8, UniformRandom() * 16 - 8};
    s.velocity = {UniformRandom() * 0.01, UniformRandom() * 0.01};
  }
  return starts;
}

using Integrator = void (*)(std::vector<TVector2>&, TVector2&);

struct Side {
  const char* name;
  Integrator integrate;
  std::vector<double> ms;
};

double TimeOnce(Integrator integrate, const Start& start, std::vector<TVector2>& path) {
  path[0] = start.point;
  TVector2 velocity = start.velocity;
  benchmark::ClobberMemory();
  const auto begin = std::chrono::steady_clock::now();
  integrate(path, velocity);
  benchmark::DoNotOptimize(path.data());
  benchmark::DoNotOptimize(velocity);
  benchmark::ClobberMemory();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - begin).count();
}

// The comparison with the tight loop means something only if both make the same path.
bool SamePaths(const std::vector<Start>& starts) {
  std::vector<TVector2> ours(PathLength);
  std::vector<TVector2> tight(PathLength);
  for (const Start& s : starts) {
    ours[0] = tight[0] = s.point;
    TVector2 oursVelocity = s.velocity;
    TVector2 tightVelocity = s.velocity;
    IntegrateFrom(ours, oursVelocity);
    TightExtendedIntegrate(tight, tightVelocity);
    if (std::memcmp(ours.data(), tight.data(), ours.size() * sizeof(TVector2)) != 0) {
      std::printf("start (%.17g, %.17g) velocity (%.17g, %.17g): paths differ\n", s.point.X,
                  s.point.Y, s.velocity.X, s.velocity.Y);
      return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  const std::vector<Start> starts = Starts();
  if (!SamePaths(starts)) return 1;

  std::vector<Side> sides = {{"ours", IntegrateFrom, {}},
                             {"tight extended loop", TightExtendedIntegrate, {}},
                             {"plain double loop", PlainDoubleIntegrate, {}},
                             {"memset of the path", ClearPath, {}}};
  std::vector<TVector2> path(PathLength);
  for (Side& side : sides) TimeOnce(side.integrate, starts[0], path);  // warm up

  std::size_t turn = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (const Start& start : starts) {
      for (std::size_t k = 0; k < sides.size(); ++k) {
        Side& side = sides[(turn + k) % sides.size()];
        side.ms.push_back(TimeOnce(side.integrate, start, path));
      }
      ++turn;
    }
  }

  std::printf("Integrating %d points, %zu runs per side (%d starts x %d rounds), interleaved:\n",
              PathLength, sides[0].ms.size(), kStarts, kRounds);
  for (const Side& side : sides) {
    std::printf("  %-20s median %6.3f ms\n", side.name, Median(side.ms));
  }
  ReportRatio("ours / tight extended loop", sides[0].ms, sides[1].ms, kTargetVsExtended);
  ReportRatio("ours / plain double loop", sides[0].ms, sides[2].ms, kTargetVsDouble);
  std::printf("ours / memset of the path: median pairwise ratio %.3f (no target)\n",
              MedianPairwiseRatio(sides[0].ms, sides[3].ms));
  return 0;
}
