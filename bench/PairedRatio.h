#pragma once

// Speed claims compare ours against a baseline measured in the same run, the two sides
// interleaved (A, B, A, B, ...). Machines drift, so the figure is the median of the ratios of
// neighbouring pairs, not the ratio of two medians taken at different moments.

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <vector>

inline double Median(std::vector<double> v) {
  assert(!v.empty());
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ours[i] and baseline[i] were measured next to each other.
inline double MedianPairwiseRatio(const std::vector<double>& ours,
                                  const std::vector<double>& baseline) {
  assert(ours.size() == baseline.size() && !ours.empty());
  std::vector<double> ratios(ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) ratios[i] = ours[i] / baseline[i];
  return Median(ratios);
}

// Prints one line: "<what>: median ratio R over N pairs, target <= T: met" (or "NOT met").
// Returns whether the target was met.
inline bool ReportRatio(const char* what, const std::vector<double>& ours,
                        const std::vector<double>& baseline, double target) {
  const double ratio = MedianPairwiseRatio(ours, baseline);
  const bool met = ratio <= target;
  std::printf("%s: median pairwise ratio %.3f over %zu pairs, target <= %.2f: %s\n", what, ratio,
              ours.size(), target, met ? "met" : "NOT met");
  return met;
}
