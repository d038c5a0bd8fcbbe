#include "common/PercentText.h"

#include <cstdio>

namespace {

// The rounded text, or the honest bound where rounding would claim none or all.
std::string Bounded(double percent, bool none, bool all) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", percent);
  const std::string rounded = text;
  if (rounded == "0.0" && !none) return "< 0.1";
  if (rounded == "100.0" && !all) return "> 99.9";
  return rounded;
}

}  // namespace

std::string PercentText(double percent) {
  return Bounded(percent, percent == 0.0, percent == 100.0);
}

std::string PercentText(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return "0.0";
  return Bounded(100.0 * static_cast<double>(part) / static_cast<double>(whole), part == 0,
                 part == whole);
}
