/*
 * Turns a typed run length into a number and a number back into grouped text, with no state kept
 * between calls. Parse trims the text and hands it to Value, which picks the notation by the first
 * mark it finds: a caret, then an e, else plain or grouped digits. Each notation is reduced to a
 * string of digits and a power of ten, so Scaled alone does the multiplying and the upper bound.
 * The caller's range is applied last, in Parse. Problem only words a refusal and does not parse
 * the text again.
 */
#include "app/workspace/RunLength.h"

#include <algorithm>
#include <cctype>

namespace RunLength {

namespace {

// Compares characters directly, so the locale plays no part and a negative char, as in UTF-8 text,
// is simply no digit.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Empty text is refused, which is what turns away "1e", "10^" and "e5".
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// digits (no sign) times 10^exponent, when whole and at most Max; nothing otherwise. Zeros
// that the exponent cancels are dropped first, and nothing longer than Max's digits is
// multiplied out, so no step leaves 64 bits.
std::optional<std::int64_t> Scaled(std::string_view digits, std::int64_t exponent) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  // All zeros give 0 whatever the exponent. Past this line the first digit is not 0, so the loop
  // below stops before digits runs empty.
  if (digits.empty()) return 0;
  // "2500e-2" becomes 25 with exponent 0, while "25e-1" keeps exponent -1 and is refused.
  while (exponent < 0 && digits.back() == '0') {
    digits.remove_suffix(1);
    ++exponent;
  }
  if (exponent < 0) return std::nullopt;  // not whole
  constexpr std::int64_t KMaxDigits = 9;  // Max has 9 digits
  // The product has exactly this many digits, so the check must come before the loops that
  // multiply: an exponent may be as large as 999.
  if (static_cast<std::int64_t>(digits.size()) + exponent > KMaxDigits) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  for (; exponent > 0; --exponent) value *= 10;
  if (value > Max) return std::nullopt;
  return value;
}

// "1 000 000": a first group of one to three digits, then groups of exactly three.
std::optional<std::string> Ungrouped(std::string_view text) {
  if (text.find(' ') == std::string_view::npos) {
    if (!AllDigits(text)) return std::nullopt;
    return std::string(text);
  }
  std::string digits;
  std::size_t group = 0;
  bool first = true;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The end of the text closes a group as a space does, so the last group meets the same rule:
    // "1 00" and "1000 000" are refused, and a double space fails as an empty group.
    if (i == text.size() || text[i] == ' ') {
      if (group == 0 || (first ? group > 3 : group != 3)) return std::nullopt;
      first = false;
      group = 0;
    } else if (IsDigit(text[i])) {
      digits += text[i];
      ++group;
    } else {
      return std::nullopt;
    }
  }
  return digits;
}

// A whole exponent: an optional sign, then up to three digits.
std::optional<std::int64_t> Exponent(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!AllDigits(text) || text.size() > 3) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return negative ? -value : value;
}

std::optional<std::int64_t> Value(std::string_view text) {
  if (const std::size_t caret = text.find('^'); caret != std::string_view::npos) {
    if (text.substr(0, caret) != "10") return std::nullopt;
    const std::optional<std::int64_t> exponent = Exponent(text.substr(caret + 1));
    if (!exponent || *exponent < 0) return std::nullopt;
    return Scaled("1", *exponent);
  }
  if (const std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
    const std::optional<std::int64_t> exponent = Exponent(text.substr(e + 1));
    if (!exponent) return std::nullopt;
    std::string_view mantissa = text.substr(0, e);
    const std::size_t point = mantissa.find('.');
    // Without a point, find gives npos and substr takes the whole mantissa.
    std::string digits(mantissa.substr(0, point));
    std::int64_t shift = 0;
    if (point != std::string_view::npos) {
      const std::string_view fraction = mantissa.substr(point + 1);
      if (!fraction.empty() && !AllDigits(fraction)) return std::nullopt;
      digits += fraction;
      shift = static_cast<std::int64_t>(fraction.size());
    }
    // Checked after joining, so one side of the point may be empty (".5e1" is 5, "5.e3" is 5000)
    // but not both.
    if (!AllDigits(digits)) return std::nullopt;
    // "2.5E6" arrives as digits 25 and shift 1, hence 25 times 10^5.
    return Scaled(digits, *exponent - shift);
  }
  const std::optional<std::string> digits = Ungrouped(text);
  if (!digits) return std::nullopt;
  return Scaled(*digits, 0);
}

}  // namespace

std::optional<std::int32_t> Parse(std::string_view text, const TWholeRange& range) {
  const std::optional<std::int64_t> value = Value(Trimmed(text));
  if (!value || !range.Allows(*value)) return std::nullopt;
  // The narrowing loses nothing, as Scaled has refused values above Max.
  return static_cast<std::int32_t>(*value);
}

std::string Problem(std::string_view text, const TWholeRange& range) {
  constexpr std::size_t KShown = 60;
  // The limit counts bytes, so text with multi-byte characters shows fewer than 60 of them.
  std::size_t end = std::min(text.size(), KShown);
  // Never half a character: a cut inside a UTF-8 sequence goes back to its start.
  while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  std::string shown;
  for (const char c : text.substr(0, end)) {
    // One line: a control character would break it.
    shown += std::iscntrl(static_cast<unsigned char>(c)) ? '?' : c;
  }
  if (end < text.size()) shown += "...";
  return "bad steps '" + shown + "': expected a whole number " + range.Words().toStdString();
}

std::string Grouped(std::int32_t steps) {
  const std::string digits = std::to_string(steps);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes in where the digits left are a multiple of three: 1000000 gets one with 6 left
    // and one with 3 left. Without i > 0, 100000 would start with a space.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace RunLength
