// The workspace without a window: every command driven directly, the sides read back. The
// faults the window once showed where features met are each a case here: the other model's
// pair, K twice, runs opened as their records say, the previous-run view through the history,
// and nothing to compare before the first run.

#include "app/workspace/Workspace.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/workspace/Side.h"
#include "tests/app/FakeServices.h"

namespace {

// Drives a workspace and a fake of its services directly and checks what each command leaves in
// the sides, the history, the map and the report. Most cases open a fixed run, give commands, then
// read the state back; side 0 is the current run on the right and side 1, when there is one, the
// run on the left. Failures are brought about through the fake, whose flags the workspace sees at
// once. The map cases share the same fixture but compute their cells by hand, so that their counts
// are exact.
constexpr std::int32_t KSteps = 5000;

// Speed is the number of points one tick moves, so the cursor positions expected below follow from
// it: three ticks give 3000, short of the 5000 points. Compare is left at its default, so such a
// run opens in the single view.
TRunRecord Record(TVector2 start, TVector2 velocity, TPathModel model = TPathModel::Stepped) {
  TRunRecord run;
  run.Start = start;
  run.Velocity = velocity;
  run.Steps = KSteps;
  run.Model = model;
  run.Speed = 1000;
  return run;
}
const TRunRecord KRunA = Record({1.25, -3.5}, {0.0071, 0.0043});
const TRunRecord KRunB = Record({-6.0, 2.75}, {-0.0032, 0.0089});
const TRunRecord KRunC = Record({3.0, 1.0}, {0.0051, -0.0077});

using TMode = TWorkspace::TCompareMode;

class WorkspaceTest : public ::testing::Test {
 protected:
  // The start and model of each side, left first, as a pair of the sides shown.
  std::vector<std::pair<TVector2, TPathModel>> Sides() const {
    std::vector<std::pair<TVector2, TPathModel>> sides;
    // Counts down because side 1 stands on the left: with two sides the pairs come out as 1, 0,
    // the order SideRuns uses too.
    for (int i = w.SideCount() - 1; i >= 0; --i) {
      sides.emplace_back(w.Side(i).StartPoint(), w.Side(i).Model());
    }
    return sides;
  }
  std::vector<TVector2> Points(int side) const {
    return {w.Side(side).Path().begin(), w.Side(side).Path().end()};
  }

  // Declared before the workspace that is built on it, so it is constructed first and destroyed
  // last.
  TFakeServices fake;
  TWorkspace w{fake};
};

// SideRuns lists the left run first and the run itself last. For the models the order is fixed,
// Stepped then Exact, whichever model the record names; here it names Stepped.
TEST_F(WorkspaceTest, SideRunsMakeEveryPairOneWay) {
  TRunRecord run = KRunB;
  EXPECT_EQ(SideRuns(run).size(), 1u);
  run.Compare.With = TCompareWith::OtherModel;
  const std::vector<TRunRecord> models = SideRuns(run);
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].Model, TPathModel::Stepped);
  EXPECT_EQ(models[1].Model, TPathModel::Exact);
  EXPECT_EQ(models[0].Start, run.Start);
  // The second run brings its own start, velocity, 300 steps, model and seed, but takes its speed
  // from the main run, since both sides move at one speed.
  run.Compare = {TCompareWith::Run, KRunA.Start, KRunA.Velocity, 300, TPathModel::Exact, 7u};
  const std::vector<TRunRecord> runs = SideRuns(run);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Start, KRunA.Start);
  EXPECT_EQ(runs[0].Steps, 300);
  EXPECT_EQ(runs[0].Model, TPathModel::Exact);
  EXPECT_EQ(runs[0].Seed, std::optional<std::uint32_t>(7u));
  EXPECT_EQ(runs[0].Speed, run.Speed);
  // A side's record stands for one run alone, so the pair must not be carried into it.
  EXPECT_EQ(runs[1].Compare.With, TCompareWith::Nothing);
}

// Entering the models' view turns the current side from Stepped to Exact, as the exact model
// stands on the right. Leaving it must therefore bring back the model from before, along with the
// points, the cursor and the pause.
TEST_F(WorkspaceTest, KTwiceGivesBackTheSingleViewModelIncluded) {
  ASSERT_TRUE(w.OpenRun(KRunA));
  for (int i = 0; i < 3; ++i) w.Tick();
  w.TogglePause();
  // The points are compared as a whole path, so it must be complete before it is copied; the same
  // wait comes before the second reading.
  w.WaitUntilMade();
  const std::vector<TVector2> stepped = Points(0);
  w.ToggleCompare(TMode::Models);
  ASSERT_EQ(w.SideCount(), 2);
  EXPECT_EQ(Sides(), (std::vector<std::pair<TVector2, TPathModel>>{
                         {KRunA.Start, TPathModel::Stepped}, {KRunA.Start, TPathModel::Exact}}));
  EXPECT_EQ(w.Side(1).Cursor().Pos(), 3000) << "the left at the shared cursor";
  w.SwitchModel();
  EXPECT_EQ(w.Current().Model(), TPathModel::Exact) << "the sides are the models already";
  w.ToggleCompare(TMode::Models);
  EXPECT_EQ(w.SideCount(), 1);
  EXPECT_EQ(w.Current().Model(), TPathModel::Stepped);
  w.WaitUntilMade();
  EXPECT_EQ(Points(0), stepped);
  EXPECT_EQ(w.Current().Cursor().Pos(), 3000);
  EXPECT_EQ(w.Current().State(), TReplayState::Paused);
  EXPECT_TRUE(fake.Errors.isEmpty());
}

// Opening sets the compare view from the record, not from the view that was on: a plain record
// ends the models' view, and a record with a pair opens both sides.
TEST_F(WorkspaceTest, ARunOpensAsItsRecordSays) {
  ASSERT_TRUE(w.OpenRun(KRunA));
  w.ToggleCompare(TMode::Models);
  ASSERT_TRUE(w.OpenRun(KRunB));
  EXPECT_EQ(w.Compare(), TMode::Off);
  EXPECT_EQ(w.Current().Model(), TPathModel::Stepped);
  TRunRecord pair = KRunC;
  pair.Compare = {TCompareWith::Run, KRunA.Start, KRunA.Velocity, 300, TPathModel::Exact, {}};
  ASSERT_TRUE(w.OpenRun(pair));
  ASSERT_EQ(w.Compare(), TMode::PreviousRun);
  EXPECT_EQ(w.Side(1).Path().size(), 300u);
  EXPECT_EQ(w.Side(1).StartPoint(), KRunA.Start);
  EXPECT_EQ(w.CurrentRun().Compare, pair.Compare) << "kept as it came";
  TRunRecord models = KRunB;
  models.Compare.With = TCompareWith::OtherModel;
  ASSERT_TRUE(w.OpenRun(models));
  EXPECT_EQ(w.Compare(), TMode::Models);
  EXPECT_EQ(Sides(), (std::vector<std::pair<TVector2, TPathModel>>{
                         {KRunB.Start, TPathModel::Stepped}, {KRunB.Start, TPathModel::Exact}}));
}

// Unlike opening a run, NewRunFrom keeps the previous-run view, and the left side is then the run
// just before the current one in the history.
TEST_F(WorkspaceTest, PreviousRunViewFollowsNewRunsAndTheHistory) {
  ASSERT_TRUE(w.OpenRun(KRunA));
  ASSERT_TRUE(w.OpenRun(KRunB));
  w.ToggleCompare(TMode::PreviousRun);
  ASSERT_EQ(w.SideCount(), 2);
  EXPECT_EQ(w.Side(1).StartPoint(), KRunA.Start);
  w.NewRunFrom(TRunStart{KRunC.Start, KRunC.Velocity});
  ASSERT_EQ(w.SideCount(), 2);
  EXPECT_EQ(w.Side(1).StartPoint(), KRunB.Start) << "a new run moves the right one over";
  // The history is A, B, C, and the moves start at C: back shows B beside A, forward C beside B,
  // back B beside A, and back again A, which has no run before it.
  const struct {
    bool back;
    TVector2 right;
    std::optional<TVector2> left;
  } moves[] = {{true, KRunB.Start, KRunA.Start},
               {false, KRunC.Start, KRunB.Start},
               {true, KRunB.Start, KRunA.Start},
               {true, KRunA.Start, std::nullopt}};
  for (const auto& move : moves) {
    if (move.back) {
      w.GoBack();
    } else {
      w.GoForward();
    }
    EXPECT_EQ(w.Current().StartPoint(), move.right);
    if (move.left) {
      ASSERT_EQ(w.SideCount(), 2);
      EXPECT_EQ(w.Side(1).StartPoint(), *move.left);
    } else {
      EXPECT_EQ(w.SideCount(), 1) << "no run before the first: the single view";
    }
  }
}

TEST_F(WorkspaceTest, NothingToCompareBeeps) {
  // Makes the very first run fail for want of memory, so the workspace still has no run when the
  // comparisons are asked for.
  fake.FailReserve = true;
  w.NewSimulation();
  EXPECT_TRUE(w.TakeUnchanged());
  const QString said = w.TakeReport();
  EXPECT_FALSE(said.isEmpty());
  EXPECT_FALSE(said.contains("current one")) << "there is no current one";
  fake.FailReserve = false;
  // Each refused comparison beeps once, which makes two here and a third after the first run is
  // opened. A beep leaves no report behind, as the last line of the test checks.
  w.ToggleCompare(TMode::Models);
  w.ToggleCompare(TMode::PreviousRun);
  EXPECT_EQ(w.Compare(), TMode::Off);
  EXPECT_EQ(fake.Beeps, 2);
  EXPECT_EQ(w.Current().Model(), TPathModel::Stepped) << "the runs to come unchanged";
  ASSERT_TRUE(w.OpenRun(KRunA));
  w.ToggleCompare(TMode::PreviousRun);
  EXPECT_EQ(w.Compare(), TMode::Off) << "no run before the first";
  EXPECT_EQ(fake.Beeps, 3);
  EXPECT_TRUE(w.TakeReport().isEmpty());
}

// The left run has 2500 points and the right one 5000. Two ticks at the doubled speed of 2000
// bring the right to 4000, while the left stops at 2499, its last point.
TEST_F(WorkspaceTest, SidesMoveTogetherAndStopAtTheirEnds) {
  TRunRecord shorter = KRunA;
  shorter.Steps = 2500;
  ASSERT_TRUE(w.OpenRun(shorter));
  ASSERT_TRUE(w.OpenRun(KRunB));
  w.ToggleCompare(TMode::PreviousRun);
  w.DoubleSpeed();
  for (int i = 0; i < 2; ++i) w.Tick();
  w.Follow();
  EXPECT_EQ(w.Side(1).Speed(), 2000u) << "one speed";
  EXPECT_EQ(w.Side(1).State(), TReplayState::Complete);
  EXPECT_EQ(w.Side(1).Cursor().Pos(), 2499);
  EXPECT_EQ(w.Current().Cursor().Pos(), 4000);
  EXPECT_FALSE(w.AllComplete());
  w.TogglePause();
  EXPECT_TRUE(w.AnyPaused());
  EXPECT_FALSE(w.AnyTicking());
  // The last shared point is that of the longer run, 4999. A page is a hundredth of that run, 50
  // points, so one page back is 4949, still past the left run's end, and the left stays at 2499.
  w.StepTo(w.LastSharedPoint());
  EXPECT_EQ(w.SharedCursor(), KSteps - 1);
  w.StepBy(-w.SharedPageStep());
  EXPECT_EQ(w.Current().Cursor().Pos(), KSteps - 1 - KSteps / 100);
  EXPECT_EQ(w.Side(1).Cursor().Pos(), 2499);
}

TEST_F(WorkspaceTest, WithoutMemoryForTheSecondRunTheSingleViewStays) {
  ASSERT_TRUE(w.OpenRun(KRunA));
  // Set after the first run is open, so that it is the second side that finds no memory. The
  // current run must then keep its Stepped model rather than stay half turned into the models'
  // pair.
  fake.FailReserve = true;
  w.ToggleCompare(TMode::Models);
  EXPECT_EQ(w.Compare(), TMode::Off);
  EXPECT_EQ(w.Current().Model(), TPathModel::Stepped);
  EXPECT_FALSE(w.TakeReport().isEmpty());
}


// --- The coverage map -----------------------------------------------------------------------

class WorkspaceMapTest : public WorkspaceTest {
 protected:
  // On request, cells are computed when ComputeMapCells is called, so a test can say exactly how
  // many are done.
  void SetUp() override { w.SetMapMaking(TPathMaking::OnRequest); }
};

TEST_F(WorkspaceMapTest, WithoutARunGBeepsAndShowsNothing) {
  w.ToggleMap();
  EXPECT_FALSE(w.MapShown());
  EXPECT_EQ(fake.Beeps, 1);
}

TEST_F(WorkspaceMapTest, MapsTheCurrentRunsStartAndLengthAndFillsAsCellsFinish) {
  ASSERT_TRUE(w.OpenRun(KRunA));
  w.ToggleMap();
  ASSERT_TRUE(w.MapShown());
  const TCoverageMapGrid& grid = w.Map().Grid();
  EXPECT_EQ(grid.Start, KRunA.Start);
  EXPECT_EQ(grid.Steps, KSteps);
  EXPECT_EQ(grid.CellCount(), 64 * 64);
  EXPECT_EQ(w.Map().Done(), 0);
  EXPECT_FALSE(w.Map().Counts(0));

  // Cells are filled in index order from 0: after three, cells 0 to 2 hold counts equal to those
  // computed directly, and cell 3 still has none.
  EXPECT_EQ(w.ComputeMapCells(3), 3);
  EXPECT_EQ(w.Map().Done(), 3);
  for (std::int64_t cell = 0; cell < 3; ++cell) {
    EXPECT_EQ(w.Map().Counts(cell), CellCounts(grid, cell)) << cell;
  }
  EXPECT_FALSE(w.Map().Counts(3));
  // The map stands over the run without changing it.
  EXPECT_EQ(w.History().Size(), 1u);
  EXPECT_EQ(w.Current().StartVelocity(), KRunA.Velocity);
}

// ToggleMap leaves a map that is shown, while ShowMap over a shown map starts it again. Both ways
// drop the five cells computed before.
TEST_F(WorkspaceMapTest, GAgainLeavesItAndANewMapStartsAfresh) {
  ASSERT_TRUE(w.OpenRun(KRunA));
  w.ToggleMap();
  w.ComputeMapCells(5);
  w.ToggleMap();
  EXPECT_FALSE(w.MapShown());
  EXPECT_EQ(w.Map().Done(), 0);

  // A new map forgets the cells of the one before.
  w.ShowMap();
  w.ComputeMapCells(5);
  w.ShowMap();
  EXPECT_TRUE(w.MapShown());
  EXPECT_EQ(w.Map().Done(), 0);
  EXPECT_FALSE(w.Map().Counts(0));
  EXPECT_EQ(fake.Beeps, 0);
}

TEST_F(WorkspaceMapTest, ANewMapInTheBackgroundCancelsTheOneOnItsWay) {
  w.SetMapMaking(TPathMaking::Background);
  TRunRecord longRun = KRunA;
  longRun.Steps = 1'000'000;  // a map of minutes: it must be stopped, not waited for
  ASSERT_TRUE(w.OpenRun(longRun));
  w.ShowMap();
  w.ShowMap();
  EXPECT_TRUE(w.MapShown());
  // An upper bound and not zero, because the background may have finished some cells by now;
  // reaching the full count would mean that the long map had been waited for.
  EXPECT_LT(w.Map().Done(), w.Map().Grid().CellCount());
  ASSERT_TRUE(w.OpenRun(KRunB));
  EXPECT_FALSE(w.MapShown());
}

// No cell is computed before the click, so starting a cell's run does not depend on its counts
// being there.
TEST_F(WorkspaceMapTest, AClickRunsTheCellAsANewRunAndLeavesTheMap) {
  ASSERT_TRUE(w.OpenRun(KRunA));
  w.ShowMap();
  // A copy, not a reference, because the grid is read again after StartMapCell has left the map.
  const TCoverageMapGrid grid = w.Map().Grid();
  // The two parts of the index differ, so exchanging them would name another cell and give another
  // velocity.
  const std::int64_t cell = 17 * grid.Lengths + 40;
  w.StartMapCell(cell);
  EXPECT_FALSE(w.MapShown());
  EXPECT_EQ(w.History().Size(), 2u);
  EXPECT_EQ(w.Current().StartPoint(), KRunA.Start);
  EXPECT_EQ(w.Current().StartVelocity(), grid.VelocityOf(cell));
  EXPECT_EQ(w.Current().RunLength(), KSteps);
  EXPECT_EQ(w.CurrentRun().Model, KRunA.Model);
  // The new run's own map marks the cell it came from.
  w.ShowMap();
  EXPECT_EQ(w.Map().CellOfVelocity(w.Current().StartVelocity()), cell);
}

// The run is refused before anything is given up: the map keeps its two finished cells, and the
// history gains no entry.
TEST_F(WorkspaceMapTest, AClickRefusedForMemoryKeepsTheMapAndTheRun) {
  ASSERT_TRUE(w.OpenRun(KRunA));
  w.ShowMap();
  w.ComputeMapCells(2);
  fake.FailReserve = true;
  w.StartMapCell(5);
  EXPECT_TRUE(w.TakeUnchanged());
  EXPECT_FALSE(w.TakeReport().isEmpty());
  EXPECT_TRUE(w.MapShown());
  EXPECT_EQ(w.Map().Done(), 2);
  EXPECT_EQ(w.History().Size(), 1u);
  EXPECT_EQ(w.Current().StartVelocity(), KRunA.Velocity);
}

// The order of the table matters: forward has a run to go to because the row before it went back.
TEST_F(WorkspaceMapTest, EveryNewRunLeavesTheMap) {
  const std::vector<std::pair<const char*, std::function<void()>>> runs = {
      {"new simulation", [this] { w.NewSimulation(); }},
      {"new run", [this] { w.NewRunFrom({KRunC.Start, KRunC.Velocity}); }},
      {"opened", [this] { w.OpenRun(KRunC); }},
      {"back", [this] { w.GoBack(); }},
      {"forward", [this] { w.GoForward(); }},
  };
  ASSERT_TRUE(w.OpenRun(KRunA));
  ASSERT_TRUE(w.OpenRun(KRunB));
  for (const auto& [name, run] : runs) {
    w.ShowMap();
    ASSERT_TRUE(w.MapShown()) << name;
    run();
    EXPECT_FALSE(w.MapShown()) << name;
  }
  // What is not a new run keeps it.
  w.ShowMap();
  // Pausing, changing the model and comparing act on the run already there, so one map must
  // outlast all three in a row.
  w.TogglePause();
  w.SwitchModel();
  w.ToggleCompare(TMode::Models);
  EXPECT_TRUE(w.MapShown());
}

}  // namespace
