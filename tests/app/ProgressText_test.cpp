// The line under a progress indication: steps done of the total, the share, the time left.

#include "app/window/ProgressText.h"

#include <gtest/gtest.h>

namespace {

// The time left is the pace so far carried on and rounded up: 400 steps in 1 s leave 999601, so
// 2499.0025 s, said as 41 min 40 s. Counts past the total are shown as the total.
TEST(ProgressLine, SaysTheCountTheShareAndTheTimeLeft) {
  struct Case {
    const char* name;
    qint64 done, total;
    double elapsed;
    const char* line;
  } const cases[] = {
      {"nothing done yet", 0, 1'000'001, 5.0, "0 of 1000001 (0.0 %), estimating the time left"},
      {"within the first second", 500, 1000, 0.5, "500 of 1000 (50.0 %), estimating the time left"},
      {"from the first second on", 400, 1'000'001, 1.0,
       "400 of 1000001 (< 0.1 %), about 41 min 40 s left"},
      {"share cut, not rounded", 999, 1000, 10.0, "999 of 1000 (99.9 %), about 1 s left"},
      {"hours", 1, 1000, 60.0, "1 of 1000 (0.1 %), about 16 h 39 min left"},
      {"all done", 1000, 1000, 60.0, "1000 of 1000 (100.0 %), finishing"},
      {"beyond the total", 1200, 1000, 60.0, "1000 of 1000 (100.0 %), finishing"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine(c.done, c.total, c.elapsed).toStdString(), c.line) << c.name;
  }
}

// Seconds are rounded up before they are split, so 59.5 becomes 60 and reads 1 min. From an hour
// on the text goes by whole minutes, again upwards: 3601 s gives 1 h 1 min.
TEST(DurationText, RoundsUpToWhatItsSizeMakesWorthSaying) {
  struct Case {
    double seconds;
    const char* text;
  } const cases[] = {
      {0, "0 s"},           {0.2, "1 s"},          {59, "59 s"},  {59.5, "1 min"},
      {61, "1 min 1 s"},    {3599, "59 min 59 s"}, {3600, "1 h"}, {3601, "1 h 1 min"},
      {9000, "2 h 30 min"}, {86'400, "24 h"},
  };
  for (const Case& c : cases) EXPECT_EQ(DurationText(c.seconds).toStdString(), c.text) << c.seconds;
}

}  // namespace
