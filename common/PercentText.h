#pragma once

// The one way a share is written for people: the readout, the coverage plot, the coverage table
// and the help all show a percentage by this rule, so that what the screen says agrees with the
// exact fractions the files keep.
//
// Nearest at one decimal, as printf's "%.1f" rounds (74.68 gives "74.7", 2.298 gives "2.3").
// A share that would round to 0.0 or 100.0 without being exactly that says so: "< 0.1" and
// "> 99.9", so that "0.0" means none of it and "100.0" all of it. No percent sign: the caller
// writes "%" or " %" as its own text does.

#include <cstdint>
#include <string>

// percent: a share in percent, 0 to 100.
std::string PercentText(double percent);

// The share part / whole in percent (0 <= part <= whole, whole > 0); exactly "0.0" only for
// part 0 and "100.0" only for part == whole.
std::string PercentText(std::int64_t part, std::int64_t whole);
