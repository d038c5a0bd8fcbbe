/*
 * Checks the shared helpers for clamping, random numbers, colours and reading integers from text.
 * Colours are taken from packed form to RGB to HSL and back, and have to return to the same packed
 * value. The two integer grammars are run from tables of accepted and refused texts, where a
 * refusal must also leave the caller's variable alone. The random generator keeps one shared
 * state, so the tests that use it set that state first.
 */
#include "common/TessaryCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The lower bound is applied first and the upper one last. With bounds 0 and -1, the value -7 is
// raised to 0 and then cut to -1.
TEST(Clamp, UpperBoundWinsWhenBoundsCross) {
  EXPECT_EQ(Clamp(5, 0, 10), 5);
  EXPECT_EQ(Clamp(-3, 0, 10), 0);
  EXPECT_EQ(Clamp(11, 0, 10), 10);
  EXPECT_EQ(Clamp(5, 0, -1), -1);
  EXPECT_EQ(Clamp(-7, 0, -1), -1);
}

// Each call replaces the state by state * 134775813 + 1 modulo 2^32 and returns the new state
// divided by 2^32. From 0 the states are 1, 134775814 and 3698175007. Dividing by a power of two
// loses nothing in a double, so exact comparison is right here.
TEST(UniformRandom, FollowsTheLinearCongruentialSequence) {
  SetUniformRandomState(0);
  EXPECT_EQ(UniformRandom(), 1.0 / 4294967296.0);
  EXPECT_EQ(UniformRandomState(), 1u);
  EXPECT_EQ(UniformRandom(), 134775814.0 / 4294967296.0);
  EXPECT_EQ(UniformRandom(), 3698175007.0 / 4294967296.0);
  EXPECT_EQ(UniformRandomState(), 3698175007u);

  SetUniformRandomState(0xDEADBEEF);
  // Two results are dropped so that the check falls on the third state, after the product has
  // wrapped past 32 bits.
  UniformRandom();
  UniformRandom();
  const double third = UniformRandom();
  EXPECT_EQ(UniformRandomState(), 0x973E7AD2u);
  EXPECT_EQ(third, 0x973E7AD2u / 4294967296.0);
}

TEST(UniformRandom, StaysInTheHalfOpenUnitInterval) {
  // The state just before wrapping to zero gives the largest result.
  SetUniformRandomState(0xFFFF'FFFFu);
  const double afterWrap = UniformRandom();
  EXPECT_GE(afterWrap, 0.0);
  for (int i = 0; i < 10000; ++i) {
    const double r = UniformRandom();
    ASSERT_GE(r, 0.0);
    // The largest state, 0xFFFFFFFF, over 2^32 is still below 1, so the upper end is never
    // reached.
    ASSERT_LT(r, 1.0);
  }
}

// The limit lies at an average of 128: a sum of 383 is still dark, and 384 no longer is.
TEST(IsDarkColor, DividesTheChannelSumByThree) {
  EXPECT_TRUE(IsDarkColor(PackColor(128, 128, 127)));
  EXPECT_FALSE(IsDarkColor(PackColor(128, 128, 128)));
  EXPECT_TRUE(IsDarkColor(clBlack));
  EXPECT_FALSE(IsDarkColor(clWhite));
  EXPECT_TRUE(IsDarkColor(0xFF000000u)) << "bits 24-31 are ignored";
}

// Hue is in degrees, saturation and lightness run from 0 to 1.
struct HslCase {
  const char* name;
  TColor color;
  double h, s, l;
};

class ColorToHsl : public ::testing::TestWithParam<HslCase> {};

TEST_P(ColorToHsl, ConvertsAndComesBack) {
  const HslCase& c = GetParam();
  TRGBVec rgb;
  ColorToRGBVec(c.color, rgb);
  THSLVec hsl;
  RGBToHSL(rgb, hsl);
  EXPECT_NEAR(hsl.H, c.h, 1e-9);
  EXPECT_NEAR(hsl.S, c.s, 1e-9);
  EXPECT_NEAR(hsl.L, c.l, 1e-9);
  TRGBVec back;
  HSLToRGB(hsl, back);
  // Only the low 24 bits carry the channels, so anything above them in the input is masked off
  // before comparing.
  EXPECT_EQ(RGBVecToColor(back), c.color & 0xFFFFFFu);
}

// For buttonBlue the largest channel is blue and the smallest red, so the hue is 240 + 60 * (81 -
// 124) / (255 - 81), about 225.17. Magenta comes out at -60 by the same rule for red and is turned
// to 300. Greys have no hue, and 0 stands in for it.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorToHsl,
    ::testing::Values(
        HslCase{"black", clBlack, 0, 0, 0}, HslCase{"white", clWhite, 0, 0, 1},
        HslCase{"grey", PackColor(100, 100, 100), 0, 0, 100 / 255.0},
        HslCase{"red", PackColor(255, 0, 0), 0, 1, 0.5},
        HslCase{"green", PackColor(0, 255, 0), 120, 1, 0.5},
        HslCase{"blue", PackColor(0, 0, 255), 240, 1, 0.5},
        HslCase{"magentaWrapsTo300", PackColor(255, 0, 255), 300, 1, 0.5},
        HslCase{"buttonBlue", PackColor(81, 124, 255), 225.17241379310346, 1, (81 + 255) / 510.0},
        HslCase{"darkOrange", PackColor(67, 50, 0), 44.776119402985074, 1, 67 / 510.0}),
    [](const auto& p) { return std::string(p.param.name); });

// The hue of 123 is there to show that it has no effect once the saturation is 0.
TEST(HSLToRGB, ZeroSaturationGivesTheLightnessInEveryChannel) {
  for (double l : {0.0, 0.25, 0.5, 0.8, 1.0}) {
    TRGBVec rgb;
    HSLToRGB({123.0, 0.0, l}, rgb);
    EXPECT_DOUBLE_EQ(rgb.R, l);
    EXPECT_DOUBLE_EQ(rgb.G, l);
    EXPECT_DOUBLE_EQ(rgb.B, l);
  }
}

TEST(HSLToRGB, TruncatedButtonHueStillRoundsBackToTheButtonColour) {
  TRGBVec rgb;
  ColorToRGBVec(PackColor(81, 124, 255), rgb);
  THSLVec hsl;
  RGBToHSL(rgb, hsl);
  // Dropping the fraction of 225.17 moves green to 81 + 174 * 15 / 60, which is 124.5 on paper.
  // The double lands just below that, as the two bounds further down pin, and rounds to the
  // original 124.
  hsl.H = std::trunc(hsl.H);
  ASSERT_EQ(hsl.H, 225.0);
  TRGBVec back;
  HSLToRGB(hsl, back);
  EXPECT_LT(back.G * 255.0, 124.5);
  EXPECT_GT(back.G * 255.0, 124.4);
  EXPECT_EQ(RGBVecToColor(back), PackColor(81, 124, 255));
}

TEST(RGBVecToColor, RoundsHalfwayToEven) {
  // 0.5/255 and 1.5/255 scale back to exact halves.
  EXPECT_EQ(RedOf(RGBVecToColor({0.5 / 255.0, 0, 0})), 0);
  // Rounding halves away from zero would give 1, 2 and 3 for these three inputs; going to the even
  // neighbour gives 0, 2 and 2.
  EXPECT_EQ(RedOf(RGBVecToColor({1.5 / 255.0, 0, 0})), 2);
  EXPECT_EQ(RedOf(RGBVecToColor({2.5 / 255.0, 0, 0})), 2);
}

// The result lies from 0 to 360 with both ends possible: whole turns above zero end at 360, zero
// and whole turns below it end at 0. Code that takes a hue from here has to accept 360 as well as
// 0.
TEST(WrapHue, KeepsWholeTurnsOutAndLeaves360) {
  EXPECT_EQ(WrapHue(360.0), 360.0);
  EXPECT_EQ(WrapHue(0.0), 0.0);
  EXPECT_EQ(WrapHue(-60.0), 300.0);
  EXPECT_EQ(WrapHue(-720.0), 0.0);
  EXPECT_EQ(WrapHue(725.0), 5.0);
  EXPECT_EQ(WrapHue(720.0), 360.0);
}

// The value counts only where ok is true; the refused cases carry 0 as a filler.
struct IntCase {
  const char* name;
  const char* text;
  bool ok;
  std::int32_t value;
};

class TextToInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToInt, AcceptsExactlyTheGrammar) {
  const IntCase& c = GetParam();
  // A start value that no case in the table expects, so a write on failure cannot go unnoticed.
  std::int32_t value = 4242;
  EXPECT_EQ(TryTextToInt32(c.text, value), c.ok) << '"' << c.text << '"';
  EXPECT_EQ(value, c.ok ? c.value : 4242) << "failure leaves the value untouched";
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Decimal numbers are checked against the signed range, but hexadecimal ones are taken as a 32-bit
// pattern, so $FFFFFFFF reads as -1 and -$FFFFFFFF as 1. Negating 0x80000000 wraps round to the
// minimum again. Width is counted without leading zeros, which is why $00000000FF passes and
// $100000000 does not. Spaces may stand only in front of the sign.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToInt,
    ::testing::Values(
        IntCase{"plain", "100", true, 100}, IntCase{"negative", "-5", true, -5},
        IntCase{"large", "5000000", true, 5000000}, IntCase{"plus", "+7", true, 7},
        IntCase{"leadingSpaces", "  12", true, 12}, IntCase{"leadingZeros", "007", true, 7},
        IntCase{"maxDecimal", "2147483647", true, kMax},
        IntCase{"minDecimal", "-2147483648", true, kMin},
        IntCase{"aboveMaxDecimal", "2147483648", false, 0},
        IntCase{"belowMinDecimal", "-2147483649", false, 0},
        IntCase{"hugeDecimal", "99999999999999999999", false, 0},
        IntCase{"dollarHex", "$FF", true, 255}, IntCase{"lowerHex", "0xff", true, 255},
        IntCase{"xPrefix", "x10", true, 16}, IntCase{"upperXPrefix", "X10", true, 16},
        IntCase{"zeroUpperX", "0X1a", true, 26},
        IntCase{"hexAllOnesIsMinusOne", "$FFFFFFFF", true, -1},
        IntCase{"hexSignBit", "0x80000000", true, kMin},
        IntCase{"negatedHex", "-$FFFFFFFF", true, 1},
        IntCase{"negatedHexSignBit", "-0x80000000", true, kMin},
        IntCase{"hexLeadingZerosDoNotCount", "$00000000FF", true, 255},
        IntCase{"hexTooWide", "$100000000", false, 0},
        IntCase{"prefixWithoutDigits", "0x", false, 0}, IntCase{"dollarAlone", "$", false, 0},
        IntCase{"badHexDigit", "$FG", false, 0}, IntCase{"empty", "", false, 0},
        IntCase{"onlySpaces", "   ", false, 0}, IntCase{"trailingSpace", "12 ", false, 0},
        IntCase{"blankAfterSign", "- 1", false, 0}, IntCase{"signAlone", "-", false, 0},
        IntCase{"twoSigns", "+-1", false, 0}, IntCase{"letters", "abc", false, 0},
        IntCase{"tabIsNotASpace", "\t1", false, 0}, IntCase{"decimalPoint", "1.5", false, 0},
        IntCase{"digitThenX", "00x1", false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The same parser by the command line's rules: blanks around the number, no sign, "0x" only.
struct CommandLineIntCase {
  const char* name;
  const char* text;
  bool ok;
  // 64 bits wide, because the largest accepted number, 4294967295, does not fit in a signed 32-bit
  // one.
  std::int64_t value;
};

class CommandLineInteger : public ::testing::TestWithParam<CommandLineIntCase> {};

TEST_P(CommandLineInteger, AcceptsExactlyTheGrammar) {
  const CommandLineIntCase& c = GetParam();
  std::int64_t value = 4242;
  EXPECT_EQ(TryTextToInteger(c.text, KCommandLineIntegers, value), c.ok) << '"' << c.text << '"';
  EXPECT_EQ(value, c.ok ? c.value : 4242) << "failure leaves the value untouched";
}

// Both notations share the upper limit of 2^32 - 1, and hexadecimal is unsigned here: 0xDEADbeef
// stays positive, where the other grammar would make a pattern with that top bit negative. Tabs
// count as blanks here, and blanks are also allowed after the number, but not inside it or behind
// the prefix.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineInteger,
    ::testing::Values(CommandLineIntCase{"decimal", "12345", true, 12345},
                      CommandLineIntCase{"zero", "0", true, 0},
                      CommandLineIntCase{"largest", "4294967295", true, 4294967295},
                      CommandLineIntCase{"tooLarge", "4294967296", false, 0},
                      CommandLineIntCase{"hugeDecimal", "99999999999999999999", false, 0},
                      CommandLineIntCase{"hex", "0xDEADbeef", true, 0xDEADBEEF},
                      CommandLineIntCase{"upperX", "0XFF", true, 255},
                      CommandLineIntCase{"hexTooWide", "0x100000000", false, 0},
                      CommandLineIntCase{"hexLeadingZeros", "0x00000000FF", true, 255},
                      CommandLineIntCase{"spacesAndTabsAround", " \t 7\t ", true, 7},
                      CommandLineIntCase{"blanksAroundHex", "  0x10\t", true, 16},
                      CommandLineIntCase{"blankInside", "1 2", false, 0},
                      CommandLineIntCase{"blankAfterPrefix", "0x 1", false, 0},
                      CommandLineIntCase{"onlyBlanks", " \t ", false, 0},
                      CommandLineIntCase{"empty", "", false, 0},
                      CommandLineIntCase{"newlineIsNotABlank", "\n1", false, 0},
                      CommandLineIntCase{"noSign", "-1", false, 0},
                      CommandLineIntCase{"noPlus", "+1", false, 0},
                      CommandLineIntCase{"noDollar", "$FF", false, 0},
                      CommandLineIntCase{"noBareX", "x10", false, 0},
                      CommandLineIntCase{"prefixAlone", "0x", false, 0},
                      CommandLineIntCase{"decimalPoint", "1.0", false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
