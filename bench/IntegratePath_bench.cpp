// Integrating a whole path: ours against the plain loop that runs the extended-precision band
// test on every step. Prints the ratio of the medians.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/MedianReporter.h"
#include "common/TessaryCommon.h"
#include "sim/PathIntegrator.h"
#include "tests/support/ReferencePath.h"

namespace {

struct Start {
  TVector2 point;
  TVector2 velocity;
};

// A handful of ordinary random starts, the same for both loops.
std::vector<Start> Starts() {
  std::vector<Start> starts;
  SetUniformRandomState(12345);
  for (int i = 0; i < 8; ++i) {
    Start s;
    s.point = {UniformRandom() * 16 - 8, UniformRandom() * 16 - 8};
    s.velocity = {UniformRandom() * 0.01, UniformRandom() * 0.01};
    starts.push_back(s);
  }
  return starts;
}

template <void (*Integrate)(std::vector<TVector2>&, TVector2&)>
void RunIntegration(benchmark::State& state) {
  const std::vector<Start> starts = Starts();
  std::vector<TVector2> path(PathLength);
  std::size_t k = 0;
  for (auto _ : state) {
    const Start& s = starts[k++ % starts.size()];
    path[0] = s.point;
    TVector2 velocity = s.velocity;
    Integrate(path, velocity);
    benchmark::DoNotOptimize(path.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (PathLength - 1));
}

void BM_IntegratePath(benchmark::State& state) {
  RunIntegration<IntegrateFrom>(state);
}
void BM_IntegratePathReference(benchmark::State& state) {
  RunIntegration<ReferenceIntegrateFrom>(state);
}

BENCHMARK(BM_IntegratePath)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_IntegratePathReference)->Unit(benchmark::kMillisecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  return RunWithMedianRatios(argc, argv, {{"BM_IntegratePath", "BM_IntegratePathReference", 0.6}});
}
