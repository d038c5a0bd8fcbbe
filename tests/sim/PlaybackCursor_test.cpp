/*
 * Drives a TPlaybackCursor through single ticks, whole playbacks and speed changes. Each tick adds
 * the speed to the position, stops at the last index and returns the run of points to draw
 * together with a completion flag. Speed and position are separate state: setting one leaves the
 * other alone, and a reset clears only the position.
 */
#include "sim/PlaybackCursor.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

constexpr std::int32_t kLast = 999'999;

// The field last is checked twice: as the end of the returned run and as the cursor's position
// after the tick.
struct TickCase {
  const char* name;
  std::int32_t speed;
  std::int32_t lastIndex;
  bool trace;
  std::int64_t posBefore;
  bool completed;
  std::int32_t first;
  std::int32_t last;
};

class CursorTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(CursorTick, AdvancesClampsAndPicksTheRun) {
  const TickCase& c = GetParam();
  TPlaybackCursor cursor;
  cursor.SetSpeed(c.speed);
  cursor.SetPos(c.posBefore);
  const TAdvanceResult r = cursor.Advance(c.lastIndex, c.trace);
  EXPECT_EQ(r.Completed, c.completed);
  EXPECT_EQ(r.First, c.first);
  EXPECT_EQ(r.Last, c.last);
  EXPECT_EQ(cursor.Pos(), c.last);
}

// With trace the run starts at 0; without it, it is the single point at the new position. From
// 999,950 a speed of 100 would give 1,000,050, so it is cut to 999,999 and completes. An empty
// path has last index -1: the trace run 0 to -1 then holds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CursorTick,
    ::testing::Values(
        TickCase{"stoppedTrace", 0, kLast, true, 0, false, 0, 0},
        TickCase{"stoppedPoint", 0, kLast, false, 0, false, 0, 0},
        TickCase{"firstTickTrace", 100, kLast, true, 0, false, 0, 100},
        TickCase{"firstTickPoint", 100, kLast, false, 0, false, 100, 100},
        TickCase{"lastStepBeforeEnd", 100, kLast, false, 999'800, false, 999'900, 999'900},
        TickCase{"reachesEndExactly", 99, kLast, true, 999'900, true, 0, kLast},
        TickCase{"overshootIsClamped", 100, kLast, false, 999'950, true, kLast, kLast},
        TickCase{"fullSpeedCompletesAtOnce", MaxSpeed, kLast, true, 0, true, 0, kLast},
        TickCase{"speedJustEnough", 999'999, kLast, true, 0, true, 0, kLast},
        TickCase{"speedOneShort", 999'998, kLast, true, 0, false, 0, 999'998},
        TickCase{"tickAfterCompletion", 100, kLast, true, kLast, true, 0, kLast},
        TickCase{"stoppedAfterCompletion", 0, kLast, false, kLast, true, kLast, kLast},
        TickCase{"emptyPathTrace", 100, -1, true, 0, true, 0, -1},
        TickCase{"emptyPathPoint", 100, -1, false, 0, true, -1, -1},
        TickCase{"emptyPathAgain", 0, -1, true, -1, true, 0, -1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PlaybackCursor, CompletesOnTheCeilingTick) {
  for (std::int32_t speed : {1, 3, 100, 7777, 333'333, 499'999, 500'000, 999'999}) {
    TPlaybackCursor cursor;
    cursor.SetSpeed(speed);
    // Integer division rounded up: speed 499,999 needs 3 ticks, 500,000 only 2. A speed of 0 can't
    // be listed here, as it would divide by zero.
    const std::int64_t expected = (kLast + speed - 1) / speed;
    std::int64_t ticks = 0;
    bool completed = false;
    while (!completed) {
      completed = cursor.Advance(kLast, true).Completed;
      ++ticks;
    }
    EXPECT_EQ(ticks, expected) << "speed " << speed;
  }
}

TEST(PlaybackCursor, SpeedIsClampedSilentlyAndLeavesThePosition) {
  // Input is signed and output unsigned, so a negative speed must become 0 rather than wrap to a
  // huge value.
  struct {
    std::int32_t in;
    std::uint32_t out;
  } const cases[] = {{-5, 0},
                     {5'000'000, 1'000'000},
                     {std::numeric_limits<std::int32_t>::min(), 0},
                     {std::numeric_limits<std::int32_t>::max(), 1'000'000},
                     {0, 0},
                     {1'000'000, 1'000'000},
                     {250, 250}};
  TPlaybackCursor cursor;
  EXPECT_EQ(cursor.Speed(), DefaultSpeed);
  cursor.SetPos(1234);
  for (const auto& c : cases) {
    cursor.SetSpeed(c.in);
    EXPECT_EQ(cursor.Speed(), c.out) << c.in;
  }
  EXPECT_EQ(cursor.Pos(), 1234);
  cursor.Reset();
  EXPECT_EQ(cursor.Pos(), 0);
  // Relies on 250 being the last entry in cases.
  EXPECT_EQ(cursor.Speed(), 250u) << "the speed carries over a reset";
}

}  // namespace
