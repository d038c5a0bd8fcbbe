// The viridis ramp: its published samples land on their steps, the steps between are straight
// lines rounded to the nearest level, and the whole table stays as it was (pictures and videos
// are compared byte for byte).

#include "common/ColourRamp.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ColourRamp, StepsAreTheSamplesAndTheLinesBetween) {
  struct Case {
    const char* name;
    int step;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {"first sample, dark violet", 0, 0xFF440154u},
      {"a sample inside", 128, 0xFF21918Cu},
      {"the last sample before the short span", 240, 0xFFD8E219u},
      {"last step, yellow", 255, 0xFFFDE725u},
      {"halfway between two samples, green 12.5 rounds up", 8, 0xFF460D5Fu},
      {"inside the 15-step span at the top", 250, 0xFFF1E521u},
  };
  for (const Case& c : cases) EXPECT_EQ(ColourRamp::Colour(c.step), c.colour) << c.name;
}

TEST(ColourRamp, WholeRampIsOpaqueAndUnchanged) {
  std::uint32_t digest = 2166136261u;  // FNV-1a over the 256 values
  for (int step = 0; step < ColourRamp::Steps; ++step) {
    const std::uint32_t colour = ColourRamp::Colour(step);
    EXPECT_EQ(colour >> 24, 0xFFu) << "step " << step;
    digest = (digest ^ colour) * 16777619u;
  }
  EXPECT_EQ(digest, 2009593946u);
}

}  // namespace
