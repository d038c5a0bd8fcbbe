#include "app/workspace/RunLength.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Every way of writing a length the dialog takes, and what it refuses.
TEST(RunLengthTest, ReadsDigitsGroupsPowersAndExponents) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> steps;
  } const cases[] = {
      {"1000000", 1'000'000},
      {"1 000 000", 1'000'000},
      {"  1 000 000\t", 1'000'000},
      {"1e6", 1'000'000},
      {"1E6", 1'000'000},
      {"2.5e6", 2'500'000},
      {"10^6", 1'000'000},
      {"10^8", 100'000'000},
      {"12 345", 12'345},
      {"1000", 1'000},
      {"2", 2},
      {"1.5e0", std::nullopt},      // not whole
      {"1.23456e3", std::nullopt},  // not whole
      {"10 00", std::nullopt},      // groups of three
      {"1  000", std::nullopt},     // one space between groups
      {"1,000", std::nullopt},
      {"1000 000 0", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"-1000", std::nullopt},
      {"1e", std::nullopt},
      {"e6", std::nullopt},
      {"2^6", std::nullopt},  // powers of ten only
      {"10^", std::nullopt},
      {"10^-2", std::nullopt},
      {"0x100", std::nullopt},
      {"1e6x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RunLength::Parse(c.text), c.steps) << '"' << c.text << '"';
}

// The limits are the program's path lengths; past them, even by far, nothing overflows.
TEST(RunLengthTest, KeepsWithinTheLimits) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> steps;
  } const cases[] = {
      {"1", std::nullopt},
      {"0", std::nullopt},
      {"0e9", std::nullopt},
      {"100000000", MaxPathLength},
      {"100 000 001", std::nullopt},
      {"1e8", MaxPathLength},
      {"1.00000001e8", std::nullopt},
      {"10^9", std::nullopt},
      {"1e999", std::nullopt},
      {"10^999", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"1000000000000000000000e-13", MaxPathLength},
  };
  for (const Case& c : cases) EXPECT_EQ(RunLength::Parse(c.text), c.steps) << '"' << c.text << '"';
  EXPECT_EQ(RunLength::Min, MinPathLength);
  EXPECT_EQ(RunLength::Max, MaxPathLength);
}

// The message is the command line's for --steps, one line, quoting at most 60 characters.
TEST(RunLengthTest, SaysWhatIsWrongAsTheCommandLineDoes) {
  EXPECT_EQ(RunLength::Problem("10^9"),
            "bad steps '10^9': expected a whole number from 2 to 100000000");
  const std::string longText(80, '7');
  EXPECT_EQ(RunLength::Problem(longText), "bad steps '" + std::string(60, '7') +
                                              "...': expected a whole number from 2 to "
                                              "100000000");
  EXPECT_EQ(RunLength::Problem("1\n2").find('\n'), std::string::npos);
}

TEST(RunLengthTest, OffersGroupsOfThree) {
  EXPECT_EQ(RunLength::Grouped(1'000'000), "1 000 000");
  EXPECT_EQ(RunLength::Grouped(100'000'000), "100 000 000");
  EXPECT_EQ(RunLength::Grouped(12'345), "12 345");
  EXPECT_EQ(RunLength::Grouped(999), "999");
  EXPECT_EQ(RunLength::Parse(RunLength::Grouped(12'345)), 12'345) << "reads back";
}

}  // namespace
