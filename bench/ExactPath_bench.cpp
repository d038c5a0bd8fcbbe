// The exact billiard (ExactPathFrom) against the stepped integrator (IntegrateFrom), which runs
// at the speed of bare additions, over the same starts, at 1e6 and at 1e8 points. Both sides
// write into one vector allocated and touched beforehand, so page faults fall on neither. Each
// start times the two sides next to each other, the first of them alternating from start to
// start; the figures are medians of the ratios of the times taken for the same start.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/PairedRatio.h"
#include "common/TessaryCommon.h"
#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"

namespace {

constexpr double kTargetRatio = 4.0;

struct Start {
  TVector2 point;
  TVector2 velocity;
};

// Drawn as a new run draws them, each velocity component given a random sign.
std::vector<Start> Starts(int count) {
  std::vector<Start> starts(static_cast<std::size_t>(count));
  SetUniformRandomState(2024);
  const auto signedSpeed = [] {
    const double speed = UniformRandom() * 0.01;
    return UniformRandom() < 0.5 ? -speed : speed;
  };
  for (Start& s : starts) {
    s.point = {UniformRandom() * 16 - 8, UniformRandom() * 16 - 8};
    s.velocity.X = signedSpeed();
    s.velocity.Y = signedSpeed();
  }
  return starts;
}

void Stepped(std::vector<TVector2>& path, TVector2 velocity) {
  IntegrateFrom(path, velocity);
  benchmark::DoNotOptimize(velocity);
}

using PathFunction = void (*)(std::vector<TVector2>&, TVector2);

double TimeOnce(PathFunction make, const Start& start, std::vector<TVector2>& path) {
  path[0] = start.point;
  benchmark::ClobberMemory();
  const auto begin = std::chrono::steady_clock::now();
  make(path, start.velocity);
  benchmark::DoNotOptimize(path.data());
  benchmark::ClobberMemory();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - begin).count();
}

// The timing means something only if the exact side wrote the exact path.
bool ExactPathIsRight(const std::vector<TVector2>& path, const Start& start) {
  const std::size_t n = path.size();
  for (std::size_t k : {std::size_t{1}, n / 3, n / 2, n - 1}) {
    if (!(path[k] == ExactPointAt(start.point, start.velocity, static_cast<std::int64_t>(k)))) {
      std::printf("exact path differs from ExactPointAt at index %zu\n", k);
      return false;
    }
  }
  return true;
}

// Returns false when the exact side wrote a wrong path; prints the medians and the ratio.
bool Compare(std::size_t points, int pairs) {
  const std::vector<Start> starts = Starts(pairs);
  std::vector<TVector2> path(points);        // value-initialised: every page touched now
  TimeOnce(ExactPathFrom, starts[0], path);  // warm up
  TimeOnce(Stepped, starts[0], path);

  std::vector<double> exact;
  std::vector<double> stepped;
  for (int i = 0; i < pairs; ++i) {
    const Start& s = starts[static_cast<std::size_t>(i)];
    if (i % 2 == 0) stepped.push_back(TimeOnce(Stepped, s, path));
    exact.push_back(TimeOnce(ExactPathFrom, s, path));
    if (!ExactPathIsRight(path, s)) return false;
    if (i % 2 == 1) stepped.push_back(TimeOnce(Stepped, s, path));
  }

  std::printf("%zu points, %d pairs, interleaved: exact median %.3f ms, stepped median %.3f ms\n",
              points, pairs, Median(exact), Median(stepped));
  char what[64];
  std::snprintf(what, sizeof what, "exact / stepped at %zu points", points);
  ReportRatio(what, exact, stepped, kTargetRatio);
  return true;
}

}  // namespace

int main() {
  if (!Compare(1'000'000, 40)) return 1;
  if (!Compare(100'000'000, 5)) return 1;
  return 0;
}
