/*
 * Turns a path into step,x,y lines and reads such text back into points. Writing sizes the string
 * for the longest possible lines, prints straight into it and trims the surplus; reading walks the
 * text once and stops at the first line out of form or sequence. Number conversion ignores the
 * locale both ways.
 */
#include "sim/PathCsv.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

constexpr std::string_view KHeader = "step,x,y\n";
// Longest line: a 9-digit step (the longest run ends at step 100000000), two shortest doubles
// of at most 24 characters, separators.
constexpr std::size_t KMaxLine = 9 + 1 + 24 + 1 + 24 + 1;

char* PutDouble(char* at, char* end, double v) {
  return std::to_chars(at, end, v).ptr;
}

}  // namespace

std::string_view PathCsvHeader() {
  return KHeader;
}

void AppendPathCsvLines(const TPointSource& path, std::size_t first, std::size_t last,
                        std::string& out) {
  if (path.empty()) return;
  // An empty path has already returned, so size() - 1 cannot wrap.
  last = std::min(last, path.size() - 1);
  if (first > last) return;
  const std::size_t start = out.size();
  // Claiming the worst case first (points 0..2 take 180 bytes) means out never reallocates while
  // at and end point into it.
  out.resize(start + (last - first + 1) * KMaxLine);
  char* at = out.data() + start;
  char* const end = out.data() + out.size();
  path.ForEachBlock(static_cast<std::int64_t>(first), static_cast<std::int64_t>(last),
                    [&](const TVector2* points, std::int64_t from, std::int64_t count) {
                      for (std::int64_t j = 0; j < count; ++j) {
                        at = std::to_chars(at, end, static_cast<std::uint64_t>(from + j + 1)).ptr;
                        *at++ = ',';
                        at = PutDouble(at, end, points[j].X);
                        *at++ = ',';
                        at = PutDouble(at, end, points[j].Y);
                        *at++ = '\n';
                      }
                    });
  out.resize(static_cast<std::size_t>(at - out.data()));
}

void FormatPathCsv(const TPointSource& path, std::string& out) {
  out.clear();
  // Covers the full resize in AppendPathCsvLines, which then need not reallocate.
  out.reserve(KHeader.size() + path.size() * KMaxLine);
  out.append(KHeader);
  if (!path.empty()) AppendPathCsvLines(path, 0, path.size() - 1, out);
}

bool ParsePathCsv(std::string_view text, std::vector<TVector2>& path) {
  path.clear();
  if (!text.starts_with(KHeader)) return false;
  const char* at = text.data() + KHeader.size();
  const char* const end = text.data() + text.size();
  while (at != end) {
    std::uint64_t index = 0;
    TVector2 p;
    auto r = std::from_chars(at, end, index);
    // After two points only step 3 passes, so gaps and repeats fail; r.ptr is compared with end
    // before it is read.
    if (r.ec != std::errc() || index != path.size() + 1 || r.ptr == end || *r.ptr != ',')
      return false;
    r = std::from_chars(r.ptr + 1, end, p.X);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ',') return false;
    r = std::from_chars(r.ptr + 1, end, p.Y);
    // The last line needs its newline too.
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '\n') return false;
    path.push_back(p);
    at = r.ptr + 1;
  }
  return true;
}
