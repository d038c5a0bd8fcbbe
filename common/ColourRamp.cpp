/*
 * Expands a short list of colour samples into a table with one opaque colour per step, built on
 * the first lookup and only indexed after that.
 */
#include "common/ColourRamp.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace {

// Built from viridis's published samples at steps 0, 16, ..., 240 and 255, straight lines in
// RGB between them: the ramp bends slowly enough for that to stay close to its full table.
struct TRampSample {
  int Step;
  std::uint32_t Colour;  // 0xRRGGBB
};
// Steps must rise strictly from 0 to Steps - 1: each gap is a divisor, and a step left uncovered
// would stay 0, fully transparent.
constexpr TRampSample RampSamples[] = {
    {0, 0x440154},   {16, 0x48186a},  {32, 0x472d7b},  {48, 0x424086},  {64, 0x3b528b},
    {80, 0x33638d},  {96, 0x2c728e},  {112, 0x26828e}, {128, 0x21918c}, {144, 0x1fa088},
    {160, 0x28ae80}, {176, 0x3fbc73}, {192, 0x5ec962}, {208, 0x84d44b}, {224, 0xaddc30},
    {240, 0xd8e219}, {255, 0xfde725},
};

// Signed, so that a falling channel gives a negative difference when mixed.
constexpr int Channel(std::uint32_t colour, int shift) {
  return static_cast<int>((colour >> shift) & 0xFFu);
}

std::array<std::uint32_t, ColourRamp::Steps> MakeRamp() {
  std::array<std::uint32_t, ColourRamp::Steps> ramp{};
  for (std::size_t s = 0; s + 1 < std::size(RampSamples); ++s) {
    const TRampSample& a = RampSamples[s];
    const TRampSample& b = RampSamples[s + 1];
    // Both ends are included, so an inner sample is written twice, with the same colour: f is 1,
    // then 0.
    for (int step = a.Step; step <= b.Step; ++step) {
      const double f = static_cast<double>(step - a.Step) / (b.Step - a.Step);
      auto mix = [f, &a, &b](int shift) {
        const int from = Channel(a.Colour, shift);
        const int to = Channel(b.Colour, shift);
        // At step 8, f is 0.5 and red goes from 68 to 72, giving 70.
        return static_cast<std::uint32_t>(std::lround(from + f * (to - from)));
      };
      ramp[static_cast<std::size_t>(step)] = 0xFF000000u | mix(16) << 16 | mix(8) << 8 | mix(0);
    }
  }
  return ramp;
}

}  // namespace

std::uint32_t ColourRamp::Colour(int step) {
  static const std::array<std::uint32_t, Steps> ramp = MakeRamp();
  // The index is unchecked, so the caller must keep step within 0..Steps - 1.
  return ramp[static_cast<std::size_t>(step)];
}
