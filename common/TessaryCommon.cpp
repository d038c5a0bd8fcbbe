/*
 * Holds three independent groups of free functions: a linear congruential generator, colour
 * conversions and strict text-to-integer parsing. The generator keeps its state in one
 * unsynchronised global that starts at 0, so the sequence is the same in every run until it is
 * seeded or set. Colours pass from packed bytes through doubles to HSL and back without clamping.
 * Text is trimmed, relieved of its sign and parsed as hexadecimal or decimal, and the result is
 * stored only after every check has passed.
 */
#include "common/TessaryCommon.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

std::uint32_t gRandomState = 0;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses at least one hexadecimal digit up to the end; fails when the value needs more than
// 32 bits.
bool ParseHex(std::string_view digits, std::uint32_t& pattern) {
  if (digits.empty()) return false;
  std::uint64_t acc = 0;
  for (char c : digits) {
    const int d = HexDigitValue(c);
    if (d < 0) return false;
    acc = acc * 16 + static_cast<std::uint64_t>(d);
    // Checking after each digit keeps acc below 2^32, so the next multiplication by 16 cannot
    // overflow 64 bits however long the text is.
    if (acc > 0xFFFF'FFFFull) return false;
  }
  pattern = static_cast<std::uint32_t>(acc);
  return true;
}

// Parses at least one decimal digit up to the end; fails when the magnitude exceeds limit
// (at most 2^32, so the sum never overflows).
bool ParseDecimal(std::string_view digits, std::uint64_t limit, std::uint64_t& magnitude) {
  if (digits.empty()) return false;
  std::uint64_t acc = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    acc = acc * 10 + static_cast<std::uint64_t>(c - '0');
    if (acc > limit) return false;
  }
  magnitude = acc;
  return true;
}

// The prefix's length when rest starts with one that introduces hexadecimal digits, else 0.
std::size_t HexPrefixLength(std::string_view rest, const TIntegerGrammar& grammar) {
  if (rest.starts_with("0x") || rest.starts_with("0X")) return 2;
  const bool shortPrefix = rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X');
  return grammar.ShortHexPrefixes && shortPrefix ? 1 : 0;
}

// The value of hexadecimal digits of the given sign.
std::int64_t HexValue(std::uint32_t pattern, bool negative, const TIntegerGrammar& grammar) {
  if (grammar.HexIsBitPattern) {
    // Unsigned negation wraps modulo 2^32, so 0x80000000 maps to itself and reads as -2147483648
    // without signed overflow.
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }
  return negative ? -static_cast<std::int64_t>(pattern) : static_cast<std::int64_t>(pattern);
}

}  // namespace

double UniformRandom() {
  // Unsigned wrap-around supplies the modulo 2^32; from state 0 the first call stores 1 and
  // returns 1/2^32.
  gRandomState = gRandomState * 134775813u + 1u;
  return static_cast<double>(gRandomState) / 4294967296.0;
}

void SeedUniformRandom() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  gRandomState = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks));
}

std::uint32_t UniformRandomState() {
  return gRandomState;
}

void SetUniformRandomState(std::uint32_t state) {
  gRandomState = state;
}

bool IsDarkColor(TColor c) {
  const unsigned sum = unsigned{RedOf(c)} + unsigned{GreenOf(c)} + unsigned{BlueOf(c)};
  // The division truncates: a sum of 383 gives 127 and is dark, 384 gives 128 and is not.
  return sum / 3u < 128u;
}

void ColorToRGBVec(TColor c, TRGBVec& out) {
  out = {RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0};
}

TColor RGBVecToColor(TRGBVec v) {
  // lrint follows the current rounding mode: to nearest, ties to even.
  const auto channel = [](double x) { return static_cast<std::uint8_t>(std::lrint(x * 255.0)); };
  return PackColor(channel(v.R), channel(v.G), channel(v.B));
}

double MaxOf3(TRGBVec v) {
  return std::max(std::max(v.R, v.G), v.B);
}

double MinOf3(TRGBVec v) {
  return std::min(std::min(v.R, v.G), v.B);
}

// Subtraction stops at 360 or below, so 725 becomes 5 and 720 becomes 360; -30 becomes 330.
double WrapHue(double h) {
  if (h > 360.0) {
    while (h > 360.0) h -= 360.0;
  } else if (h < 0.0) {
    while (h < 0.0) h += 360.0;
  }
  return h;
}

void RGBToHSL(TRGBVec v, THSLVec& out) {
  const double max = MaxOf3(v);
  const double min = MinOf3(v);
  const double d = max - min;
  const double s = max + min;

  double h;
  // Greys have no hue, and this test also keeps d = 0 out of the divisions below. Exact comparison
  // works because max and min are copies of channels.
  if (max == min) {
    h = 0.0;
  } else if (max == v.R) {
    // Gives -60 to 60 degrees; WrapHue turns the negative part round, so (1, 0, 0.5) yields -30
    // and then 330.
    h = (v.G - v.B) * 60.0 / d;
  } else if (max == v.G) {
    h = (v.B - v.R) * 60.0 / d + 120.0;
  } else {
    h = (v.R - v.G) * 60.0 / d + 240.0;
  }
  out.H = WrapHue(h);

  if (max == min) {
    out.S = 0.0;
  } else if (s > 1.0) {
    // Here s is below 2, since only white reaches 2 and it took the branch above.
    out.S = d / (2.0 - s);
  } else {
    out.S = d / s;
  }
  out.L = s / 2.0;
}

void HSLToRGB(THSLVec hsl, TRGBVec& out) {
  // q and p are the highest and lowest channel values, with L midway between them; S = 0 makes
  // them equal, which gives grey.
  const double q = hsl.L < 0.5 ? (1.0 + hsl.S) * hsl.L : (hsl.L + hsl.S) - hsl.L * hsl.S;
  const double p = 2.0 * hsl.L - q;
  const double k = hsl.H / 360.0;
  // Red, green and blue read the same curve a third of a turn apart; the loops below bring each
  // position back into 0..1.
  double t[3] = {k + 1.0 / 3.0, k, k - 1.0 / 3.0};
  for (double& x : t) {
    if (x < 0.0) x += 1.0;
  }
  for (double& x : t) {
    if (x > 1.0) x -= 1.0;
  }
  double value[3];
  for (int i = 0; i < 3; ++i) {
    // The curve climbs from p to q in the first sixth, stays at q until one half, and falls back
    // to p at two thirds. For H = 0, S = 1, L = 0.5, q is 1 and p is 0, so red at 1/3 gets 1 and
    // green at 0 gets 0.
    if (t[i] < 1.0 / 6.0) {
      value[i] = p + (q - p) * 6.0 * t[i];
    } else if (t[i] < 0.5) {
      value[i] = q;
    } else if (t[i] < 2.0 / 3.0) {
      value[i] = p + (q - p) * 6.0 * (2.0 / 3.0 - t[i]);
    } else {
      value[i] = p;
    }
  }
  out = {value[0], value[1], value[2]};
}

bool TryTextToInteger(std::string_view text, const TIntegerGrammar& grammar, std::int64_t& value) {
  // Trimming comes before the sign, so a blank between sign and digits is left in place and fails
  // the parse.
  while (!text.empty() && grammar.Before.find(text.front()) != std::string_view::npos) {
    text.remove_prefix(1);
  }
  while (!text.empty() && grammar.After.find(text.back()) != std::string_view::npos) {
    text.remove_suffix(1);
  }
  bool negative = false;
  if (grammar.Sign && !text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }

  std::int64_t result = 0;
  if (const std::size_t prefix = HexPrefixLength(text, grammar); prefix > 0) {
    std::uint32_t pattern = 0;
    // A prefix commits the text to hexadecimal: a bare "0x" fails and is not retried as decimal.
    if (!ParseHex(text.substr(prefix), pattern)) return false;
    result = HexValue(pattern, negative, grammar);
  } else {
    // The largest magnitude the range can take, below 2^32 + 1 for every grammar here.
    const std::uint64_t below =
        grammar.Lowest < 0 ? 0ull - static_cast<std::uint64_t>(grammar.Lowest) : 0;
    const std::uint64_t above =
        grammar.Highest > 0 ? static_cast<std::uint64_t>(grammar.Highest) : 0;
    std::uint64_t magnitude = 0;
    if (!ParseDecimal(text, std::max(below, above), magnitude)) return false;
    result =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  }
  // The decimal limit ignores the sign, so this check settles it: with KDialogIntegers both
  // "2147483648" and "-2147483648" parse, but only the negative one is in range.
  if (result < grammar.Lowest || result > grammar.Highest) return false;
  value = result;
  return true;
}

bool TryTextToInt32(std::string_view text, std::int32_t& value) {
  std::int64_t result = 0;
  if (!TryTextToInteger(text, KDialogIntegers, result)) return false;
  // The grammar's range is that of a signed 32-bit integer, so the cast loses nothing.
  value = static_cast<std::int32_t>(result);
  return true;
}
