// Exporting a whole path as CSV to a file: ours (shortest round-trip text built in memory,
// written in one go) against fprintf with "%.17g" for every value. Prints the ratio of the
// medians.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/MedianReporter.h"
#include "common/TessaryCommon.h"
#include "sim/PathCsv.h"
#include "sim/PathIntegrator.h"

namespace {

const std::vector<TVector2>& SamplePath() {
  static const std::vector<TVector2> path = [] {
    std::vector<TVector2> p;
    TVector2 velocity;
    SetUniformRandomState(2026);
    IntegratePath(p, velocity, [] { return UniformRandom(); });
    return p;
  }();
  return path;
}

void BM_ExportCsv(benchmark::State& state) {
  const auto& path = SamplePath();
  std::string text;
  for (auto _ : state) {
    std::FILE* f = std::tmpfile();
    FormatPathCsv(path, text);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

void BM_ExportCsvFprintf(benchmark::State& state) {
  const auto& path = SamplePath();
  for (auto _ : state) {
    std::FILE* f = std::tmpfile();
    std::fputs("step,x,y\n", f);
    for (std::size_t i = 0; i < path.size(); ++i) {
      std::fprintf(f, "%zu,%.17g,%.17g\n", i + 1, path[i].X, path[i].Y);
    }
    std::fclose(f);
  }
}

BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ExportCsvFprintf)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return RunWithMedianRatios(argc, argv, {{"BM_ExportCsv", "BM_ExportCsvFprintf", 0.5}});
}
