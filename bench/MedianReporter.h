#pragma once

// Runs the registered benchmarks and, after the usual console table, prints for each pair
// (ours, baseline) the ratio of their median real times against its target.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct TRatioPair {
  std::string ours;
  std::string baseline;
  double target;
};

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

inline int RunWithMedianRatios(int argc, char** argv, const std::vector<TRatioPair>& pairs) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const TRatioPair& p : pairs) {
    const auto ours = reporter.medians.find(p.ours);
    const auto base = reporter.medians.find(p.baseline);
    if (ours == reporter.medians.end() || base == reporter.medians.end()) continue;
    const double ratio = ours->second / base->second;
    std::printf("%s median %.3f, %s median %.3f (%s): ratio %.3f, target <= %.2f: %s\n",
                p.ours.c_str(), ours->second, p.baseline.c_str(), base->second,
                benchmark::GetTimeUnitString(benchmark::kMillisecond), ratio, p.target,
                ratio <= p.target ? "met" : "NOT met");
  }
  benchmark::Shutdown();
  return 0;
}
