#include "sim/ExactPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "common/TessaryCommon.h"
#include "sim/Coverage.h"

namespace {

// 113 significant bits: start + k v is exact for every k used here (k v needs at most
// 27 + 53 bits), so the reference below is the true fold to far better than 1e-20.
__extension__ typedef __float128 TQuad;

constexpr double kTolerance = 1e-12;

// The fold written out on the true position: shift by 8, reduce modulo 32, reflect above 16.
TQuad TrueFold(double start, double v, std::int64_t k) {
  const TQuad u = static_cast<TQuad>(start) + static_cast<TQuad>(k) * static_cast<TQuad>(v) + 8;
  const TQuad periods = u / 32;
  auto whole = static_cast<std::int64_t>(periods);  // truncates towards zero
  if (static_cast<TQuad>(whole) > periods) --whole;
  TQuad r = u - static_cast<TQuad>(whole) * 32;
  if (r > 16) r = 32 - r;
  return r - 8;
}

// How far a computed coordinate lies from the true one.
double Error(double got, double start, double v, std::int64_t k) {
  return static_cast<double>(static_cast<TQuad>(got) - TrueFold(start, v, k));
}

bool InTable(TVector2 p) {
  return p.X >= -8.0 && p.X <= 8.0 && p.Y >= -8.0 && p.Y <= 8.0;
}

struct TRun {
  const char* name;
  TVector2 start;
  TVector2 velocity;
};

const double kJustBelowSpeedLimit = std::nextafter(0.01, 0.0);

const TRun kRuns[] = {
    {"slope one half", {0.1, 0.2}, {0.004, 0.002}},
    {"negative components", {-3.7, 5.25}, {-0.0073, -0.0091}},
    {"full speed both signs", {-7.5, 2.0}, {-0.01, 0.01}},
    {"just below full speed", {0.0, -0.0}, {kJustBelowSpeedLimit, -kJustBelowSpeedLimit}},
    {"next to the walls", {7.9999999999, -7.9999999999}, {0.0099999, -0.0012345}},
    {"one component zero", {1.5, -2.5}, {0.0, 0.0033}},
    {"at rest", {6.0, -6.0}, {-0.0, 0.0}},
    {"tiny components", {0.3, -0.3}, {1e-12, -3e-17}},
    {"smallest components", {1e-20, -1e-300}, {4.9e-324, -1e-300}},
    {"incommensurate",
     {std::numbers::sqrt2, -std::numbers::pi},
     {0.01 / std::numbers::sqrt3, -0.01 / std::numbers::e}},
};

const std::int64_t kSteps[] = {0,          1,          2,           1000, 4096,
                               12'345'677, 99'999'999, 100'000'000, -1,   -12'345'677};

// Point k lies on the table and within kTolerance of the true fold, in both coordinates.
void ExpectTrue(const TRun& run, std::int64_t k) {
  const TVector2 p = ExactPointAt(run.start, run.velocity, k);
  EXPECT_TRUE(InTable(p)) << run.name << " k " << k << ": " << p.X << ", " << p.Y;
  EXPECT_LE(std::fabs(Error(p.X, run.start.X, run.velocity.X, k)), kTolerance)
      << run.name << " k " << k << " x";
  EXPECT_LE(std::fabs(Error(p.Y, run.start.Y, run.velocity.Y, k)), kTolerance)
      << run.name << " k " << k << " y";
}

TEST(ExactPointAt, MatchesTheTrueFoldFarAlong) {
  for (const TRun& run : kRuns) {
    for (std::int64_t k : kSteps) ExpectTrue(run, k);
  }
}

// Starts and speeds drawn as a run draws them, each component with a random sign.
TEST(ExactPointAt, MatchesTheTrueFoldForDrawnRuns) {
  SetUniformRandomState(77);
  const auto signedSpeed = [] {
    const double speed = UniformRandom() * 0.01;
    return UniformRandom() < 0.5 ? -speed : speed;
  };
  for (int i = 0; i < 300; ++i) {
    TRun run{"drawn", {UniformRandom() * 16 - 8, UniformRandom() * 16 - 8}, {}};
    run.velocity = {signedSpeed(), signedSpeed()};
    const auto anyK = static_cast<std::int64_t>(UniformRandom() * 1e8);
    for (std::int64_t k : kSteps) ExpectTrue(run, k);
    ExpectTrue(run, anyK);
  }
}

// With a speed of 2^-7 every point lies on the fixed grid: walls, centre and start come out
// exactly, the walls themselves included, and the ball retraces its way.
TEST(ExactPointAt, HitsWallsAndCentreExactly) {
  const TVector2 start{0.0, 0.5};
  const TVector2 velocity{0x1p-7, -0x1p-7};
  struct Case {
    const char* name;
    std::int64_t k;
    TVector2 expected;
  } const cases[] = {
      {"start", 0, {0.0, 0.5}},
      {"first walls", 1024, {8.0, -7.5}},
      {"y wall", 1088, {7.5, -8.0}},
      {"back at the centre", 2048, {0.0, -0.5}},
      {"far walls", 3072, {-8.0, 7.5}},
      {"one period", 4096, {0.0, 0.5}},
      {"many periods", 4096 * 24'000 + 1024, {8.0, -7.5}},
      {"backwards", -1024, {-8.0, 7.5}},
  };
  for (const Case& c : cases) {
    const TVector2 p = ExactPointAt(start, velocity, c.k);
    EXPECT_EQ(p.X, c.expected.X) << c.name;
    EXPECT_EQ(p.Y, c.expected.Y) << c.name;
  }
}

TEST(ExactPathFrom, IsExactPointAtAtEveryIndex) {
  std::vector<TVector2> path(1'000'000);
  for (const TRun& run : kRuns) {
    path[0] = run.start;
    ExactPathFrom(path, run.velocity);
    ASSERT_EQ(path[0], run.start) << run.name;
    for (std::size_t k = 1; k < path.size(); ++k) {
      const TVector2 expected = ExactPointAt(run.start, run.velocity, static_cast<std::int64_t>(k));
      ASSERT_EQ(path[k].X, expected.X) << run.name << " index " << k;
      ASSERT_EQ(path[k].Y, expected.Y) << run.name << " index " << k;
      ASSERT_TRUE(InTable(path[k])) << run.name << " index " << k;
    }
  }
}

TEST(ExactPathFrom, LeavesEmptyAndOnePointPathsAsTheyAre) {
  std::vector<TVector2> empty;
  ExactPathFrom(empty, {0.01, 0.01});
  EXPECT_TRUE(empty.empty());
  std::vector<TVector2> one = {{0.1, -0.2}};
  ExactPathFrom(one, {0.01, 0.01});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (TVector2{0.1, -0.2}));
}

// Slope one half closes after 16000 steps: the exact orbit never visits a new cell after its
// first period, however long it runs.
TEST(ExactPathFrom, ClosedOrbitCoversNothingNew) {
  std::vector<TVector2> path(4'000'000);
  path[0] = {0.1, 0.2};
  ExactPathFrom(path, {0.004, 0.002});
  TCoverage coverage;
  coverage.Reset(path.data(), static_cast<std::int32_t>(path.size()));
  const std::int32_t onePeriod = coverage.CellsVisited(16'000);
  EXPECT_LT(onePeriod, TCoverage::Cells / 8);
  EXPECT_EQ(coverage.CellsVisited(1'000'000 - 1), onePeriod);
  EXPECT_EQ(coverage.CellsVisited(4'000'000 - 1), onePeriod);
}

// A piece of the path from any point on is the same points, bit for bit.
TEST(ExactPointsFrom, IsExactPointAtFromAnyPointOn) {
  const TVector2 start{-7.5, 3.25};
  const TVector2 velocity{0.0099, -0.0043};
  for (const std::int64_t firstK :
       {std::int64_t{0}, std::int64_t{65'536}, std::int64_t{99'999'000}}) {
    std::vector<TVector2> piece(1'000);
    ExactPointsFrom(start, velocity, firstK, piece.data(), piece.size());
    for (std::size_t j = 0; j < piece.size(); ++j) {
      ASSERT_EQ(piece[j], ExactPointAt(start, velocity, firstK + static_cast<std::int64_t>(j)))
          << firstK << " + " << j;
    }
  }
}

TEST(PathModel, NamesBothModels) {
  EXPECT_STREQ(ModelName(TPathModel::Stepped), "stepped");
  EXPECT_STREQ(ModelName(TPathModel::Exact), "exact");
}

}  // namespace
