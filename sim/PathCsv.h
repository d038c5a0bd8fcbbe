#pragma once

// The path as comma-separated text: a header line "step,x,y", then one line per point with
// its step and both coordinates, each double in the shortest form that reads back to the
// same bits, whether the points are stored or computed. Steps count from 1 (the start point), as the readout counts them, so the last
// line of a whole path is step path.size().

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/PointSource.h"
#include "common/TVector2.h"

// Appends the whole table to out (cleared first). Allocates once for the expected size.
void FormatPathCsv(const TPointSource& path, std::string& out);

// The header line alone, and the lines of points first..last (first counted from 0, none when
// first > last) appended to out: a long path is written a piece at a time.
std::string_view PathCsvHeader();
void AppendPathCsvLines(const TPointSource& path, std::size_t first, std::size_t last,
                        std::string& out);

// Reads text written by FormatPathCsv. Returns false on any line that is not "i,x,y" with i
// counting up from 1; path then holds the points read so far.
bool ParsePathCsv(std::string_view text, std::vector<TVector2>& path);
