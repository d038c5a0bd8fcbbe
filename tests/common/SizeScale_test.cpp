// The one rule by which texts and marks grow with the window: the smaller of the width's and
// the height's ratio to the default client, never below 1, and whole lengths rounded from it.

#include "common/SizeScale.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeScale, SmallerRatioToTheDefaultClientNeverBelowOne) {
  const struct {
    const char* name;
    int width, height;
    double scale;
  } cases[] = {
      {"the default client", 784, 564, 1.0},
      {"smaller than the default", 450, 150, 1.0},
      {"wider only", 3000, 564, 1.0},
      {"higher only", 784, 2000, 1.0},
      {"twice each way", 1568, 1128, 2.0},
      {"full HD: the height decides", 1920, 1080, 1080.0 / 564},
      {"a tall window: the width decides", 1000, 1400, 1000.0 / 784},
      {"a projector's window", 1560, 1120, 1120.0 / 564},
      {"one side of a pair at the default size", 392, 564, 1.0},
      {"an empty client", 0, 0, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(SizeScale::Of(c.width, c.height), c.scale) << c.name;
  }
}

TEST(SizeScale, WholeLengthsRoundToTheNearestAndNeverShrink) {
  const struct {
    int length;
    double scale;
    int scaled;
  } cases[] = {
      {11, 1.0, 11},   {11, 1.04, 11}, {11, 1.05, 12}, {11, 2.0, 22},
      {11, 1.915, 21}, {4, 1.1, 4},    {4, 1.2, 5},    {11, 0.5, 11},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeScale::Scaled(c.length, c.scale), c.scaled) << c.length << " at " << c.scale;
  }
}

}  // namespace
