/*
 * Counts, for a grid of start velocities (angle by step length), the coverage cells that the
 * stepped and the exact path visit, and writes the counts as comma-separated text, whole or split
 * into shards. A cell's number is the key throughout: it gives the velocity, the shard and the
 * place in the whole map's counts. Merging trusts no field on its own: it parses a line, writes it
 * again with the same functions that made it, and compares the bytes. A change to the writing
 * therefore changes what can be merged, and shards written before it are refused.
 */
#include "sim/CoverageMap.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

#include "common/ThreadPool.h"

namespace {

// The shortest text that reads back as value.
void AppendShortest(std::string& text, double value) {
  char buffer[32];
  // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308, so
  // the buffer holds any value.
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  text.append(buffer, static_cast<std::size_t>(end - buffer));
}

// Cells as a share of the coverage grid, exact (cells * 100 and the cell count, a power of
// two, are exact doubles), fixed-point as the coverage table writes it.
void AppendPercent(std::string& text, std::int32_t cells) {
  char buffer[32];
  const double percent = cells * 100.0 / TCoverage::Cells;
  // One cell is 100 / 65536 = 0.00152587890625 percent. A share has at most 14 decimals, so it
  // fits the buffer with room to spare.
  const char* end =
      std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed).ptr;
  text.append(buffer, static_cast<std::size_t>(end - buffer));
}

// The column order is AppendRow's, and ReadRow finds the two counts by their position, so the
// three change together.
constexpr char KHeader[] =
    "angle_deg,slope,step_length,vx,vy,stepped_cells,stepped_percent,exact_cells,exact_percent\n";
constexpr char KShardMark[] = "# caromel coverage map shard ";

// Everything but the counts is worked out from grid and cell, which is what lets ReadRow rebuild a
// line from its two counts alone.
void AppendRow(std::string& text, const TCoverageMapGrid& grid, std::int64_t cell,
               TMapCounts counts) {
  const TVector2 v = grid.VelocityOf(cell);
  AppendShortest(text, grid.AngleOf(grid.AngleIndex(cell)));
  text += ',';
  AppendShortest(text, v.Y / v.X);
  text += ',';
  AppendShortest(text, grid.LengthOf(grid.LengthIndex(cell)));
  text += ',';
  AppendShortest(text, v.X);
  text += ',';
  AppendShortest(text, v.Y);
  for (const std::int32_t cells : {counts.Stepped, counts.Exact}) {
    text += ',';
    text += std::to_string(cells);
    text += ',';
    AppendPercent(text, cells);
  }
  text += '\n';
}

// What names the map in a shard's first line, after "K/N: ".
std::string MapName(const TCoverageMapGrid& grid) {
  // Numbers are in their shortest exact form, so equal maps give equal text and MergeMapShards can
  // compare maps by it. An example is "start 1,2; steps 1000; grid 4x2; angles 0:90; lengths
  // 0.5:1".
  std::string text = "start ";
  AppendShortest(text, grid.Start.X);
  text += ',';
  AppendShortest(text, grid.Start.Y);
  text += "; steps " + std::to_string(grid.Steps);
  text += "; grid " + std::to_string(grid.Angles) + 'x' + std::to_string(grid.Lengths);
  text += "; angles ";
  AppendShortest(text, grid.AngleFrom);
  text += ':';
  AppendShortest(text, grid.AngleTo);
  text += "; lengths ";
  AppendShortest(text, grid.LengthFrom);
  text += ':';
  AppendShortest(text, grid.LengthTo);
  return text;
}

std::string ShardLine(const TCoverageMapGrid& grid, TMapShard shard) {
  return KShardMark + std::to_string(shard.Index) + '/' + std::to_string(shard.Count) + ": " +
         MapName(grid) + '\n';
}

// A reader of the numbers in a shard's first line, each followed by the text expected after it.
class TLineReader {
 public:
  explicit TLineReader(std::string_view text) : FText(text) {}
  bool Expect(std::string_view word) {
    if (FText.substr(0, word.size()) != word) return false;
    FText.remove_prefix(word.size());
    return true;
  }
  template <typename T>
  bool Read(T& value) {
    // Reading stops at the first character that can't belong to the number: from "4x2" an integer
    // read takes 4 and leaves "x2" for the next Expect. A number too large for T fails.
    const auto [end, error] = std::from_chars(FText.data(), FText.data() + FText.size(), value);
    if (error != std::errc{}) return false;
    FText.remove_prefix(static_cast<std::size_t>(end - FText.data()));
    return true;
  }
  bool AtEnd() const { return FText.empty(); }

 private:
  std::string_view FText;
};

// The map and shard a shard's first line names, if it is one. The line must be the one
// FormatMapShardCsv writes for them, byte for byte.
bool ReadShardLine(std::string_view line, TCoverageMapGrid& grid, TMapShard& shard) {
  TLineReader r(line);
  // The chain ends at the first mismatch, leaving grid and shard partly filled, so they mean
  // something only when the result is true.
  const bool read =
      r.Expect(KShardMark) && r.Read(shard.Index) && r.Expect("/") && r.Read(shard.Count) &&
      r.Expect(": start ") && r.Read(grid.Start.X) && r.Expect(",") && r.Read(grid.Start.Y) &&
      r.Expect("; steps ") && r.Read(grid.Steps) && r.Expect("; grid ") && r.Read(grid.Angles) &&
      r.Expect("x") && r.Read(grid.Lengths) && r.Expect("; angles ") && r.Read(grid.AngleFrom) &&
      r.Expect(":") && r.Read(grid.AngleTo) && r.Expect("; lengths ") && r.Read(grid.LengthFrom) &&
      r.Expect(":") && r.Read(grid.LengthTo) && r.AtEnd();
  if (!read) return false;
  // Checked before the caller uses these numbers: Index becomes an array index, Count the stride
  // of ShardCells, and the sides the size of the merged counts.
  const bool sound = shard.Count >= 1 && shard.Index >= 0 && shard.Index < shard.Count &&
                     grid.Angles >= 1 && grid.Angles <= KMapMaxSide && grid.Lengths >= 1 &&
                     grid.Lengths <= KMapMaxSide && grid.Steps >= MinPathLength &&
                     grid.Steps <= MaxPathLength;
  // Refuses other spellings of the same numbers, such as 01 for 1 or 1.0 for 1, which the reader
  // takes.
  return sound && ShardLine(grid, shard) == std::string(line) + '\n';
}

// The counts a table's line gives for cell of grid, when the line is exactly the one written
// for that cell with those counts.
std::optional<TMapCounts> ReadRow(std::string_view line, const TCoverageMapGrid& grid,
                                  std::int64_t cell) {
  // The two counts are the 6th and 8th fields.
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = line.find(',', from);
    // After the last comma the length is npos, which takes the rest of the line. An empty line
    // thus gives one empty field, and a comma at the end gives an empty last one.
    fields.push_back(line.substr(from, comma == std::string_view::npos ? comma : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (fields.size() != 9) return std::nullopt;
  TMapCounts counts;
  for (const auto& [field, value] :
       {std::pair{fields[5], &counts.Stepped}, std::pair{fields[7], &counts.Exact}}) {
    // The whole field must be the number: "12a" parses as 12 but leaves end short of the field's
    // end.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), *value);
    if (error != std::errc{} || end != field.data() + field.size() || *value < 0 ||
        *value > TCoverage::Cells) {
      return std::nullopt;
    }
  }
  // Catches a row of another cell and percentages that don't match their counts. The velocity is
  // compared to its last digit too, so writing and merging need the same results from cos and sin.
  std::string expected;
  AppendRow(expected, grid, cell, counts);
  if (expected != std::string(line) + '\n') return std::nullopt;
  return counts;
}

// The lines of text, without their ends; false when the last line is not ended.
bool SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
  // "a\nb\n" gives a and b, while "a\nb" fails, as a file cut short would. Empty text gives no
  // lines and succeeds. The lines are views into text, which must outlive them.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace

double TCoverageMapGrid::AngleOf(int a) const {
  // The middle of column a, so the two ends themselves are not sampled: 0 to 90 in 4 angles gives
  // 11.25, 33.75, 56.25 and 78.75.
  return AngleFrom + (AngleTo - AngleFrom) * ((a + 0.5) / Angles);
}

double TCoverageMapGrid::LengthOf(int l) const {
  return LengthFrom + (LengthTo - LengthFrom) * ((l + 0.5) / Lengths);
}

TVector2 TCoverageMapGrid::VelocityOf(std::int64_t cell) const {
  // Angles are in degrees, with 0 along positive X and 90 along positive Y.
  const double radians = AngleOf(AngleIndex(cell)) * (std::numbers::pi / 180);
  const double length = LengthOf(LengthIndex(cell));
  return {length * std::cos(radians), length * std::sin(radians)};
}

std::vector<std::int64_t> ShardCells(const TCoverageMapGrid& grid, TMapShard shard) {
  std::vector<std::int64_t> cells;
  // Cells are dealt out in turn: of 8 cells, shard 1 of 3 gets 1, 4 and 7. Each cell falls to
  // exactly one shard, and a shard whose Index is past the last cell is empty. Count must be at
  // least 1 for the loop to advance.
  for (std::int64_t cell = shard.Index; cell < grid.CellCount(); cell += shard.Count) {
    cells.push_back(cell);
  }
  return cells;
}

TMapCounts CellCounts(const TCoverageMapGrid& grid, std::int64_t cell, std::stop_token stop) {
  const TVector2 velocity = grid.VelocityOf(cell);
  TMapCounts counts;
  // Both models get the same start, velocity and steps, so the two counts differ by the model
  // alone. After a stop they cover only the points looked at.
  counts.Stepped = ModelCellsVisited(TPathModel::Stepped, grid.Start, velocity, grid.Steps, stop);
  counts.Exact = ModelCellsVisited(TPathModel::Exact, grid.Start, velocity, grid.Steps, stop);
  return counts;
}

std::vector<TMapCounts> ComputeCoverageMap(const TCoverageMapGrid& grid,
                                           const std::vector<std::int64_t>& cells,
                                           TThreadPool& pool, std::stop_token stop,
                                           const std::function<void(std::size_t)>& cellDone) {
  std::vector<TMapCounts> counts(cells.size());
  // Each task writes its own element: the result is the same for any number of threads.
  pool.ForEach(
      static_cast<std::int64_t>(cells.size()),
      [&](std::int64_t i) {
        const auto at = static_cast<std::size_t>(i);
        counts[at] = CellCounts(grid, cells[at], stop);
        // A stop may have cut this cell's counting short, so it is not reported as done. The call
        // is made inside the task, so cellDone must bear calls from several threads and in any
        // order.
        if (cellDone && !stop.stop_requested()) cellDone(at);
      },
      stop);
  return counts;
}

std::string FormatCoverageMapCsv(const TCoverageMapGrid& grid,
                                 const std::vector<TMapCounts>& counts) {
  std::string text = KHeader;
  // The 110 characters a row only spare regrowth; longer rows still fit.
  text.reserve(static_cast<std::size_t>(grid.CellCount()) * 110 + text.size());
  for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
    AppendRow(text, grid, cell, counts[static_cast<std::size_t>(cell)]);
  }
  return text;
}

std::string FormatMapShardCsv(const TCoverageMapGrid& grid, TMapShard shard,
                              const std::vector<TMapCounts>& counts) {
  std::string text = ShardLine(grid, shard) + KHeader;
  const std::vector<std::int64_t> cells = ShardCells(grid, shard);
  // counts follows the order of ShardCells, not cell numbers: counts[i] belongs to cells[i], as
  // ComputeCoverageMap returns them when given that list.
  for (std::size_t i = 0; i < cells.size(); ++i) AppendRow(text, grid, cells[i], counts[i]);
  return text;
}

TMergedMap MergeMapShards(const std::vector<TShardText>& shards) {
  TMergedMap merged;
  // Drops the counts merged so far, so a refused merge hands back a problem and no half-filled
  // map.
  const auto refuse = [&merged](std::string problem) {
    merged.Problem = std::move(problem);
    merged.Counts.clear();
    return merged;
  };
  if (shards.empty()) return refuse("no shard to merge");
  std::vector<const TShardText*> byIndex;  // the shard file of each index, once known
  std::string firstMap;                    // the first shard's map, as its line names it
  int count = 0;
  for (const TShardText& shard : shards) {
    std::vector<std::string_view> lines;
    TCoverageMapGrid grid;
    TMapShard part;
    // SplitLines has cut the line end, so the header is compared without its newline and closing
    // zero, hence the 2.
    const bool shaped = SplitLines(shard.Text, lines) && lines.size() >= 2 &&
                        ReadShardLine(lines[0], grid, part) &&
                        lines[1] == std::string_view(KHeader, sizeof KHeader - 2);
    if (!shaped) return refuse(shard.Name + " is not a shard of a coverage map");
    const std::string map = MapName(grid);
    // MapName's text is not empty, so this holds for the first shard only. That shard sets the map
    // and the number of shards the others must match; the order of the files doesn't matter.
    if (firstMap.empty()) {
      firstMap = map;
      count = part.Count;
      merged.Grid = grid;
      merged.Counts.assign(static_cast<std::size_t>(grid.CellCount()), {});
      byIndex.assign(static_cast<std::size_t>(count), nullptr);
    } else if (map != firstMap) {
      return refuse(shard.Name + " is a shard of another map than " + shards.front().Name);
    } else if (part.Count != count) {
      return refuse(shard.Name + " is one of " + std::to_string(part.Count) + " shards, " +
                    shards.front().Name + " one of " + std::to_string(count));
    }
    // A reference to the slot itself, so that the assignment below marks this index as taken.
    const TShardText*& earlier = byIndex[static_cast<std::size_t>(part.Index)];
    if (earlier) {
      return refuse(shard.Name + " and " + earlier->Name + " are both shard " +
                    std::to_string(part.Index) + '/' + std::to_string(count));
    }
    earlier = &shard;
    const std::vector<std::int64_t> cells = ShardCells(grid, part);
    // Must come before the rows are read: it keeps lines[i + 2] within the lines.
    if (lines.size() - 2 != cells.size()) {
      return refuse(shard.Name + " has " + std::to_string(lines.size() - 2) + " cells, not the " +
                    std::to_string(cells.size()) + " of shard " + std::to_string(part.Index) + '/' +
                    std::to_string(count));
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::optional<TMapCounts> row = ReadRow(lines[i + 2], grid, cells[i]);
      if (!row) {
        return refuse(shard.Name + ": line " + std::to_string(i + 3) + " is not the line of cell " +
                      std::to_string(cells[i]) + " of this map");
      }
      merged.Counts[static_cast<std::size_t>(cells[i])] = *row;
    }
  }
  // With every index present, the shards together have filled each cell once. If only shard 1 of 4
  // was given, the message names 0/4 and adds 2 more.
  const auto missing = std::find(byIndex.begin(), byIndex.end(), nullptr);
  if (missing != byIndex.end()) {
    const auto more = std::count(missing, byIndex.end(), nullptr) - 1;
    return refuse("shard " + std::to_string(missing - byIndex.begin()) + '/' +
                  std::to_string(count) + " is missing" +
                  (more > 0 ? " (and " + std::to_string(more) + " more)" : std::string()));
  }
  return merged;
}
