#include "common/PercentText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Nearest at one decimal; none and all are said only when exactly so.
TEST(PercentTextTest, RoundsToTheNearestTenthAndBoundsTheEnds) {
  struct Case {
    double percent;
    const char* text;
  } const cases[] = {
      {74.68, "74.7"}, {2.298, "2.3"}, {3.87, "3.9"},    {19.08, "19.1"},        {99.96, "> 99.9"},
      {0.04, "< 0.1"}, {0.0, "0.0"},   {100.0, "100.0"}, {0.05, "0.1"},          {99.94, "99.9"},
      {2.33, "2.3"},   {50.0, "50.0"}, {1e-9, "< 0.1"},  {100 - 1e-9, "> 99.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentText(c.percent), c.text) << c.percent;
}

// Shares of whole counts, as the coverage grid and the run's steps give them.
TEST(PercentTextTest, SharesOfCounts) {
  struct Case {
    const char* name;
    std::int64_t part;
    std::int64_t whole;
    const char* text;
  } const cases[] = {
      {"one cell of the grid", 1, 65'536, "< 0.1"},
      {"no cell", 0, 65'536, "0.0"},
      {"every cell", 65'536, 65'536, "100.0"},
      {"all but one cell", 65'535, 65'536, "> 99.9"},
      {"a row of cells, 0.39 %", 256, 65'536, "0.4"},
      {"the first step of a long run", 1, 100'000'000, "< 0.1"},
      {"one step short of a long run", 99'999'999, 100'000'000, "> 99.9"},
      {"slope 1/2 exact, 2.33 %", 1'527, 65'536, "2.3"},
      {"a quarter", 250'000, 1'000'000, "25.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentText(c.part, c.whole), c.text) << c.name;
}

}  // namespace
