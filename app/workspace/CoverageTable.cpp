/*
 * Builds the coverage table's rows and writes them out as text. RowSteps fixes the labels and
 * steps, Rows fills in both models' cell counts at those steps, and Side makes the first visits
 * for a run before calling Rows. Tsv formats sides that are already made and computes no coverage.
 */
#include "app/workspace/CoverageTable.h"

#include <algorithm>

#include "common/PercentText.h"
#include "sim/ExactPath.h"

namespace CoverageTable {

std::vector<TCoverageRow> RowSteps(std::int32_t length, std::int64_t cursorStep) {
  std::vector<TCoverageRow> rows;
  // Leaving here also keeps the clamp below from getting an upper bound under its lower bound of
  // 1.
  if (length <= 0) return rows;
  // A length of 1000 gives 1, 10, 100 and 1000, then "end" at 1000 again. The 64-bit step can pass
  // the largest 32-bit length without overflowing.
  for (std::int64_t step = 1; step <= length; step *= 10) rows.push_back({"", step, 0, 0});
  rows.push_back({"end", length, 0, 0});
  rows.push_back({"cursor", std::clamp<std::int64_t>(cursorStep, 1, length), 0, 0});
  return rows;
}

std::vector<TCoverageRow> Rows(const TFirstVisits& stepped, const TFirstVisits& exact,
                               std::int32_t length, std::int64_t cursorStep) {
  std::vector<TCoverageRow> rows = RowSteps(length, cursorStep);
  for (TCoverageRow& row : rows) {
    row.SteppedCells = stepped.CellsAt(row.Step);
    row.ExactCells = exact.CellsAt(row.Step);
  }
  return rows;
}

TCoverageSide Side(const TCoverageRun& run, std::stop_token stop) {
  const TFirstVisits stepped =
      ModelFirstVisits(TPathModel::Stepped, run.Start.Point, run.Start.Velocity, run.Steps, stop);
  const TFirstVisits exact =
      ModelFirstVisits(TPathModel::Exact, run.Start.Point, run.Start.Velocity, run.Steps, stop);
  return {run.Name, Rows(stepped, exact, run.Steps, run.CursorStep)};
}

std::string Tsv(const std::vector<TCoverageSide>& sides) {
  // One named side is enough for the extra column; an unnamed side then gets an empty field, so
  // the columns stay aligned.
  const bool named = std::any_of(sides.begin(), sides.end(),
                                 [](const TCoverageSide& side) { return !side.Name.empty(); });
  std::string text = named ? "side\t" : "";
  text += "step\trow\tstepped %\tstepped cells\texact %\texact cells\n";
  for (const TCoverageSide& side : sides) {
    for (const TCoverageRow& row : side.Rows) {
      if (named) text += side.Name + "\t";
      text += std::to_string(row.Step) + "\t" + row.Label + "\t" +
              PercentText(row.SteppedCells, TCoverage::Cells) + "\t" +
              std::to_string(row.SteppedCells) + "\t" +
              PercentText(row.ExactCells, TCoverage::Cells) + "\t" +
              std::to_string(row.ExactCells) + "\n";
    }
  }
  return text;
}

}  // namespace CoverageTable
