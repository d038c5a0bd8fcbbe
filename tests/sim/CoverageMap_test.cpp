/*
 * Tests the map that counts, for each pairing of a direction and a step length, how many coverage
 * cells a run visits under the stepped and the exact path model. "Cell" has two meanings here: a
 * map cell is one such pairing, while a coverage cell is a square a run passes through. The data
 * goes from a grid through ShardCells and ComputeCoverageMap on a thread pool to counts, then to
 * CSV text, and for split maps back through MergeMapShards. The helpers build that chain for a
 * small grid, and the tests compare its results with separately stored runs, with a one-thread
 * table and with deliberately damaged shards.
 */
#include "sim/CoverageMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "common/ThreadPool.h"
#include "sim/Coverage.h"
#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"

namespace {

// A small map whose runs cross the counting's pieces and the walls many times.
TCoverageMapGrid SmallGrid() {
  // Four directions by three lengths make 12 map cells; the shard cases further down depend on
  // that number.
  TCoverageMapGrid grid;
  grid.Start = {0.1, 0.2};
  grid.Steps = 9'001;
  grid.Angles = 4;
  grid.Lengths = 3;
  return grid;
}

// The cells the coverage table's last line gives for a run made and stored whole.
std::int32_t StoredRunCells(TPathModel model, TVector2 start, TVector2 velocity,
                            std::int32_t steps) {
  std::vector<TVector2> path(static_cast<std::size_t>(steps));
  // The start has to be in place before either path function runs, since only the velocity is
  // passed beside the path. Steps must therefore be at least 1.
  path[0] = start;
  if (model == TPathModel::Exact) {
    ExactPathFrom(path, velocity);
  } else {
    IntegrateFrom(path, velocity);
  }
  return CoverageCurve(path.data(), steps).back().Cells;
}

// Line i (from 0) of text, without its end.
std::string Line(const std::string& text, int i) {
  std::size_t from = 0;
  // Text needs at least i line ends: a failed find gives npos, and npos + 1 wraps to 0, which
  // would begin again at the first line.
  for (; i > 0; --i) from = text.find('\n', from) + 1;
  return text.substr(from, text.find('\n', from) - from);
}

// Splits at every comma and keeps empty fields, so "a,,b" gives three fields and an empty line
// gives one empty field. The last field is taken with npos as its length, which means the rest of
// the line.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  for (std::size_t from = 0;;) {
    const std::size_t comma = line.find(',', from);
    fields.push_back(line.substr(from, comma == std::string::npos ? comma : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return fields;
}

// The default shard stands for the whole map, so the result holds one entry per map cell, in cell
// order; tests index it by cell number.
std::vector<TMapCounts> WholeMap(const TCoverageMapGrid& grid, int threads) {
  TThreadPool pool(threads);
  return ComputeCoverageMap(grid, ShardCells(grid, {}), pool);
}

// Recomputes every map cell independently by storing its full path, so a difference points at how
// the map makes or counts its runs. The starts include one close to two walls, and the shortest
// case has a single move.
TEST(CoverageMap, EachCellCountsAsTheCoverageTableOfItsOwnRun) {
  struct Case {
    const char* name;
    TVector2 start;
    std::int32_t steps;
  } const cases[] = {
      {"centre-ish start", {0.1, 0.2}, 9'001},
      {"start in the wall band", {7.995, -7.995}, 5'000},
      {"shortest run", {-3, 4}, 2},
  };
  for (const Case& c : cases) {
    TCoverageMapGrid grid = SmallGrid();
    grid.Start = c.start;
    grid.Steps = c.steps;
    const std::vector<TMapCounts> counts = WholeMap(grid, 2);
    for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
      const TVector2 v = grid.VelocityOf(cell);
      const TMapCounts& got = counts[static_cast<std::size_t>(cell)];
      EXPECT_EQ(got.Stepped, StoredRunCells(TPathModel::Stepped, c.start, v, c.steps))
          << c.name << " cell " << cell;
      EXPECT_EQ(got.Exact, StoredRunCells(TPathModel::Exact, c.start, v, c.steps))
          << c.name << " cell " << cell;
    }
  }
}

TEST(CoverageMap, CellsSpreadOverTheRangesWithTheirEndsLeftOut) {
  TCoverageMapGrid grid;
  grid.Angles = 2;
  grid.Lengths = 4;
  // Cells sit at the middles of equal parts: 90 degrees in 2 parts of 45 gives 22.5 and 67.5.
  // Lengths from 0.001 to 0.01 in 4 parts begin half a part in, at 0.009 / 8.
  EXPECT_EQ(grid.AngleOf(0), 22.5);
  EXPECT_EQ(grid.AngleOf(1), 67.5);
  EXPECT_DOUBLE_EQ(grid.LengthOf(0), 0.001 + 0.009 / 8);
  EXPECT_DOUBLE_EQ(grid.LengthOf(3), 0.01 - 0.009 / 8);
  // Direction first: cell 5 is the second direction's second length.
  EXPECT_EQ(grid.AngleIndex(5), 1);
  // With 4 lengths per direction, cell 5 is 1 * 4 + 1.
  EXPECT_EQ(grid.LengthIndex(5), 1);
  const TVector2 v = grid.VelocityOf(5);
  // The length here is 0.004375, where neighbouring doubles are about 8.7e-19 apart, so the
  // tolerance allows a rounding error of one such step.
  EXPECT_NEAR(std::hypot(v.X, v.Y), grid.LengthOf(1), 1e-18);
  EXPECT_NEAR(std::atan2(v.Y, v.X) * 180 / std::numbers::pi, 67.5, 1e-12);
}

TEST(CoverageMap, TableRowsReadBackToTheCellsVelocity) {
  const TCoverageMapGrid grid = SmallGrid();
  const std::string text = FormatCoverageMapCsv(grid, WholeMap(grid, 1));
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\n', from);
    // The last row must end with a newline too, otherwise the table counts as incomplete.
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  ASSERT_EQ(lines.size(), 1 + grid.CellCount());
  EXPECT_EQ(lines[0],
            "angle_deg,slope,step_length,vx,vy,stepped_cells,stepped_percent,exact_cells,"
            "exact_percent");
  for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
    const std::string& line = lines[static_cast<std::size_t>(cell + 1)];
    const std::vector<std::string> fields = Fields(line);
    ASSERT_EQ(fields.size(), 9u) << line;
    const auto number = [](const std::string& field) {
      double value = 0;
      std::from_chars(field.data(), field.data() + field.size(), value);
      return value;
    };
    const TVector2 v = grid.VelocityOf(cell);
    // Comparing bits is stricter than comparing values, as it also tells 0.0 from -0.0: a run
    // restarted from the table has the very velocity of the cell.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(number(fields[3])), std::bit_cast<std::uint64_t>(v.X));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(number(fields[4])), std::bit_cast<std::uint64_t>(v.Y));
    EXPECT_EQ(number(fields[0]), grid.AngleOf(grid.AngleIndex(cell)));
    EXPECT_EQ(number(fields[2]), grid.LengthOf(grid.LengthIndex(cell)));
    // The percentage must read back as the exact double computed from the count in the field
    // before it, so it can't be printed rounded.
    EXPECT_EQ(number(fields[6]), number(fields[5]) * 100 / TCoverage::Cells);
    EXPECT_EQ(number(fields[8]), number(fields[7]) * 100 / TCoverage::Cells);
  }
}

TEST(CoverageMap, SameBytesForAnyNumberOfThreads) {
  const TCoverageMapGrid grid = SmallGrid();
  const std::string one = FormatCoverageMapCsv(grid, WholeMap(grid, 1));
  for (const int threads : {2, 3, 7}) {
    EXPECT_EQ(FormatCoverageMapCsv(grid, WholeMap(grid, threads)), one) << threads << " threads";
  }
}

// The shard tables of a map split n ways, computed one by one.
std::vector<TShardText> Shards(const TCoverageMapGrid& grid, int n) {
  TThreadPool pool(1);
  std::vector<TShardText> shards;
  for (int k = 0; k < n; ++k) {
    const TMapShard shard{k, n};
    // Names run shard0, shard1 and so on; the merge quotes them in its problem messages, which the
    // refusal test compares word for word.
    std::string name = "shard";
    name += std::to_string(k);
    shards.push_back(
        {name,
         FormatMapShardCsv(grid, shard, ComputeCoverageMap(grid, ShardCells(grid, shard), pool))});
  }
  return shards;
}

TEST(CoverageMap, ShardsMergedInAnyOrderAreTheWholeMap) {
  const TCoverageMapGrid grid = SmallGrid();
  const std::string whole = FormatCoverageMapCsv(grid, WholeMap(grid, 2));
  // The grid has 12 cells, so a split into 13 leaves at least one shard without cells, and it must
  // still merge.
  for (const int n : {1, 2, 5, 12, 13}) {
    std::vector<TShardText> shards = Shards(grid, n);
    std::reverse(shards.begin(), shards.end());
    const TMergedMap merged = MergeMapShards(shards);
    ASSERT_EQ(merged.Problem, "") << n;
    // The merge gets only names and texts, so the grid has to be recovered from the shards
    // themselves.
    EXPECT_EQ(merged.Grid, grid) << n;
    EXPECT_EQ(FormatCoverageMapCsv(merged.Grid, merged.Counts), whole) << n << " shards";
  }
}

TEST(CoverageMap, MergeRefusesWhatIsNotOneWholeMap) {
  const TCoverageMapGrid grid = SmallGrid();
  const std::vector<TShardText> three = Shards(grid, 3);
  TCoverageMapGrid longer = grid;
  // One more step keeps the same 12 cells and the same split, so only the run length shows that
  // these shards belong to another map.
  longer.Steps += 1;
  const std::vector<TShardText> other = Shards(longer, 3);
  const std::vector<TShardText> four = Shards(grid, 4);
  // Changes the first match in a copy of shard 1 and leaves the original intact. When the text
  // isn't found, the expectation fails and replace then throws, so no case goes on with an
  // unedited shard.
  const auto edited = [&](std::string from, std::string to) {
    TShardText shard = three[1];
    const std::size_t at = shard.Text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    shard.Text.replace(at, from.size(), to);
    return shard;
  };
  // The first cell's line of shard 1, that line with its stepped count changed, and the last
  // line of shard 0 (another cell's).
  const std::string row = Line(three[1].Text, 2);
  std::vector<std::string> fields = Fields(row);
  // Only the stepped count goes up by one; its percentage keeps the old value, so the line no
  // longer agrees with itself.
  fields[5] = std::to_string(std::stoi(fields[5]) + 1);
  std::string recounted = fields[0];
  for (std::size_t i = 1; i < fields.size(); ++i) recounted.append(",").append(fields[i]);
  const std::string otherCell = Line(three[0].Text, 2);
  struct Case {
    const char* name;
    std::vector<TShardText> shards;
    std::string problem;
  } const cases[] = {
      {"none", {}, "no shard to merge"},
      {"a gap", {three[0], three[2]}, "shard 1/3 is missing"},
      {"gaps", {three[2]}, "shard 0/3 is missing (and 1 more)"},
      {"an overlap", {three[0], three[1], three[1]}, "shard1 and shard1 are both shard 1/3"},
      {"another map",
       {three[0], other[1], three[2]},
       "shard1 is a shard of another map than shard0"},
      {"another split",
       {three[0], four[1], three[2]},
       "shard1 is one of 4 shards, shard0 one of 3"},
      {"not a shard",
       {three[0], {"notes", "step,cells,percent\n1,1,0\n"}, three[2]},
       "notes is not a shard of a coverage map"},
      {"empty", {{"empty", ""}}, "empty is not a shard of a coverage map"},
      {"cut short",
       {three[0], {"shard1", three[1].Text.substr(0, three[1].Text.size() - 1)}, three[2]},
       "shard1 is not a shard of a coverage map"},
      {"a line lost",
       {three[0], edited(row + "\n", ""), three[2]},
       "shard1 has 3 cells, not the 4 of shard 1/3"},
      {"a count changed",
       {three[0], edited(row, recounted), three[2]},
       "shard1: line 3 is not the line of cell 1 of this map"},
      {"a line of another cell",
       {three[0], edited(row, otherCell), three[2]},
       "shard1: line 3 is not the line of cell 1 of this map"},
      {"a shard index out of its split",
       {three[0], edited("shard 1/3", "shard 3/3"), three[2]},
       "shard1 is not a shard of a coverage map"},
  };
  for (const Case& c : cases) {
    const TMergedMap merged = MergeMapShards(c.shards);
    EXPECT_EQ(merged.Problem, c.problem) << c.name;
    // A refused merge hands back no counts at all, not even those of the shards that were in
    // order.
    EXPECT_TRUE(merged.Counts.empty()) << c.name;
  }
}

TEST(CoverageMap, AStopEndsTheMapWithoutStartingMoreCells) {
  TCoverageMapGrid grid = SmallGrid();
  // Gives 20 * 3 = 60 cells, far more than the 3 + 2 that may finish once the stop is requested,
  // so a map that ignored it would fail.
  grid.Angles = 20;
  TThreadPool pool(2);
  std::stop_source stop;
  std::atomic<int> done = 0;
  ComputeCoverageMap(grid, ShardCells(grid, {}), pool, stop.get_token(), [&](std::size_t) {
    // The atomic increment gives each call its own number, so exactly one call sees 3 even when
    // workers report at the same time.
    if (++done == 3) stop.request_stop();
  });
  // Each worker may finish the cell it had begun.
  EXPECT_LE(done.load(), 3 + pool.Threads());
}

}  // namespace
