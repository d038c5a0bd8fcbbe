#include "sim/Replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/TessaryCommon.h"

namespace {

// The run's points, to compare.
std::vector<TVector2> Points(const TReplay& replay) {
  return {replay.Path().begin(), replay.Path().end()};
}

// A replay driven through its operations, without a window or a timer.
class ReplayTest : public ::testing::Test {
 protected:
  void NewRun(std::uint32_t seed = 0x2026) {
    SetUniformRandomState(seed);
    replay.NewRun(seed, [] { return UniformRandom(); });
  }
  // Ticks until the replay completes or n ticks have passed; returns the ticks taken.
  int TickUntilComplete(int n) {
    for (int i = 1; i <= n; ++i) {
      if (replay.Tick()) return i;
    }
    return -1;
  }
  // What a picture shows after a tick, with the trace on or off.
  TShownPoints TickAndShow(bool trace) {
    replay.Tick();
    return Shown(trace);
  }
  TShownPoints Shown(bool trace) const { return replay.Shown(trace); }

  TReplay replay;
};

TEST_F(ReplayTest, BeforeTheFirstRunTicksShowTheEmptyTable) {
  EXPECT_EQ(replay.State(), TReplayState::NoRun);
  EXPECT_FALSE(replay.Ticking());
  for (bool trace : {true, false}) {
    EXPECT_FALSE(replay.Tick()) << "there is nothing to complete";
    EXPECT_TRUE(Shown(trace).Empty());
    EXPECT_TRUE(replay.Shown(true).Empty());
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
  EXPECT_EQ(Shown(true), (TShownPoints{0, 0}));

  // The same seed gives the same run, bit for bit; a new run replaces the old one.
  const std::vector<TVector2> first = Points(replay);
  NewRun(0x1234abcd);
  EXPECT_EQ(Points(replay), first);
  NewRun(7);
  EXPECT_NE(Points(replay), first);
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
      EXPECT_FALSE(replay.Tick());
      EXPECT_EQ(Shown(trace), (TShownPoints{trace ? 0 : PathLength - 1, PathLength - 1}));
    }
  }
}

// A tick held to a point moves the cursor no further, waits there, and completes only at the
// run's last point.
TEST_F(ReplayTest, ATickHeldToAPointGoesNoFurther) {
  replay.SetSpeed(400'000);
  NewRun();
  EXPECT_FALSE(replay.Tick(250'000));
  EXPECT_EQ(replay.Cursor().Pos(), 250'000);
  EXPECT_FALSE(replay.Tick(250'000));
  EXPECT_EQ(replay.Cursor().Pos(), 250'000) << "waits at the point";
  EXPECT_EQ(replay.State(), TReplayState::Running);
  EXPECT_FALSE(replay.Tick(500'000));
  EXPECT_EQ(replay.Cursor().Pos(), 500'000);
  EXPECT_FALSE(replay.Tick(PathLength + 5));
  EXPECT_EQ(replay.Cursor().Pos(), 900'000);
  EXPECT_TRUE(replay.Tick(PathLength + 5)) << "beyond the last point: the tick as ever";
  EXPECT_EQ(replay.Cursor().Pos(), PathLength - 1);
  EXPECT_EQ(replay.MadeCount(), PathLength);
}

TEST_F(ReplayTest, SpeedZeroNeverCompletes) {
  replay.SetSpeed(0);
  NewRun();
  EXPECT_EQ(TickUntilComplete(1000), -1);
  EXPECT_EQ(Shown(false), (TShownPoints{0, 0}));
}

TEST_F(ReplayTest, PauseHoldsThePointsAndResumeGoesOn) {
  NewRun();
  replay.Tick();
  replay.Tick();
  replay.TogglePause();
  EXPECT_EQ(replay.State(), TReplayState::Paused);
  EXPECT_FALSE(replay.Ticking());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TickAndShow(true), (TShownPoints{0, 200}));
  EXPECT_EQ(TickAndShow(false), (TShownPoints{200, 200}));
  EXPECT_EQ(replay.Shown(true), (TShownPoints{0, 200}))
      << "every point revealed, whatever a single point shows";

  replay.TogglePause();
  EXPECT_EQ(replay.State(), TReplayState::Running);
  EXPECT_EQ(TickAndShow(true), (TShownPoints{0, 300}));

  replay.TogglePause();
  NewRun();
  EXPECT_EQ(replay.State(), TReplayState::Running) << "a new run starts unpaused";

  replay.SetSpeed(MaxSpeed);
  replay.Tick();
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

// The readout counts the points shown: the start point is step 1, the last step 1000000. (What
// follows the seed is checked below.)
TEST_F(ReplayTest, ReadoutCountsThePointsShown) {
  NewRun(0xabc);
  struct Case {
    const char* name;
    std::function<void(TReplay&)> act;
    std::string text;
  };
  const Case cases[] = {
      {"fresh run", [](TReplay&) {}, "step 1 of 1000000 (< 0.1%)   speed 100   seed 0x00000abc"},
      {"five ticks",
       [](TReplay& r) {
         for (int i = 0; i < 5; ++i) r.Tick();
       },
       "step 501 of 1000000 (0.1%)   speed 100   seed 0x00000abc"},
      {"paused", [](TReplay& r) { r.TogglePause(); },
       "step 501 of 1000000 (0.1%)   speed 100   seed 0x00000abc   slope "},
      {"faster and resumed",
       [](TReplay& r) {
         r.TogglePause();
         r.SetSpeed(99'400);
         r.Tick();
       },
       "step 99901 of 1000000 (10.0%)   speed 99400   seed 0x00000abc"},
      {"one point short of the end",
       [](TReplay& r) {
         r.SetSpeed(900'098);
         r.Tick();
       },
       "step 999999 of 1000000 (> 99.9%)   speed 900098   seed 0x00000abc"},
      {"the end",
       [](TReplay& r) {
         r.SetSpeed(1);
         r.Tick();
       },
       "step 1000000 of 1000000 (100.0%)   speed 1   seed 0x00000abc"},
  };
  for (const Case& c : cases) {
    c.act(replay);
    const std::string text = replay.ReadoutText();
    EXPECT_EQ(text.substr(0, c.text.size()), c.text) << c.name;
    EXPECT_EQ(text.ends_with("   paused"), std::string(c.name) == "paused") << text;
  }
  EXPECT_EQ(replay.State(), TReplayState::Complete);
}

// Runs of a chosen length: the path, stepping, pages and the readout follow it; the current
// run keeps its length until the next one.
TEST_F(ReplayTest, RunLengthAppliesFromTheNextRun) {
  struct Case {
    const char* name;
    std::int32_t asked;
    std::int32_t length;  // what a run then has
    std::int64_t page;
  } const cases[] = {
      {"fewest", MinPathLength, MinPathLength, 1},
      {"below the fewest", 1, MinPathLength, 1},
      {"under a hundred", 99, 99, 1},
      {"odd", 12'345, 12'345, 123},
      {"above the most", MaxPathLength + 1, MaxPathLength, MaxPathLength / 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TReplay r;
    r.SetRunLength(c.asked);
    EXPECT_EQ(r.RunLength(), c.length);
    EXPECT_EQ(r.PageStep(), c.page) << "before the first run, of the length to come";
    if (c.length > 1'000'000) continue;  // a whole path of the most is for the benchmark
    r.SetSpeed(MaxSpeed);
    r.NewRun(1, [] { return 0.25; });
    ASSERT_EQ(r.Path().size(), static_cast<std::size_t>(c.length));
    r.SetRunLength(PathLength);  // the run made keeps its own
    EXPECT_TRUE(r.Tick());
    EXPECT_EQ(r.PointsShown(), c.length);
    EXPECT_EQ(r.PageStep(), c.page);
    EXPECT_NE(r.ReadoutText().find("step " + std::to_string(c.length) + " of " +
                                   std::to_string(c.length) + " (100.0%)"),
              std::string::npos)
        << r.ReadoutText();
    EXPECT_TRUE(r.StepTo(0));
    EXPECT_TRUE(r.StepTo(std::int64_t{1} << 40)) << "clamped to the last point";
    EXPECT_EQ(r.Newest(), c.length - 1);
    EXPECT_TRUE(r.StepBy(-r.PageStep()));
    EXPECT_EQ(r.Newest(), c.length - 1 - c.page);
    r.NewRun(1, [] { return 0.25; });
    EXPECT_EQ(r.Path().size(), static_cast<std::size_t>(PathLength));
  }
}

// Switching the model follows the same start and velocity with the other path, keeping the
// cursor and the state; a replay that shares the old path keeps reading it unchanged.
TEST_F(ReplayTest, SwitchingTheModelKeepsTheCursor) {
  replay.SwitchModel();  // before the first run: the model the first run follows
  EXPECT_EQ(replay.Model(), TPathModel::Exact);
  replay.SetRunLength(200'000);
  const TRunChoice golden{TVector2{0.1, 0.2}, TVector2{0.004, 0.0024721360}};
  replay.NewRun(
      1, [] { return 0.25; }, golden);
  std::vector<TVector2> exact(200'000);
  exact[0] = {0.1, 0.2};
  ExactPathFrom(exact, {0.004, 0.0024721360});
  EXPECT_EQ(Points(replay), exact);
  EXPECT_NE(replay.ReadoutText().find("   exact   coverage"), std::string::npos);

  replay.SetSpeed(5'000);
  replay.Tick();
  replay.TogglePause();
  replay.StepTo(12'345);
  const TReplay reader = replay.FromStart();
  replay.SwitchModel();
  EXPECT_EQ(replay.Model(), TPathModel::Stepped);
  EXPECT_EQ(replay.Newest(), 12'345);
  EXPECT_EQ(replay.State(), TReplayState::Paused);
  EXPECT_EQ(Points(reader), exact) << "the other replay's path changed under it";
  std::vector<TVector2> stepped;
  TVector2 velocity;
  IntegratePath(
      stepped, velocity, [] { return 0.25; }, golden, 200'000);
  EXPECT_EQ(Points(replay), stepped);
  EXPECT_NE(replay.ReadoutText().find("step 12346 of 200000"), std::string::npos);
  EXPECT_NE(replay.ReadoutText().find("   stepped   coverage"), std::string::npos);
  TCoverage counted;
  counted.Reset(stepped.data(), 200'000);
  EXPECT_EQ(replay.CellsVisited(), counted.CellsVisited(12'345));

  replay.SwitchModel();  // in place now: nobody else reads the path
  EXPECT_EQ(Points(replay), exact);
  EXPECT_EQ(replay.Newest(), 12'345);
}

}  // namespace

namespace {

// The slope of the run's first velocity, the length of its step and the share of the table
// visited, rounded to one decimal ("< 0.1" for a share short of a tenth).
TEST_F(ReplayTest, ReadoutEndsWithSlopeStepLengthCoverageAndPause) {
  struct Case {
    const char* name;
    TVector2 velocity;
    const char* slope;
    const char* stepLength;
  } const cases[] = {
      {"golden", {0.001, 0.001618034}, "1.61803", "0.00190211"},
      {"negative", {-0.004, 0.002}, "-0.5", "0.00447214"},
      {"the mouse's default", {0.00632455532033676, 0.00316227766016838}, "0.5", "0.00707107"},
      {"vertical", {0, 0.003}, "vertical", "0.003"},
      {"at rest", {0, 0}, "none", "0"}};
  for (const Case& c : cases) {
    replay.NewRun(1, [] { return 0.25; }, {TVector2{0.5, 0.5}, c.velocity});
    EXPECT_EQ(replay.SlopeText(), c.slope) << c.name;
    EXPECT_EQ(replay.StepLengthText(), c.stepLength) << c.name;
    const std::string text = replay.ReadoutText();
    EXPECT_NE(text.find("   slope " + std::string(c.slope) + "   step length " + c.stepLength +
                        "   stepped   coverage < 0.1%"),
              std::string::npos)
        << text;
  }
  replay.NewRun(1, [] { return 0.25; }, {TVector2{0.3, 1.1}, TVector2{0.005, 0}});
  replay.SetSpeed(MaxSpeed);
  replay.Tick();
  EXPECT_EQ(replay.CellsVisited(), 256);
  // 256 of 65536 cells: 0.39%, rounded to 0.4%.
  EXPECT_NE(replay.ReadoutText().find("coverage 0.4%"), std::string::npos) << replay.ReadoutText();
  replay.StepTo(0);
  EXPECT_EQ(replay.ReadoutText().substr(replay.ReadoutText().size() - 9), "   paused");
}

// Chosen values replace the draws they stand for; the generator moves on as without them.
TEST_F(ReplayTest, ChosenStartAndVelocityReplaceTheirDraws) {
  int draws = 0;
  const TRandomSource counted = [&draws] {
    ++draws;
    return 0.75;
  };
  struct Case {
    const char* name;
    TRunChoice choice;
    TVector2 start;
    TVector2 velocity;
  } const cases[] = {
      {"none", {}, {4, 4}, {0.0075, 0.0075}},
      {"start", {TVector2{-7.5, 0.25}, std::nullopt}, {-7.5, 0.25}, {0.0075, 0.0075}},
      {"velocity", {std::nullopt, TVector2{-0.01, 0.002}}, {4, 4}, {-0.01, 0.002}},
      {"both", {TVector2{1, 2}, TVector2{0, -0.003}}, {1, 2}, {0, -0.003}},
  };
  for (const Case& c : cases) {
    draws = 0;
    replay.NewRun(9, counted, c.choice);
    EXPECT_EQ(draws, 4) << c.name;
    EXPECT_EQ(replay.Path()[0], c.start) << c.name;
    EXPECT_EQ(replay.StartVelocity(), c.velocity) << c.name;
    std::vector<TVector2> expected(PathLength);
    expected[0] = c.start;
    TVector2 velocity = c.velocity;
    IntegrateFrom(expected, velocity);
    EXPECT_EQ(Points(replay), expected) << c.name;
  }
}

// A run is named by its seed when drawn and by its start and velocity when both were chosen, in
// the readout and by Chosen(); a drawn run made again from its start keeps its seed's name, and
// the points are those of the run first drawn.
TEST_F(ReplayTest, TheReadoutNamesARunByItsSeedOrByWhatWasChosen) {
  const TRandomSource half = [] { return 0.5; };
  struct Case {
    const char* name;
    std::function<void(TReplay&)> make;
    bool chosen;
    const char* named;
  } const cases[] = {
      {"drawn", [&](TReplay& r) { r.NewRun(0xabc, half); }, false, "   seed 0x00000abc   "},
      {"start alone chosen",
       [&](TReplay& r) { r.NewRun(0xabc, half, {TVector2{1, 2}, std::nullopt}); }, false,
       "   seed 0x00000abc   "},
      {"both chosen",
       [&](TReplay& r) { r.NewRun(0xabc, half, {TVector2{0.1, -7.25}, TVector2{0.004, -1e-5}}); },
       true, "   start 0.1,-7.25   velocity 0.004,-1e-05   slope -0.0025   "},
      {"from a start",
       [](TReplay& r) { r.NewRun(TRunStart{{-1.0 / 3, 2}, {0.00123456789, 0.002}}); }, true,
       "   start -0.333333,2   velocity 0.00123457,0.002   "},
      {"a drawn run made again",
       [](TReplay& r) { r.NewRun(TRunStart{{0, 0}, {0.005, 0.005}}, 0x1234u); }, false,
       "   seed 0x00001234   "},
  };
  for (const Case& c : cases) {
    c.make(replay);
    EXPECT_EQ(replay.Chosen(), c.chosen) << c.name;
    EXPECT_NE(replay.ReadoutText().find(c.named), std::string::npos)
        << c.name << ": " << replay.ReadoutText();
    EXPECT_EQ(replay.FromStart().ReadoutText(), replay.ReadoutText()) << c.name;
  }
  replay.NewRun(0x77, half);
  const std::vector<TVector2> drawn = Points(replay);
  replay.NewRun(TRunStart{replay.StartPoint(), replay.StartVelocity()}, 0x77u);
  EXPECT_EQ(Points(replay), drawn);
}

// Stepping moves a paused or finished replay point by point, by 1 %, or to either end, and
// never beyond; resuming goes on from the point reached.
TEST_F(ReplayTest, SteppingWithinBoundsAndResumingFromThere) {
  NewRun();
  EXPECT_FALSE(replay.StepBy(1)) << "a running replay does not step";
  replay.Tick();
  replay.TogglePause();
  struct Step {
    const char* name;
    std::function<bool(TReplay&)> act;
    bool moved;
    std::int64_t pos;
  } const steps[] = {
      {"right", [](TReplay& r) { return r.StepBy(1); }, true, 101},
      {"left", [](TReplay& r) { return r.StepBy(-1); }, true, 100},
      {"page down", [](TReplay& r) { return r.StepBy(r.PageStep()); }, true, 10'100},
      {"page up", [](TReplay& r) { return r.StepBy(-r.PageStep()); }, true, 100},
      {"page up past the start", [](TReplay& r) { return r.StepBy(-r.PageStep()); }, true, 0},
      {"left at the start", [](TReplay& r) { return r.StepBy(-1); }, false, 0},
      {"home at the start", [](TReplay& r) { return r.StepTo(0); }, false, 0},
      {"end", [](TReplay& r) { return r.StepTo(PathLength - 1); }, true, PathLength - 1},
      {"right at the end", [](TReplay& r) { return r.StepBy(1); }, false, PathLength - 1},
      {"page down past the end", [](TReplay& r) { return r.StepBy(-5); }, true, PathLength - 6},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.act(replay), s.moved) << s.name;
    EXPECT_EQ(replay.Cursor().Pos(), s.pos) << s.name;
    EXPECT_EQ(replay.State(), TReplayState::Paused) << s.name;
    EXPECT_EQ(Shown(false),
              (TShownPoints{static_cast<std::int32_t>(s.pos), static_cast<std::int32_t>(s.pos)}))
        << s.name;
  }
  // Coverage follows the point reached, back and forth.
  replay.StepTo(0);
  EXPECT_EQ(replay.CellsVisited(), 1);
  replay.StepTo(50'000);
  const std::int32_t at50k = replay.CellsVisited();
  replay.StepTo(PathLength - 1);
  replay.StepTo(50'000);
  EXPECT_EQ(replay.CellsVisited(), at50k);

  replay.TogglePause();
  EXPECT_EQ(TickAndShow(true), (TShownPoints{0, 50'100})) << "resumes from the point";

  replay.SetSpeed(MaxSpeed);
  replay.Tick();
  ASSERT_EQ(replay.State(), TReplayState::Complete);
  EXPECT_TRUE(replay.StepBy(-1)) << "a finished replay steps back";
  EXPECT_EQ(replay.State(), TReplayState::Paused);
  replay.TogglePause();
  EXPECT_TRUE(replay.Tick()) << "and finishes again when resumed";
}

// A replay of the run from its start shares the path instead of copying it and goes through the
// run as a new replay would. A new run leaves the shared points as they were: it writes into
// storage of its own, which later runs reuse.
TEST_F(ReplayTest, AReplayFromTheStartSharesThePathThatNewRunsLeaveIntact) {
  EXPECT_EQ(replay.FromStart().State(), TReplayState::NoRun);

  replay.SetSpeed(1000);
  NewRun(0x1234abcd);
  replay.Tick();
  replay.TogglePause();
  const std::vector<TVector2> first = Points(replay);
  TReplay fresh;  // what a new replay of the same run shows
  fresh.SetSpeed(1000);
  SetUniformRandomState(0x1234abcd);
  fresh.NewRun(0x1234abcd, [] { return UniformRandom(); });

  const TVector2* storage = nullptr;
  {
    TReplay again = replay.FromStart();
    EXPECT_EQ(again.Path().Stored(), replay.Path().Stored()) << "shared, not copied";
    EXPECT_EQ(again.State(), TReplayState::Running);
    EXPECT_EQ(again.ReadoutText(), fresh.ReadoutText());
    EXPECT_EQ(again.Velocity(), fresh.Velocity());
    EXPECT_EQ(replay.State(), TReplayState::Paused) << "the original stays where it was";
    EXPECT_EQ(replay.Newest(), 1000);

    NewRun(7);
    EXPECT_NE(replay.Path().Stored(), again.Path().Stored());
    EXPECT_EQ(Points(again), first) << "the shared run is intact";
    storage = replay.Path().Stored();
    NewRun(8);
    EXPECT_EQ(replay.Path().Stored(), storage) << "the new storage is the replay's own";

    for (int tick = 1; tick <= 1000; ++tick) {
      ASSERT_EQ(again.Tick(), fresh.Tick()) << tick;
      ASSERT_EQ(again.ReadoutText(), fresh.ReadoutText()) << tick;
    }
    EXPECT_EQ(again.State(), TReplayState::Complete);
  }
  NewRun(9);
  EXPECT_EQ(replay.Path().Stored(), storage) << "storage nobody else holds is reused";
}

// Whoever draws the path starts afresh exactly when its points change: a new run or a switch of
// model renews the generation; ticks, steps and a failed switch do not.
TEST_F(ReplayTest, PathGenerationFollowsThePointsNotTheCursor) {
  const std::uint64_t none = replay.PathGeneration();
  NewRun();
  const std::uint64_t first = replay.PathGeneration();
  EXPECT_NE(first, none);
  replay.Tick();
  replay.TogglePause();
  replay.StepTo(5);
  EXPECT_EQ(replay.PathGeneration(), first);
  EXPECT_EQ(replay.FromStart().PathGeneration(), first) << "a replay of the same run";
  replay.SwitchModel();
  EXPECT_NE(replay.PathGeneration(), first);
  const std::uint64_t switched = replay.PathGeneration();
  NewRun(3);
  EXPECT_NE(replay.PathGeneration(), switched);
}

}  // namespace

// A long path made a piece at a time, on request or on a worker, is the path made at once, bit
// for bit, in both models and whatever the pieces' sizes; so is the velocity it ends with. The
// velocities include one whose sums need extended precision.
TEST(ReplayMaking, PathsMadeInPiecesAreThePathsMadeAtOnce) {
  struct TCase {
    const char* name;
    TVector2 start, velocity;
  };
  const TCase cases[] = {
      {"random-looking", {1.25, -3.5}, {0.0031, 0.0047}},
      {"fine speed", {-7.9, 0.1}, {0.0011, -0.00071}},
      {"diagonal", {0.0, 0.0}, {0.005, 0.005}},
  };
  constexpr std::int32_t KLength = 300'000;
  for (const TCase& c : cases) {
    for (const TPathModel model : {TPathModel::Stepped, TPathModel::Exact}) {
      const auto make = [&](TPathMaking making, TReplay& r) {
        r.SetRunLength(KLength);
        r.SetModel(model);
        r.SetPathMaking(making, 1001);
        r.NewRun(1, [] { return 0.5; }, {c.start, c.velocity});
      };
      TReplay atOnce;
      make(TPathMaking::AtOnce, atOnce);
      ASSERT_FALSE(atOnce.Making());

      TReplay onRequest;
      make(TPathMaking::OnRequest, onRequest);
      for (std::int32_t piece = 1; onRequest.Making(); piece = piece * 3 + 7)
        onRequest.MakeMore(piece);
      EXPECT_EQ(Points(onRequest), Points(atOnce)) << c.name << ModelName(model);
      EXPECT_EQ(onRequest.Velocity(), atOnce.Velocity()) << c.name << ModelName(model);

      TReplay background;
      make(TPathMaking::Background, background);
      const TReplay whole = background.FromStart();  // waits for the worker
      EXPECT_EQ(Points(whole), Points(atOnce)) << c.name << ModelName(model);
      background.Follow();
      EXPECT_FALSE(background.Making());
      EXPECT_EQ(background.Velocity(), atOnce.Velocity()) << c.name << ModelName(model);
    }
  }
}

// While its path is being made, a replay shows only points already made: the cursor runs up to
// them and waits, the readout says what is being made, and the run completes only once every
// point is made and shown. A switch of model keeps the cursor and shows it once it is made.
TEST(ReplayMaking, TheReplayFollowsThePointsMade) {
  TReplay replay;
  replay.SetRunLength(10'000);
  replay.SetPathMaking(TPathMaking::OnRequest, 100);
  replay.SetSpeed(60);
  replay.NewRun(1, [] { return 0.25; });
  ASSERT_TRUE(replay.Making());
  EXPECT_EQ(replay.MadePermille(), 10);
  EXPECT_EQ(replay.MakingText(), "making the stepped path 1.0%");

  replay.Tick();
  EXPECT_EQ(replay.Newest(), 60);
  EXPECT_FALSE(replay.Tick());
  EXPECT_EQ(replay.Newest(), 99) << "up to the last point made";
  EXPECT_FALSE(replay.Tick());
  EXPECT_EQ(replay.Newest(), 99) << "and waits there";
  EXPECT_EQ(replay.PointsShown(), 100);
  EXPECT_EQ(replay.State(), TReplayState::Running);

  replay.TogglePause();
  EXPECT_TRUE(replay.StepTo(9'999)) << "the last point may be asked for";
  EXPECT_EQ(replay.Newest(), 99) << "and is shown once it is made";
  EXPECT_EQ(replay.ReadoutText().rfind("step 100 of 10000 (1.0%)", 0), 0u) << replay.ReadoutText();
  replay.MakeMore(5'000);
  EXPECT_EQ(replay.Newest(), 5'099);
  EXPECT_TRUE(replay.StepTo(3'000));

  replay.SwitchModel();
  EXPECT_EQ(replay.Model(), TPathModel::Exact);
  EXPECT_EQ(replay.Cursor().Pos(), 3'000) << "the cursor is kept";
  EXPECT_FALSE(replay.Making()) << "the exact path is computed: nothing to make";
  EXPECT_EQ(replay.Newest(), 3'000);
  EXPECT_EQ(replay.MakingText(), "");
  EXPECT_EQ(replay.StoredCapacity(), 0u);

  TReplay atOnce;
  atOnce.SetRunLength(10'000);
  atOnce.SetModel(TPathModel::Exact);
  atOnce.NewRun(1, [] { return 0.25; });
  EXPECT_EQ(Points(replay), Points(atOnce));
  atOnce.TogglePause();
  atOnce.StepTo(3'000);
  EXPECT_EQ(replay.CellsVisited(), atOnce.CellsVisited());

  // Back to the stepped model, whose path is made afresh.
  replay.SwitchModel();
  EXPECT_EQ(replay.Model(), TPathModel::Stepped);
  EXPECT_EQ(replay.Cursor().Pos(), 3'000) << "the cursor is kept";
  EXPECT_EQ(replay.Newest(), 99) << "the new path shows what of it is made";
  EXPECT_EQ(replay.MakingText().rfind("making the stepped path", 0), 0u);
  replay.MakeMore(20'000);
  EXPECT_FALSE(replay.Making());
  EXPECT_EQ(replay.Newest(), 3'000);
  EXPECT_EQ(replay.MakingText(), "");

  replay.TogglePause();
  replay.SetSpeed(1'000'000);
  EXPECT_TRUE(replay.Tick());
  EXPECT_EQ(replay.State(), TReplayState::Complete);
}

// A new run, or a switch of model, while a path is still being made on the worker stops that
// making and starts its own; the replay ends with the path made at once.
TEST(ReplayMaking, ANewRunSupersedesAPathBeingMade) {
  TReplay replay;
  replay.SetRunLength(3'000'000);
  replay.SetPathMaking(TPathMaking::Background, 1000);
  for (int run = 0; run < 3; ++run) replay.NewRun(run, [] { return 0.3; });
  replay.SwitchModel();
  replay.SwitchModel();
  TReplay atOnce;
  atOnce.SetRunLength(3'000'000);
  atOnce.NewRun(2, [] { return 0.3; });
  EXPECT_EQ(Points(replay.FromStart()), Points(atOnce));
}

// Storage follows the runs: a run far shorter than the storage at hand gets storage of its own
// size and the larger one is given back; one that fits well enough reuses it; a run of the exact
// model stores nothing, and neither does a switch to it.
TEST(ReplayStorage, StorageFarLargerThanTheRunIsGivenBack) {
  struct TStep {
    const char* name;
    TPathModel model;
    std::int32_t length;
    std::size_t capacity;  // after the run
  };
  constexpr std::size_t KKept = TPathStore::KKeptAnyway;
  const TStep steps[] = {
      {"a long run", TPathModel::Stepped, 3'000'000, 3'000'000},
      {"a run of a third gives the rest back", TPathModel::Stepped, 1'000'000, 1'000'000},
      {"a longer run grows it", TPathModel::Stepped, 1'500'000, 1'500'000},
      {"small storage is kept", TPathModel::Stepped, 10'000, 1'500'000},
      {"half of a long one is kept", TPathModel::Stepped, static_cast<std::int32_t>(KKept) * 2,
       KKept * 2},
      {"", TPathModel::Stepped, static_cast<std::int32_t>(KKept), KKept * 2},
      {"less than half is not", TPathModel::Stepped, static_cast<std::int32_t>(KKept) - 1,
       KKept - 1},
      {"an exact run stores nothing", TPathModel::Exact, 3'000'000, 0},
      {"a stepped run after it", TPathModel::Stepped, 1'000'000, 1'000'000},
  };
  TReplay replay;
  for (const TStep& s : steps) {
    replay.SetModel(s.model);
    replay.SetRunLength(s.length);
    replay.NewRun(7, [] { return 0.3; });
    EXPECT_EQ(replay.StoredCapacity(), s.capacity) << s.name;
    EXPECT_EQ(replay.Path().size(), static_cast<std::size_t>(s.length)) << s.name;
    EXPECT_EQ(replay.Path().IsComputed(), s.model == TPathModel::Exact) << s.name;
  }
  replay.SwitchModel();
  EXPECT_EQ(replay.Model(), TPathModel::Exact);
  EXPECT_EQ(replay.StoredCapacity(), 0u) << "a switch to the exact model gives the path back";
  replay.SwitchModel();
  EXPECT_EQ(replay.StoredCapacity(), 1'000'000u) << "and back to stepped stores it again";

  // Storage another replay still reads is left to it; the new run gets storage of its size.
  replay.SetRunLength(3'000'000);
  replay.NewRun(8, [] { return 0.3; });
  const TReplay reader = replay.FromStart();
  replay.SetRunLength(100'000);
  replay.NewRun(9, [] { return 0.3; });
  EXPECT_EQ(replay.StoredCapacity(), 100'000u);
  EXPECT_EQ(reader.StoredCapacity(), 3'000'000u);
  EXPECT_EQ(reader.Path().size(), 3'000'000u);
}

// The rule in numbers.
TEST(ReplayStorage, KeepsForHoldsTheRunWithinTwiceItsSize) {
  constexpr std::size_t KKept = TPathStore::KKeptAnyway;
  EXPECT_FALSE(TPathStore::KeepsFor(10, 11)) << "too small";
  EXPECT_TRUE(TPathStore::KeepsFor(KKept, 2)) << "small storage is always kept";
  EXPECT_TRUE(TPathStore::KeepsFor(100'000'000, 50'000'000));
  EXPECT_FALSE(TPathStore::KeepsFor(100'000'000, 49'999'999));
  EXPECT_FALSE(TPathStore::KeepsFor(100'000'000, 1'000'000));
}
