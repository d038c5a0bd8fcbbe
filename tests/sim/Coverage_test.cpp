#include "sim/Coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/TessaryCommon.h"
#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"
#include "sim/Replay.h"

namespace {

TEST(Coverage, CellOfPutsEdgesAndWallsInTheRightCell) {
  const double edge = -8.0 + 1.0 / 16.0;  // between cells 0 and 1
  struct Case {
    const char* name;
    double coordinate;
    int cell;
  } const cases[] = {
      {"near wall", -8.0, 0},
      {"far wall belongs to the last cell", 8.0, 255},
      {"on an edge", edge, 1},
      {"just below an edge", std::nextafter(edge, -9.0), 0},
      {"centre", 0.0, 128},
      {"just below the centre", -1e-300, 127},
      // 0.0625 - 2^-57 + 8 rounds up to 8.0625, the edge between cells 128 and 129.
      {"sum that rounds onto an edge", std::nextafter(0.0625, 0.0), 128},
      {"off the table", std::nextafter(8.0, 9.0), -1},
      {"far off", -6008.0, -1},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(TCoverage::CellOf(c.coordinate), c.cell) << c.name;
}

// A small path counted by hand: cells (column, row) (0, 0), (128, 128), (255, 0), (255, 255).
TEST(Coverage, SmallPathCountedByHand) {
  const std::vector<TVector2> path = {{-8, -8},    {-7.99, -7.99}, {0, 0}, {0.01, 0.06},
                                      {7.999, -8}, {8, 8},         {9, 0}, {0.05, 0.05}};
  const int expected[] = {1, 1, 2, 2, 3, 4, 4, 4};
  TCoverage coverage;
  coverage.Reset(path.data(), static_cast<std::int32_t>(path.size()));
  for (std::int32_t last = 0; last < 8; ++last) {
    EXPECT_EQ(coverage.CellsVisited(last), expected[last]) << "growing to " << last;
  }
  for (std::int32_t last = 7; last >= 0; --last) {
    EXPECT_EQ(coverage.CellsVisited(last), expected[last]) << "going back to " << last;
  }
  EXPECT_EQ(coverage.CellsVisited(100), 4) << "beyond the path";
  EXPECT_EQ(coverage.CellsVisited(-1), 0);
}

// Points that stay near cell edges, the far walls and the table's border, a step of one ulp at
// a time: the count, and when each cell was first reached, are those of TCoverage::CellOf
// asked of every point.
TEST(Coverage, PointsAtCellEdgesCountAsCellOfSaysEveryPoint) {
  const double edge = -8.0 + 5.0 / 16.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto below = [](double v) { return std::nextafter(v, -100.0); };
  const auto above = [](double v) { return std::nextafter(v, 100.0); };
  const std::vector<TVector2> path = {
      {below(edge), 0.0}, {edge, 0.0},        {below(edge), 0.0}, {edge, below(0.0)},
      {edge, 0.0},        {8.0, 8.0},         {above(8.0), 8.0},  {8.0, 8.0},
      {below(8.0), 8.0},  {8.0, above(8.0)},  {nan, 0.0},         {edge, 0.0},
      {0.0, nan},         {-8.0, -8.0},       {below(-8.0), -8.0}, {-8.0, -8.0},
      {above(-8.0 + 1.0 / 16), -8.0},         {-8.0 + 1.0 / 16, -8.0}, {8.0, -8.0},
  };
  const auto count = static_cast<std::int32_t>(path.size());
  std::vector<bool> seen(TCoverage::Cells);
  std::vector<std::int32_t> firsts;
  for (std::int32_t i = 0; i < count; ++i) {
    const int column = TCoverage::CellOf(path[i].X), row = TCoverage::CellOf(path[i].Y);
    if (column >= 0 && row >= 0 && !seen[row * TCoverage::Grid + column]) {
      seen[row * TCoverage::Grid + column] = true;
      firsts.push_back(i);
    }
  }
  // The whole path looked at in one go, then each step answered from the first visits.
  TCoverage coverage;
  coverage.Reset(path.data(), count);
  EXPECT_EQ(coverage.CellsVisited(count - 1), static_cast<std::int32_t>(firsts.size()));
  for (std::int32_t i = 0; i < count; ++i) {
    const auto expected = std::count_if(firsts.begin(), firsts.end(),
                                        [i](std::int32_t first) { return first <= i; });
    EXPECT_EQ(coverage.CellsVisited(i), expected) << "point " << i;
  }
  EXPECT_EQ(coverage.FirstVisits(count - 1).Points, firsts);
}

// A ball moving along an axis covers exactly one row or one column of cells, all of it.
TEST(Coverage, AxisParallelRunCoversOneLine) {
  struct Case {
    const char* name;
    TVector2 start;
    TVector2 velocity;
  } const cases[] = {{"horizontal", {0.3, 1.1}, {0.005, 0}},
                     {"vertical", {-2.7, 0.4}, {0, -0.0073}}};
  for (const Case& c : cases) {
    TReplay replay;
    replay.SetSpeed(MaxSpeed);
    replay.NewRun(0, [] { return 0.5; }, {c.start, c.velocity});
    replay.Tick();
    ASSERT_EQ(replay.State(), TReplayState::Complete);
    EXPECT_EQ(replay.CellsVisited(), TCoverage::Grid) << c.name;
  }
}

// A whole run of a fixed seed, followed tick by tick as a replay does, against a stored count
// and against counting all of it at once.
TEST(Coverage, WholeRunOfAFixedSeed) {
  SetUniformRandomState(0x2026);
  TReplay replay;
  replay.SetSpeed(7'919);
  replay.NewRun(0x2026, [] { return UniformRandom(); });
  while (!replay.Tick()) {
  }
  TCoverage once;
  once.Reset(replay.Path());
  EXPECT_EQ(once.CellsVisited(PathLength - 1), replay.CellsVisited());
  EXPECT_EQ(replay.CellsVisited(), 52'668);
}

TEST(CoverageSteps, OneTwoFiveInEveryDecadeAndTheLast) {
  struct Case {
    std::int32_t count;
    std::vector<std::int32_t> steps;
  } const cases[] = {
      {0, {}},
      {1, {1}},
      {2, {1, 2}},
      {3, {1, 2, 3}},
      {10, {1, 2, 5, 10}},
      {11, {1, 2, 5, 10, 11}},
      {1'000'000,
       {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10'000, 20'000, 50'000, 100'000,
        200'000, 500'000, 1'000'000}},
  };
  for (const Case& c : cases) EXPECT_EQ(CoverageSteps(c.count), c.steps) << c.count;
  const std::vector<std::int32_t> most = CoverageSteps(MaxPathLength);
  EXPECT_EQ(most.size(), 25U);
  EXPECT_EQ(most[most.size() - 2], 50'000'000);
  EXPECT_EQ(most.back(), MaxPathLength);
}

// The coverage table of a run against counting its cells directly, step by step.
TEST(Coverage, TableAgreesWithADirectCount) {
  struct Case {
    const char* name;
    TVector2 start;
    TVector2 velocity;
    std::int32_t length;
  } const cases[] = {
      {"golden slope", {0.1, 0.2}, {0.004, 0.0024721360}, 300'000},
      {"slope one half", {0.1, 0.2}, {0.004, 0.002}, 123'457},
      {"a corner start", {-7.999, 7.999}, {-0.01, 0.01}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TVector2> path;
    TVector2 velocity;
    IntegratePath(
        path, velocity, [] { return 0.5; }, {c.start, c.velocity}, c.length);
    const std::string text = FormatCoverageCsv(path.data(), c.length);
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "step,cells,percent");
    std::vector<bool> seen(TCoverage::Cells);
    std::int32_t counted = 0;  // cells of the points before `step`
    std::int32_t step = 0;
    std::vector<std::int32_t> steps;
    while (std::getline(lines, line)) {
      std::int32_t cells = 0;
      double percent = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%lf", &step, &cells, &percent), 3) << line;
      for (auto i = static_cast<std::int32_t>(steps.empty() ? 0 : steps.back()); i < step; ++i) {
        const int column = TCoverage::CellOf(path[i].X);
        const int row = TCoverage::CellOf(path[i].Y);
        if (column < 0 || row < 0 || seen[row * TCoverage::Grid + column]) continue;
        seen[row * TCoverage::Grid + column] = true;
        ++counted;
      }
      steps.push_back(step);
      EXPECT_EQ(cells, counted) << line;
      EXPECT_EQ(percent, counted * 100.0 / TCoverage::Cells) << line;
    }
    EXPECT_EQ(steps, CoverageSteps(c.length));
  }
}

// The curve made a piece at a time, without the path, against the curve of the path itself:
// the stepped path goes on across pieces exactly as one run.
TEST(CoverageCurve, MadeInPiecesEqualsThePathsOwn) {
  const TVector2 start{0.1, 0.2};
  struct Case {
    const char* name;
    TVector2 velocity;
    std::int32_t count;
  } const cases[] = {
      {"golden slope", {0.004, 0.0024721360}, 300'001},
      {"slope one half", {0.004, 0.002}, 131'072},
      {"steep and backwards", {-0.0031, 0.0099}, 70'000},
      {"two points", {0.01, -0.01}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TVector2> stepped;
    TVector2 velocity;
    IntegratePath(
        stepped, velocity, [] { return 0.5; }, {start, c.velocity}, c.count);
    EXPECT_EQ(ModelCoverageCurve(TPathModel::Stepped, start, c.velocity, c.count),
              CoverageCurve(stepped.data(), c.count));
    std::vector<TVector2> exact(static_cast<std::size_t>(c.count));
    exact[0] = start;
    ExactPathFrom(exact, c.velocity);
    EXPECT_EQ(ModelCoverageCurve(TPathModel::Exact, start, c.velocity, c.count),
              CoverageCurve(exact.data(), c.count));
  }
  std::stop_source stop;
  stop.request_stop();
  EXPECT_TRUE(ModelCoverageCurve(TPathModel::Stepped, start, {0.004, 0.002}, 1'000'000,
                                 stop.get_token())
                  .empty());
}

// The first visits made a piece at a time, without the path, give at every step the cells the
// path itself has visited by then, and are the coverage's own first visits of the path.
TEST(CoverageCurve, FirstVisitsGiveTheCoverageAtEveryStep) {
  const TVector2 start{0.1, 0.2};
  struct Case {
    const char* name;
    TPathModel model;
    TVector2 velocity;
    std::int32_t count;
  } const cases[] = {
      {"stepped, golden slope", TPathModel::Stepped, {0.004, 0.0024721360}, 200'003},
      {"exact, golden slope", TPathModel::Exact, {0.004, 0.0024721360}, 200'003},
      {"exact, steep and backwards", TPathModel::Exact, {-0.0031, 0.0099}, 70'000},
      {"stepped, two points", TPathModel::Stepped, {0.01, -0.01}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TVector2> path(static_cast<std::size_t>(c.count));
    if (c.model == TPathModel::Exact) {
      path[0] = start;
      ExactPathFrom(path, c.velocity);
    } else {
      TVector2 velocity;
      IntegratePath(
          path, velocity, [] { return 0.5; }, {start, c.velocity}, c.count);
    }
    const TFirstVisits visits = ModelFirstVisits(c.model, start, c.velocity, c.count);
    TCoverage coverage;
    coverage.Reset(path.data(), c.count);
    for (std::int32_t step = 1; step <= c.count; ++step) {
      ASSERT_EQ(visits.CellsAt(step), coverage.CellsVisited(step - 1)) << step;
    }
    EXPECT_EQ(visits.CellsAt(0), 0);
    EXPECT_EQ(visits.CellsAt(std::int64_t{c.count} * 10), coverage.CellsVisited(c.count - 1));
    // In one pass, as a plot samples its curve: ascending steps, some repeated, some past the end.
    std::vector<std::int64_t> steps = {0, 1, 1, 2, 7, 7, 100, c.count / 3, c.count,
                                       std::int64_t{c.count} * 10};
    std::sort(steps.begin(), steps.end());
    std::vector<std::int32_t> cells = {-1};
    visits.CellsAtEach(steps, cells);
    ASSERT_EQ(cells.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(cells[i], visits.CellsAt(steps[i])) << steps[i];
    EXPECT_EQ(coverage.FirstVisits(c.count - 1), visits);
    EXPECT_EQ(coverage.FirstVisits(c.count / 2).CellsAt(c.count), visits.CellsAt(c.count / 2 + 1))
        << "up to a point, only the points up to it";
  }
  std::stop_source stop;
  stop.request_stop();
  EXPECT_TRUE(ModelFirstVisits(TPathModel::Exact, start, {0.004, 0.002}, 1'000'000,
                               stop.get_token())
                  .Points.empty());
}

// The replay's curve, which the plot draws, is the coverage table's up to the newest point:
// while it grows, after stepping back, and at the end, where it is the whole table.
TEST(CoverageCurve, ReplaysCurveIsTheTableUpToTheNewestPoint) {
  TReplay replay;
  replay.SetRunLength(123'457);
  replay.SetSpeed(10'000);
  replay.NewRun(1, [] { return 0.25; }, {TVector2{0.1, 0.2}, TVector2{0.004, 0.0024721360}});
  const std::vector<TCoverageSample> table = CoverageCurve(replay.Path(), 123'457);
  const auto upTo = [&](std::int64_t points) {
    std::vector<TCoverageSample> prefix;
    for (const TCoverageSample& s : table) {
      if (s.Step <= points) prefix.push_back(s);
    }
    return prefix;
  };
  EXPECT_EQ(replay.CoverageCurve(), upTo(1)) << "the start point alone";
  for (int tick = 0; tick < 5; ++tick) replay.Tick();
  EXPECT_EQ(replay.CoverageCurve(), upTo(replay.PointsShown()));
  replay.TogglePause();
  replay.StepTo(19'999);
  EXPECT_EQ(replay.CoverageCurve(), upTo(20'000));
  replay.StepTo(123'456);
  EXPECT_EQ(replay.CoverageCurve(), table);
  EXPECT_EQ(replay.CoverageCurve().back(), (TCoverageSample{123'457, replay.CellsVisited()}));
}

// A closed exact orbit covers nothing new however long it goes on: slope 1/2 covers at 10^8
// steps exactly the cells it covered at 10^6.
TEST(CoverageCurve, ClosedExactOrbitStaysTheSame) {
  const std::vector<TCoverageSample> curve =
      ModelCoverageCurve(TPathModel::Exact, {0.1, 0.2}, {0.004, 0.002}, MaxPathLength);
  ASSERT_EQ(curve.back().Step, MaxPathLength);
  std::int32_t atMillion = -1;
  for (const TCoverageSample& sample : curve) {
    if (sample.Step == 1'000'000) atMillion = sample.Cells;
    if (sample.Step > 1'000'000) {
      EXPECT_EQ(sample.Cells, atMillion) << sample.Step;
    }
  }
  EXPECT_GT(atMillion, 0);
  EXPECT_LT(atMillion, TCoverage::Cells / 20) << "a thin closed line";
}

}  // namespace
