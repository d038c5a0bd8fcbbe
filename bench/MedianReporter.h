#pragma once

// Runs the registered benchmarks and, after the usual console table, prints for each pair
// (ours, baseline) the ratio of their median real times against its target.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct TRatioPair {
  std::string ours;
  std::string baseline;
  double target;
};

// The median is taken over every repetition of a benchmark, also when it is registered
// more than once (interleaving ours and the baseline evens out drift in the machine).
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& name) {
    std::vector<double>& v = times[name];
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> times;
};

inline int RunWithMedianRatios(int argc, char** argv, const std::vector<TRatioPair>& pairs) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const TRatioPair& p : pairs) {
    if (reporter.times[p.ours].empty() || reporter.times[p.baseline].empty()) continue;
    const double ours = reporter.Median(p.ours);
    const double base = reporter.Median(p.baseline);
    const double ratio = ours / base;
    std::printf("%s median %.3f, %s median %.3f (%s): ratio %.3f, target <= %.2f: %s\n",
                p.ours.c_str(), ours, p.baseline.c_str(), base,
                benchmark::GetTimeUnitString(benchmark::kMillisecond), ratio, p.target,
                ratio <= p.target ? "met" : "NOT met");
  }
  benchmark::Shutdown();
  return 0;
}
