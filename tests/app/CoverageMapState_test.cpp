/*
 * Checks a state object that fills a grid of coverage counts cell by cell, either in steps the
 * caller asks for or in the background. Prepare sets up an empty map that ComputeSome advances,
 * while Start runs one that WaitUntilDone waits for. Finished cells are compared with CellCounts
 * worked out directly for the same grid. The later tests map view points and velocities to cells
 * and check a cell's text.
 */
#include "app/workspace/CoverageMapState.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/CoverageMap.h"

namespace {

// Four directions by three step lengths make 12 cells, few enough for the tests to work out each
// one again.
TCoverageMapGrid SmallGrid() {
  TCoverageMapGrid grid;
  grid.Start = {0.1, 0.2};
  grid.Steps = 3'000;
  grid.Angles = 4;
  grid.Lengths = 3;
  return grid;
}

TEST(CoverageMapState, CellsShowAsTheyFinishWithTheProgress) {
  TCoverageMapState state;
  EXPECT_FALSE(state.Shown());
  state.Prepare(SmallGrid());
  ASSERT_TRUE(state.Shown());
  EXPECT_EQ(state.Done(), 0);
  EXPECT_FALSE(state.Counts(0));
  EXPECT_EQ(state.ComputeSome(5), 5);
  EXPECT_EQ(state.Done(), 5);
  EXPECT_FALSE(state.Complete());
  const TCoverageMapGrid grid = SmallGrid();
  for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
    if (cell < 5) {
      EXPECT_EQ(state.Counts(cell), CellCounts(grid, cell)) << cell;
    } else {
      EXPECT_FALSE(state.Counts(cell)) << cell;
      EXPECT_NE(state.CellText(cell).find("on its way"), std::string::npos);
    }
  }
  // Asking for more than is left is allowed: of the 100 wanted, only the remaining 12 - 5 = 7 are
  // computed and returned.
  EXPECT_EQ(state.ComputeSome(100), grid.CellCount() - 5);
  EXPECT_TRUE(state.Complete());
}

TEST(CoverageMapState, TheBackgroundMapIsTheCommandLinesMap) {
  const TCoverageMapGrid grid = SmallGrid();
  TCoverageMapState state;
  state.Start(grid, 3);
  state.WaitUntilDone();
  ASSERT_TRUE(state.Complete());
  for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
    EXPECT_EQ(state.Counts(cell), CellCounts(grid, cell)) << cell;
  }
}

TEST(CoverageMapState, ANewMapCancelsTheOneOnItsWay) {
  TCoverageMapGrid big = SmallGrid();
  big.Steps = 100'000'000;  // would take hours: only a cancel ends it
  big.Angles = 64;
  TCoverageMapState state;
  state.Start(big, 2);
  const TCoverageMapGrid small = SmallGrid();
  state.Start(small, 2);
  // The new grid must be in place as soon as Start returns, before any waiting.
  EXPECT_EQ(state.Grid(), small);
  state.WaitUntilDone();
  EXPECT_TRUE(state.Complete());
  EXPECT_EQ(state.Done(), small.CellCount());
  state.Start(big, 2);
  state.Cancel();
  EXPECT_FALSE(state.Shown());
  EXPECT_EQ(state.Done(), 0);
}

TEST(CoverageMapState, PointsOfTheViewAndVelocitiesFindTheirCells) {
  TCoverageMapState state;
  state.Prepare(SmallGrid());  // 4 directions across, 3 step lengths up
  struct Case {
    const char* name;
    double x, y;
    std::optional<std::int64_t> cell;
  } const cases[] = {
      {"bottom left: first direction, shortest step", 0, 299.9, 0},
      {"top left: first direction, longest step", 0, 0, 2},
      {"bottom right", 399.9, 299.9, 9},
      {"top right", 399.9, 0, 11},
      {"middle", 150, 150, 4},
      {"right of the view", 400, 10, std::nullopt},
      {"below the view", 10, 300, std::nullopt},
      {"left of the view", -0.1, 10, std::nullopt},
  };
  // Cells count up a column before moving right. In a 400 by 300 view each cell is 100 by 100, so
  // (150, 150) is column 1, row 1 from the bottom: 1 * 3 + 1 = 4.
  for (const Case& c : cases) EXPECT_EQ(state.CellAt(c.x, c.y, 400, 300), c.cell) << c.name;

  const TCoverageMapGrid grid = SmallGrid();
  for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
    const TRunStart run = state.CellRun(cell);
    EXPECT_EQ(run.Point, grid.Start);
    EXPECT_EQ(run.Velocity, grid.VelocityOf(cell));
    EXPECT_EQ(state.CellOfVelocity(run.Velocity), cell) << "the mark of the cell's own run";
  }
  EXPECT_EQ(state.CellOfVelocity({0.02, 0.0}), std::nullopt) << "too long a step";
  EXPECT_EQ(state.CellOfVelocity({-0.004, 0.002}), std::nullopt) << "a direction left of 90";
  EXPECT_EQ(state.CellOfVelocity({0.0005, 0.0}), std::nullopt) << "too short a step";
}

TEST(CoverageMapState, HoverTextNamesTheCellAndBothShares) {
  TCoverageMapState state;
  state.Prepare(SmallGrid());
  // Cell 0 has to be finished first, since an unfinished cell's text has no shares yet.
  state.ComputeSome(1);
  const std::string text = state.CellText(0);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // first of four directions over 90 degrees is centred on 11.25, whose slope is 0.199.
  EXPECT_EQ(text.rfind("11.2\u00B0, slope 0.199, step length 0.0025: stepped ", 0), 0u) << text;
  EXPECT_NE(text.find(" %, exact "), std::string::npos) << text;
}

}  // namespace
