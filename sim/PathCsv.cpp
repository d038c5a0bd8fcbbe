#include "sim/PathCsv.h"

#include <charconv>
#include <cstdint>

namespace {

constexpr std::string_view KHeader = "step,x,y\n";
// Longest line: a 7-digit step (a whole path ends at step 1000000), two shortest doubles of at
// most 24 characters, separators.
constexpr std::size_t KMaxLine = 7 + 1 + 24 + 1 + 24 + 1;

char* PutDouble(char* at, char* end, double v) {
  return std::to_chars(at, end, v).ptr;
}

}  // namespace

void FormatPathCsv(const std::vector<TVector2>& path, std::string& out) {
  out.clear();
  out.resize(KHeader.size() + path.size() * KMaxLine + KMaxLine);
  char* at = out.data();
  char* const end = out.data() + out.size();
  at = std::copy(KHeader.begin(), KHeader.end(), at);
  for (std::size_t i = 0; i < path.size(); ++i) {
    at = std::to_chars(at, end, static_cast<std::uint64_t>(i + 1)).ptr;
    *at++ = ',';
    at = PutDouble(at, end, path[i].X);
    *at++ = ',';
    at = PutDouble(at, end, path[i].Y);
    *at++ = '\n';
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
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
    if (r.ec != std::errc() || index != path.size() + 1 || r.ptr == end || *r.ptr != ',')
      return false;
    r = std::from_chars(r.ptr + 1, end, p.X);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ',') return false;
    r = std::from_chars(r.ptr + 1, end, p.Y);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '\n') return false;
    path.push_back(p);
    at = r.ptr + 1;
  }
  return true;
}
