// A run kept without its points: the window's history of runs, and the command line that makes a
// run again.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "app/startup/NumberText.h"
#include "app/startup/CommandLine.h"
#include "app/runs/RunCommand.h"
#include "app/runs/RunHistory.h"

namespace {

// The run's number is carried in Steps, as 1000 + n, so that NumberOf can read it back: run 3
// starts at (0.03, -0.03) and has 1003 steps.
TRunRecord RunNumber(int n) {
  TRunRecord run;
  run.Start = {n * 0.01, -n * 0.01};
  run.Steps = 1000 + n;
  return run;
}

// A null record, which a move past either end gives, becomes -1. No run numbered from 0 up has
// that number, so a refused move fails a comparison instead of crashing the test.
int NumberOf(const TRunRecord* run) {
  return run ? run->Steps - 1000 : -1;
}

// Back and forward move among the runs as a browser does among pages; a new run made after going
// back drops the runs ahead; at the ends nothing moves.
TEST(RunHistory, GoesBackAndForwardAndANewRunDropsTheRunsAhead) {
  TRunHistory history;
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_EQ(history.GoBack(), nullptr);
  for (int n = 0; n < 4; ++n) history.Add(RunNumber(n));
  EXPECT_FALSE(history.CanGoForward());
  // Four adds leave run 3 current, so the first step back lands on run 2.
  EXPECT_EQ(NumberOf(history.GoBack()), 2);
  EXPECT_EQ(NumberOf(history.GoBack()), 1);
  EXPECT_EQ(NumberOf(history.GoForward()), 2);
  // The cursor is changed in a copy, so only Update can carry it into the history, in place of the
  // current run 2. Leaving for run 1 and coming forward again shows that it was stored.
  TRunRecord kept = RunNumber(2);
  kept.Cursor = 77;
  history.Update(kept);
  EXPECT_EQ(NumberOf(history.GoBack()), 1);
  EXPECT_EQ(history.GoForward()->Cursor, 77) << "the run as it stood when left";
  // Now run 1 is current with 2 and 3 ahead; adding 9 drops both and leaves 0, 1, 9.
  history.GoBack();
  history.Add(RunNumber(9));
  EXPECT_EQ(history.Size(), 3u) << "0, 1, then the new run";
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(NumberOf(history.GoBack()), 1);
  EXPECT_EQ(NumberOf(history.GoBack()), 0);
  EXPECT_EQ(history.GoBack(), nullptr);
  EXPECT_EQ(history.Current(), 0u);
}

// A run that cannot be made again puts the history back where it stood.
TEST(RunHistory, ReturnUndoesAMove) {
  TRunHistory history;
  for (int n = 0; n < 3; ++n) history.Add(RunNumber(n));
  // Return takes the direction of the move it undoes: true for a step back, false for a step
  // forward. Here 2 goes back to 1 and returns to 2; then two steps back and one forward stand on
  // 1, and Return(false) gives 0.
  history.GoBack();
  history.Return(true);
  EXPECT_EQ(history.Current(), 2u);
  history.GoBack();
  history.GoBack();
  history.GoForward();
  history.Return(false);
  EXPECT_EQ(history.Current(), 0u);
}

// The oldest go once more than Kept are held; at least the last 50 are always there.
TEST(RunHistory, KeepsTheNewestRuns) {
  static_assert(TRunHistory::Kept >= 50);
  TRunHistory history;
  // Twenty runs too many push out runs 0 to 19, so the oldest one left is number 20, which is made
  // - Kept.
  const int made = static_cast<int>(TRunHistory::Kept) + 20;
  for (int n = 0; n < made; ++n) history.Add(RunNumber(n));
  EXPECT_EQ(history.Size(), TRunHistory::Kept);
  // Keeps the number from the last move that succeeded; it stays -1 if the history cannot go back
  // at all.
  int oldest = -1;
  while (const TRunRecord* run = history.GoBack()) oldest = NumberOf(run);
  EXPECT_EQ(oldest, made - static_cast<int>(TRunHistory::Kept));
}

TEST(RunCommand, ShortestTextReadsBackToTheSameDouble) {
  const double values[] = {0.1,
                           -0.004,
                           0.01,
                           1e-300,
                           std::numeric_limits<double>::denorm_min(),
                           std::nextafter(8.0, 0.0),
                           -7.123456789012345,
                           0.0,
                           -0.0,
                           1.0 / 3.0};
  for (const double value : values) {
    const QString text = ShortestText(value);
    bool ok = false;
    const double back = text.toDouble(&ok);
    ASSERT_TRUE(ok) << text.toStdString();
    // Bits are compared because 0.0 == -0.0 holds, so a lost minus sign would pass an ordinary
    // comparison.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value))
        << text.toStdString();
  }
  EXPECT_EQ(ShortestText(0.1), "0.1");
  EXPECT_EQ(ShortestText(-0.004), "-0.004");
}

TEST(RunCommand, NamesAChosenRunByItsStartAndADrawnOneByItsSeed) {
  struct Case {
    const char* name;
    TRunRecord run;
    const char* line;
  };
  TRunRecord chosen;
  chosen.Start = {0.1, -7.5};
  chosen.Velocity = {0.004, 0.002};
  chosen.Steps = 1000;
  chosen.Speed = 250;
  TRunRecord drawn = chosen;
  // Start and velocity are exactly what this seed draws, so the command needs only --seed to name
  // them.
  drawn.Seed = 0xabc;
  drawn.Start = SeedsDraws(0xabc).Point;
  drawn.Velocity = SeedsDraws(0xabc).Velocity;
  drawn.Model = TPathModel::Exact;
  // The start no longer matches the seed's draw and has to be written out; the velocity still
  // matches and stays out.
  TRunRecord partlyChosen = drawn;  // drawn with --seed and --start
  partlyChosen.Start = {0.1, -7.5};
  TRunRecord viewed = chosen;
  // The flags come out in a fixed order, not the order set here, and turning Trace off is what
  // gives --point.
  viewed.View.Square = true;
  viewed.View.MarkBall = true;
  viewed.View.Density = true;
  viewed.View.Trace = false;
  TRunRecord models = drawn;
  models.Compare.With = TCompareWith::OtherModel;
  // Length and model equal those of the main run, 1000 and stepped, so the line leaves them out
  // for the second run. The start's -0.0 must keep its sign, as -0.
  TRunRecord paired = chosen;
  paired.Compare = {TCompareWith::Run, {-0.0, 1.0 / 3}, {-0.01, 0.0025}, 1000,
                    TPathModel::Stepped, {}};
  // The second run's start is seed 7's own draw and is left out, while its velocity is not and is
  // written. Its 20 steps and exact model differ from the main run's, so both are named.
  TRunRecord pairedWithDrawn = chosen;
  pairedWithDrawn.Compare = {TCompareWith::Run, SeedsDraws(7).Point, {0.001, 0.002}, 20,
                             TPathModel::Exact, 7};
  const Case cases[] = {
      {"chosen", chosen,
       "caromel --start 0.1,-7.5 --velocity 0.004,0.002 --steps 1000 --model stepped --speed "
       "250 --run"},
      {"drawn", drawn, "caromel --seed 0x00000abc --steps 1000 --model exact --speed 250 --run"},
      {"point, density, square, marked", viewed,
       "caromel --start 0.1,-7.5 --velocity 0.004,0.002 --steps 1000 --model stepped --speed 250 "
       "--point --density --square --mark-ball --run"},
      {"beside the other model", models,
       "caromel --seed 0x00000abc --steps 1000 --model exact --speed 250 --compare models --run"},
      {"beside a run of its own", paired,
       "caromel --start 0.1,-7.5 --velocity 0.004,0.002 --steps 1000 --model stepped --speed 250 "
       "--compare-start -0,0.3333333333333333 --compare-velocity -0.01,0.0025 --run"},
      {"drawn with a start chosen", partlyChosen,
       "caromel --seed 0x00000abc --start 0.1,-7.5 --steps 1000 --model exact --speed 250 --run"},
      {"beside a drawn run of another length and model", pairedWithDrawn,
       "caromel --start 0.1,-7.5 --velocity 0.004,0.002 --steps 1000 --model stepped --speed 250 "
       "--compare-seed 0x00000007 --compare-velocity 0.001,0.002 --compare-steps 20 "
       "--compare-model exact --run"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunCommandLine(c.run), c.line) << c.name;
}

}  // namespace
