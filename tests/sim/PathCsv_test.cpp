#include "sim/PathCsv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/TessaryCommon.h"
#include "sim/PathIntegrator.h"

namespace {

bool SameBits(const std::vector<TVector2>& a, const std::vector<TVector2>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TVector2)) == 0;
}

TEST(PathCsv, AWholePathReadsBackBitForBit) {
  std::vector<TVector2> path;
  TVector2 velocity;
  SetUniformRandomState(99);
  IntegratePath(path, velocity, [] { return UniformRandom(); });
  std::string text;
  FormatPathCsv(path, text);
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
  EXPECT_TRUE(text.starts_with("step,x,y\n0,-0,0\n1,0.1,-7.989999999999999\n")) << text;
  std::vector<TVector2> back;
  ASSERT_TRUE(ParsePathCsv(text, back));
  EXPECT_TRUE(SameBits(path, back));
}

TEST(PathCsv, AnEmptyPathIsTheHeaderAlone) {
  std::string text = "left over";
  FormatPathCsv({}, text);
  EXPECT_EQ(text, "step,x,y\n");
}

TEST(PathCsv, RejectsMalformedText) {
  std::vector<TVector2> path;
  for (const char* bad : {"", "x,y\n0,1,2\n", "step,x,y\n1,0,0\n", "step,x,y\n0,1\n",
                          "step,x,y\n0,1,2", "step,x,y\n0,1,2,3\n", "step,x,y\n0,a,2\n"}) {
    EXPECT_FALSE(ParsePathCsv(bad, path)) << bad;
  }
}

}  // namespace
