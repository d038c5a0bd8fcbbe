#include "sim/Replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/TessaryCommon.h"

namespace {

// A replay driven through its operations, without a window or a timer.
class ReplayTest : public ::testing::Test {
 protected:
  void NewRun(std::uint32_t seed = 0x2026) {
    SetUniformRandomState(seed);
    replay.NewRun(seed, [] { return UniformRandom(); });
  }
  // Ticks until the replay completes or n ticks have passed; returns the ticks taken.
  int TickUntilComplete(int n, bool trace = true) {
    for (int i = 1; i <= n; ++i) {
      if (replay.Tick(trace).JustCompleted) return i;
    }
    return -1;
  }

  TReplay replay;
};

TEST_F(ReplayTest, BeforeTheFirstRunTicksShowTheEmptyTable) {
  EXPECT_EQ(replay.State(), TReplayState::NoRun);
  EXPECT_FALSE(replay.Ticking());
  for (bool trace : {true, false}) {
    const TTickResult r = replay.Tick(trace);
    EXPECT_FALSE(r.JustCompleted) << "there is nothing to complete";
    EXPECT_TRUE(r.Shown.Empty());
  }
  replay.TogglePause();
  EXPECT_EQ(replay.State(), TReplayState::NoRun) << "nothing to pause";
  EXPECT_EQ(replay.PointsShown(), 0);
  EXPECT_EQ(replay.ReadoutText(), "speed 100");
}

TEST_F(ReplayTest, NewRunStartsAtTheStartPointAndDrawsFromTheGivenSource) {
  NewRun(0x1234abcd);
  EXPECT_EQ(replay.State(), TReplayState::Running);
  EXPECT_TRUE(replay.Ticking());
  ASSERT_EQ(replay.Path().size(), static_cast<std::size_t>(PathLength));
  EXPECT_EQ(replay.Seed(), 0x1234abcdu);
  EXPECT_EQ(replay.Shown(true), (TShownPoints{0, 0}));

  // The same seed gives the same run, bit for bit; a new run replaces the old one.
  const std::vector<TVector2> first = replay.Path();
  NewRun(0x1234abcd);
  EXPECT_EQ(replay.Path(), first);
  NewRun(7);
  EXPECT_NE(replay.Path(), first);
}

// With speed s a fresh run completes on tick ceil(999 999 / s), once; later ticks keep the
// final picture.
TEST_F(ReplayTest, CompletesOnTheLastTickAndStaysComplete) {
  struct Case {
    const char* name;
    std::int32_t speed;
    int ticks;
  } const cases[] = {{"default", 100, 10'000},
                     {"odd", 7, 142'857},
                     {"half", 500'000, 2},
                     {"last index", 999'999, 1},
                     {"maximum", MaxSpeed, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    replay.SetSpeed(c.speed);
    NewRun();
    EXPECT_EQ(TickUntilComplete(c.ticks + 1), c.ticks);
    EXPECT_EQ(replay.State(), TReplayState::Complete);
    EXPECT_FALSE(replay.Ticking());
    for (bool trace : {true, false}) {
      const TTickResult again = replay.Tick(trace);
      EXPECT_FALSE(again.JustCompleted);
      EXPECT_EQ(again.Shown, (TShownPoints{trace ? 0 : PathLength - 1, PathLength - 1}));
    }
  }
}

TEST_F(ReplayTest, SpeedZeroNeverCompletes) {
  replay.SetSpeed(0);
  NewRun();
  EXPECT_EQ(TickUntilComplete(1000), -1);
  EXPECT_EQ(replay.Shown(false), (TShownPoints{0, 0}));
}

TEST_F(ReplayTest, PauseHoldsThePointsAndResumeGoesOn) {
  NewRun();
  replay.Tick(true);
  replay.Tick(true);
  replay.TogglePause();
  EXPECT_EQ(replay.State(), TReplayState::Paused);
  EXPECT_FALSE(replay.Ticking());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(replay.Tick(true).Shown, (TShownPoints{0, 200}));
  EXPECT_EQ(replay.Tick(false).Shown, (TShownPoints{200, 200}));

  replay.TogglePause();
  EXPECT_EQ(replay.State(), TReplayState::Running);
  EXPECT_EQ(replay.Tick(true).Shown, (TShownPoints{0, 300}));

  replay.TogglePause();
  NewRun();
  EXPECT_EQ(replay.State(), TReplayState::Running) << "a new run starts unpaused";

  replay.SetSpeed(MaxSpeed);
  replay.Tick(true);
  replay.TogglePause();
  EXPECT_EQ(replay.State(), TReplayState::Complete) << "a finished replay has nothing to pause";
}

TEST_F(ReplayTest, SpeedDoublesAndHalvesWithinRange) {
  struct Step {
    void (TReplay::*change)();
    std::uint32_t speed;
  };
  const Step steps[] = {
      {&TReplay::DoubleSpeed, 200}, {&TReplay::HalveSpeed, 100}, {&TReplay::HalveSpeed, 50},
      {&TReplay::HalveSpeed, 25},   {&TReplay::HalveSpeed, 12},  {&TReplay::HalveSpeed, 6},
      {&TReplay::HalveSpeed, 3},    {&TReplay::HalveSpeed, 1},   {&TReplay::HalveSpeed, 0},
      {&TReplay::HalveSpeed, 0},    {&TReplay::DoubleSpeed, 1},  {&TReplay::DoubleSpeed, 2}};
  for (const Step& s : steps) {
    (replay.*s.change)();
    EXPECT_EQ(replay.Speed(), s.speed);
  }
  replay.SetSpeed(600'000);
  replay.DoubleSpeed();
  EXPECT_EQ(replay.Speed(), 1'000'000u);
  replay.DoubleSpeed();
  EXPECT_EQ(replay.Speed(), 1'000'000u);
  replay.HalveSpeed();
  EXPECT_EQ(replay.Speed(), 500'000u);
  for (std::int32_t bad : {-5, 5'000'000}) {
    replay.SetSpeed(bad);
    EXPECT_EQ(replay.Speed(), bad < 0 ? 0u : 1'000'000u);
  }
}

// The readout counts the points shown: the start point is step 1, the last step 1000000.
TEST_F(ReplayTest, ReadoutCountsThePointsShown) {
  NewRun(0xabc);
  struct Case {
    const char* name;
    std::function<void(TReplay&)> act;
    std::string text;
  };
  const Case cases[] = {
      {"fresh run", [](TReplay&) {}, "step 1 of 1000000 (0.0%)   speed 100   seed 0x00000abc"},
      {"five ticks",
       [](TReplay& r) {
         for (int i = 0; i < 5; ++i) r.Tick(true);
       },
       "step 501 of 1000000 (0.0%)   speed 100   seed 0x00000abc"},
      {"paused", [](TReplay& r) { r.TogglePause(); },
       "step 501 of 1000000 (0.0%)   speed 100   seed 0x00000abc   paused"},
      {"faster and resumed",
       [](TReplay& r) {
         r.TogglePause();
         r.SetSpeed(99'400);
         r.Tick(true);
       },
       "step 99901 of 1000000 (9.9%)   speed 99400   seed 0x00000abc"},
      {"one point short of the end",
       [](TReplay& r) {
         r.SetSpeed(900'098);
         r.Tick(true);
       },
       "step 999999 of 1000000 (99.9%)   speed 900098   seed 0x00000abc"},
      {"the end",
       [](TReplay& r) {
         r.SetSpeed(1);
         r.Tick(true);
       },
       "step 1000000 of 1000000 (100.0%)   speed 1   seed 0x00000abc"},
  };
  for (const Case& c : cases) {
    c.act(replay);
    EXPECT_EQ(replay.ReadoutText(), c.text) << c.name;
  }
  EXPECT_EQ(replay.State(), TReplayState::Complete);
}

}  // namespace
