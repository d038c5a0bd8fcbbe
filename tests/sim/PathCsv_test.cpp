/*
 * Sends paths through FormatPathCsv and back through ParsePathCsv, and demands the same bytes, so
 * the text has to carry each double without loss. Fixed strings pin the header line and the
 * numbering from 1. The last test feeds in texts that the parser must refuse.
 */
#include "sim/PathCsv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/TessaryCommon.h"
#include "sim/PathIntegrator.h"

namespace {

// Compares bytes because == would take -0.0 for 0.0. The size check comes first, so memcmp never
// reads past the shorter vector.
bool SameBits(const std::vector<TVector2>& a, const std::vector<TVector2>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TVector2)) == 0;
}

// Steps count as the readout does: the start point is step 1, the last point of a whole path
// step 1000000.
TEST(PathCsv, AWholePathReadsBackBitForBit) {
  std::vector<TVector2> path;
  TVector2 velocity;
  SetUniformRandomState(99);
  IntegratePath(path, velocity, [] { return UniformRandom(); });
  std::string text;
  FormatPathCsv(path, text);
  EXPECT_TRUE(text.starts_with("step,x,y\n1,")) << text.substr(0, 40);
  // The search starts at size() - 2 to step over the newline that ends the text; otherwise it
  // would find that one and leave an empty last line.
  const std::size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
  EXPECT_EQ(text.substr(lastLine, text.find(',', lastLine) - lastLine), std::to_string(PathLength));
  std::vector<TVector2> back;
  ASSERT_TRUE(ParsePathCsv(text, back));
  EXPECT_TRUE(SameBits(path, back));
}

TEST(PathCsv, AwkwardValuesKeepTheirBits) {
  const std::vector<TVector2> path = {
      {-0.0, 0.0},
      {0.1, -7.989999999999999},
      {std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max()},
      {std::nextafter(8.0, 0.0), 1e-300},
  };
  std::string text;
  FormatPathCsv(path, text);
  EXPECT_TRUE(text.starts_with("step,x,y\n1,-0,0\n2,0.1,-7.989999999999999\n")) << text;
  std::vector<TVector2> back;
  ASSERT_TRUE(ParsePathCsv(text, back));
  EXPECT_TRUE(SameBits(path, back));
}

TEST(PathCsv, AnEmptyPathIsTheHeaderAlone) {
  // The old content must vanish: formatting replaces the string rather than appending to it.
  std::string text = "left over";
  FormatPathCsv({}, text);
  EXPECT_EQ(text, "step,x,y\n");
}

TEST(PathCsv, RejectsMalformedText) {
  std::vector<TVector2> path;
  for (const char* bad :
       {"", "x,y\n1,1,2\n", "step,x,y\n0,0,0\n", "step,x,y\n2,0,0\n", "step,x,y\n1,0,0\n1,0,0\n",
        "step,x,y\n1,1\n", "step,x,y\n1,1,2", "step,x,y\n1,1,2,3\n", "step,x,y\n1,a,2\n"}) {
    EXPECT_FALSE(ParsePathCsv(bad, path)) << bad;
  }
}

}  // namespace
