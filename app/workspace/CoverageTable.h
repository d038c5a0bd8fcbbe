#pragma once

// The coverage table: how much of the table a run has visited at each power of ten of its
// steps, at its end and at the cursor, in both models, for one run or both runs of the compare
// view. Plain data and text, no widget: the Coverage Table dialog shows it, Copy puts its
// tab-separated text on the clipboard for a spreadsheet.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "sim/Coverage.h"
#include "sim/PathIntegrator.h"

struct TCoverageRow {
  // "" for a power of ten, "end" for the run's last step, "cursor" for the step shown.
  std::string Label;
  std::int64_t Step = 0;          // points counted from 1, as the readout counts them
  std::int32_t SteppedCells = 0;  // cells of TCoverage::Cells visited by the first Step points
  std::int32_t ExactCells = 0;
  friend bool operator==(const TCoverageRow&, const TCoverageRow&) = default;
};

struct TCoverageSide {
  std::string Name;  // "" for the single view, "left" or "right" in the compare view
  std::vector<TCoverageRow> Rows;
  friend bool operator==(const TCoverageSide&, const TCoverageSide&) = default;
};

// A run the table is made for, and where its cursor stands.
struct TCoverageRun {
  std::string Name;  // as TCoverageSide::Name
  TRunStart Start;
  std::int32_t Steps = PathLength;
  std::int64_t CursorStep = 1;  // 1..Steps
};

namespace CoverageTable {

// The steps a run of length points gets rows for, with their labels: 1, 10, 100, ... up to
// length, then "end" at length and "cursor" at cursorStep (clamped to 1..length). A step may
// come twice under different labels: each row says what it is.
std::vector<TCoverageRow> RowSteps(std::int32_t length, std::int64_t cursorStep);

// The rows of a run whose first visits in each model are known.
std::vector<TCoverageRow> Rows(const TFirstVisits& stepped, const TFirstVisits& exact,
                               std::int32_t length, std::int64_t cursorStep);

// Makes a run's both models, a piece at a time without storing a path (memory bounded), and
// gives its side of the table. Costs two whole runs; gives up early once stop is requested (the
// rows are then incomplete and not to be shown).
TCoverageSide Side(const TCoverageRun& run, std::stop_token stop = {});

// The table as tab-separated text with a header row, one line a row, "\n" after each: columns
// "side" (only with named sides), "step", "row" (end, cursor or empty), then "stepped %",
// "stepped cells", "exact %", "exact cells". Percentages by PercentText.
std::string Tsv(const std::vector<TCoverageSide>& sides);

}  // namespace CoverageTable
