#pragma once

// A run's length (its points) as a person types it, and its limits: the Run Length dialog reads
// it here, and says what is wrong in the words the command line uses for --steps.
//
// Grammar, spaces and tabs around the whole ignored:
//   1000000        digits
//   1 000 000      digits in groups of three after the first, one space between groups
//   1e6, 2.5E6     a decimal number times a power of ten, when the product is whole
//   10^6           a power of ten
// The value must lie within a range: by default the program's path lengths,
// MinPathLength..MaxPathLength (ValueLimits::Steps); the Run Length dialog asks within
// ValueLimits::AskedSteps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup/ValueLimits.h"
#include "sim/PathIntegrator.h"

namespace RunLength {

inline constexpr std::int32_t Min = MinPathLength;
inline constexpr std::int32_t Max = MaxPathLength;

// The points text names, or nothing when it is not a number of this grammar or lies outside
// range.
std::optional<std::int32_t> Parse(std::string_view text,
                                  const TWholeRange& range = ValueLimits::Steps);

// What is wrong with text, as one line: "bad steps 'TEXT': expected a whole number from 2 to
// 100000000" (TEXT cut to its first 60 characters; the range's words), as the command line says
// it for --steps.
std::string Problem(std::string_view text, const TWholeRange& range = ValueLimits::Steps);

// A length as the dialog offers it: digits in groups of three, "1 000 000".
std::string Grouped(std::int32_t steps);

}  // namespace RunLength
