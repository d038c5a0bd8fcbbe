#pragma once

// Shared helpers with no window-system dependency: integer clamping, the program's
// random generator, packed-colour and HSL conversions, and text-to-integer conversion.

#include <cstdint>
#include <string_view>

// A packed colour 0x00BBGGRR: red in the low byte, bits 24-31 ignored.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

constexpr std::uint8_t RedOf(TColor c) {
  return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t GreenOf(TColor c) {
  return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(TColor c) {
  return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}
constexpr TColor PackColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

// min(max(v, lo), hi): the upper bound is applied last, so hi wins when hi < lo.
constexpr std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  const std::int32_t atLeastLo = v < lo ? lo : v;
  return atLeastLo > hi ? hi : atLeastLo;
}

// --- Random numbers -------------------------------------------------------------------------
// A 32-bit linear congruential generator: state := state * 134775813 + 1 (mod 2^32), and the
// result is the new state / 2^32, a uniform double in [0, 1). One generator per process, used
// on the user-interface thread only.

double UniformRandom();
// Seeds the generator from the low 32 bits of a high-resolution clock.
void SeedUniformRandom();
// The generator's state, for tests and for repeating a run.
std::uint32_t UniformRandomState();
void SetUniformRandomState(std::uint32_t state);

// --- Colour --------------------------------------------------------------------------------

// R, G, B, each in [0, 1].
struct TRGBVec {
  double R = 0.0;
  double G = 0.0;
  double B = 0.0;
};

// Hue in degrees [0, 360]; saturation and lightness in [0, 1].
struct THSLVec {
  double H = 0.0;
  double S = 0.0;
  double L = 0.0;
};

// True when the integer mean of the three channels is below 128.
bool IsDarkColor(TColor c);
void ColorToRGBVec(TColor c, TRGBVec& out);
// Each channel times 255, rounded to nearest with ties to even. Channels are expected in [0, 1].
TColor RGBVecToColor(TRGBVec v);
double MaxOf3(TRGBVec v);
double MinOf3(TRGBVec v);
// Brings a hue into [0, 360] by whole turns; 360 itself stays 360.
double WrapHue(double h);
void RGBToHSL(TRGBVec v, THSLVec& out);
void HSLToRGB(THSLVec hsl, TRGBVec& out);

// --- Text to integer -------------------------------------------------------------------------
// One parser for whole numbers, with the rules each caller writes them by. Common to every
// grammar: decimal digits are 0-9; hexadecimal digits (0-9, a-f, A-F) follow "0x" or "0X",
// there is at least one, and their value must fit in 32 bits (leading zeros do not count).
// Anything the grammar does not allow, anywhere, fails.
struct TIntegerGrammar {
  // Characters that may stand before the number, and after it, and are ignored.
  std::string_view Before;
  std::string_view After;
  // At most one "+" or "-" may stand right before the digits (or their prefix).
  bool Sign = false;
  // "$", "x" and "X" introduce hexadecimal digits as well.
  bool ShortHexPrefixes = false;
  // A hexadecimal value is a 32-bit pattern read as a signed 32-bit integer, negated after "-"
  // modulo 2^32 ("$FFFFFFFF" is -1, "-$FFFFFFFF" is 1). Otherwise it is its plain value,
  // negated after "-".
  bool HexIsBitPattern = false;
  // Every value, decimal or hexadecimal, must lie within [Lowest, Highest].
  std::int64_t Lowest = 0;
  std::int64_t Highest = 0;
};

// The speed dialog's numbers: leading spaces (the space character only), at most one sign,
// then decimal digits within the signed 32-bit range, or a "$", "x", "X", "0x" or "0X" prefix
// and hexadecimal digits taken as a 32-bit pattern. Nothing may follow, not even a blank.
inline constexpr TIntegerGrammar KDialogIntegers{
    " ", "", true, true, true, -2'147'483'648LL, 2'147'483'647LL};
// The command line's whole numbers: spaces and tabs before and after are ignored; no sign;
// decimal digits, or "0x" or "0X" and hexadecimal digits; a value from 0 to 2^32 - 1. A
// caller narrows the range to what its option allows.
inline constexpr TIntegerGrammar KCommandLineIntegers{" \t", " \t", false,          false,
                                                      false, 0,     4'294'967'295LL};

// Converts text to an integer by grammar. On failure returns false and leaves value untouched.
bool TryTextToInteger(std::string_view text, const TIntegerGrammar& grammar, std::int64_t& value);

// TryTextToInteger by KDialogIntegers, for the speed dialog: text to a signed 32-bit integer.
// On failure returns false and leaves value untouched.
bool TryTextToInt32(std::string_view text, std::int32_t& value);
