#include "app/workspace/CoverageTable.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/ExactPath.h"

namespace {

// The coverage file's cells at each of its steps, read back from its text as --coverage writes
// it for a run's path in one model.
std::map<std::int64_t, std::int32_t> CoverageFile(TPathModel model, const TRunStart& start,
                                                  std::int32_t steps) {
  std::vector<TVector2> path(static_cast<std::size_t>(steps));
  path[0] = start.Point;
  if (model == TPathModel::Exact) {
    ExactPathFrom(path, start.Velocity);
  } else {
    TVector2 velocity = start.Velocity;
    IntegrateFrom(path, velocity);
  }
  std::istringstream lines(FormatCoverageCsv(path.data(), steps));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "step,cells,percent");
  std::map<std::int64_t, std::int32_t> cells;
  while (std::getline(lines, line)) {
    const std::size_t comma = line.find(',');
    cells[std::stoll(line.substr(0, comma))] =
        std::stoi(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
  }
  return cells;
}

const TRunStart KHalf{{0.1, 0.2}, {0.004, 0.002}};
const TRunStart KGolden{{0.1, 0.2}, {0.004, 0.0024721360}};

// At every power of ten and at the end, both models of both sides say what the coverage file
// of that run says.
TEST(CoverageTableTest, RowsEqualTheCoverageFileInBothModelsAndSides) {
  struct Case {
    const char* name;
    TRunStart start;
    std::int32_t steps;
  } const sides[] = {{"left", KHalf, 300'000}, {"right", KGolden, 123'457}};
  for (const Case& c : sides) {
    SCOPED_TRACE(c.name);
    const TCoverageSide side = CoverageTable::Side({c.name, c.start, c.steps, 4'321});
    EXPECT_EQ(side.Name, c.name);
    const auto stepped = CoverageFile(TPathModel::Stepped, c.start, c.steps);
    const auto exact = CoverageFile(TPathModel::Exact, c.start, c.steps);
    int powers = 0;
    for (const TCoverageRow& row : side.Rows) {
      SCOPED_TRACE(row.Step);
      if (row.Label == "cursor") {
        EXPECT_EQ(row.Step, 4'321);
        continue;
      }
      ASSERT_TRUE(stepped.contains(row.Step)) << "the file has a line at each power of ten";
      EXPECT_EQ(row.SteppedCells, stepped.at(row.Step));
      EXPECT_EQ(row.ExactCells, exact.at(row.Step));
      if (row.Label.empty()) ++powers;
    }
    EXPECT_EQ(powers, c.steps >= 100'000 ? 6 : 5);
    EXPECT_EQ(side.Rows.back().Label, "cursor");
    EXPECT_EQ(side.Rows[side.Rows.size() - 2].Step, c.steps);
  }
}

// Powers of ten up to the length, then the end and the cursor (clamped to the run).
TEST(CoverageTableTest, RowStepsArePowersOfTenTheEndAndTheCursor) {
  struct Case {
    const char* name;
    std::int32_t length;
    std::int64_t cursor;
    std::vector<std::int64_t> steps;
  } const cases[] = {
      {"a million",
       1'000'000,
       500,
       {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 1'000'000, 500}},
      {"between powers", 2'500, 2'500, {1, 10, 100, 1'000, 2'500, 2'500}},
      {"cursor past the end", 20, 99, {1, 10, 20, 20}},
      {"cursor before the start", 2, 0, {1, 2, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> steps;
    for (const TCoverageRow& row : CoverageTable::RowSteps(c.length, c.cursor)) {
      steps.push_back(row.Step);
    }
    EXPECT_EQ(steps, c.steps) << c.name;
  }
  EXPECT_TRUE(CoverageTable::RowSteps(0, 0).empty());
}

// Tab-separated with a header, percentages by the one rule; the side column only for a pair.
TEST(CoverageTableTest, TsvPastesIntoASpreadsheet) {
  const std::vector<TCoverageRow> rows = {
      {"", 1, 1, 1}, {"end", 1'000'000, 48'942, 65'536}, {"cursor", 100, 100, 1'527}};
  EXPECT_EQ(CoverageTable::Tsv({{"", rows}}),
            "step\trow\tstepped %\tstepped cells\texact %\texact cells\n"
            "1\t\t< 0.1\t1\t< 0.1\t1\n"
            "1000000\tend\t74.7\t48942\t100.0\t65536\n"
            "100\tcursor\t0.2\t100\t2.3\t1527\n");
  EXPECT_EQ(CoverageTable::Tsv({{"left", {rows[0]}}, {"right", {rows[1]}}}),
            "side\tstep\trow\tstepped %\tstepped cells\texact %\texact cells\n"
            "left\t1\t\t< 0.1\t1\t< 0.1\t1\n"
            "right\t1000000\tend\t74.7\t48942\t100.0\t65536\n");
}

}  // namespace
