#include "sim/PathIntegrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "common/TessaryCommon.h"
#include "tests/support/ReferencePath.h"

namespace {

// A random source that hands out the given draws in order.
TRandomSource Scripted(std::deque<double> draws) {
  return [draws]() mutable {
    const double r = draws.front();
    draws.pop_front();
    return r;
  };
}

TRandomSource Lcg() {
  return [] { return UniformRandom(); };
}

std::vector<TVector2> PathFrom(TVector2 start, TVector2 velocity, std::size_t length = 4000) {
  std::vector<TVector2> path(length);
  path[0] = start;
  IntegrateFrom(path, velocity);
  return path;
}

std::uint64_t Fnv1a(const std::vector<TVector2>& path) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  const auto* bytes = reinterpret_cast<const unsigned char*>(path.data());
  for (std::size_t i = 0; i < path.size() * sizeof(TVector2); ++i) {
    hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  }
  return hash;
}

TEST(IntegratePath, DrawsStartThenVelocityInOrder) {
  std::vector<TVector2> path;
  TVector2 velocity;
  IntegratePath(path, velocity, Scripted({0.25, 0.75, 0.5, 0.125}));
  ASSERT_EQ(path.size(), static_cast<std::size_t>(PathLength));
  EXPECT_EQ(path[0], (TVector2{-4.0, 4.0}));
  EXPECT_EQ(path[1], (TVector2{-4.0 + 0.005, 4.0 + 0.00125}));
}

// Starts inside the wall band that the plain rule would trap or throw off the table.
struct BandStart {
  const char* name;
  double start;
  double component;
};

class StartInBand : public ::testing::TestWithParam<BandStart> {};

TEST_P(StartInBand, TurnsBackIntoTheTableAndMovesOn) {
  const BandStart& c = GetParam();
  const auto path = PathFrom({c.start, 0.0}, {c.component, 0.003}, 20000);
  // After the first step the ball moves steadily inwards, away from the wall it started at.
  const double inward = c.start > 0 ? -1.0 : 1.0;
  for (std::size_t i = 2; i < 200; ++i) {
    ASSERT_GT((path[i].X - path[i - 1].X) * inward, 0.0) << "step " << i;
  }
  for (const TVector2& p : path) ASSERT_LT(std::fabs(p.X), 8.0);
  // Far along it has crossed the table and bounced off the far wall.
  double farthest = 0.0;
  for (const TVector2& p : path) farthest = std::max(farthest, -inward * -p.X);
  EXPECT_GT(farthest, 7.9);
}

INSTANTIATE_TEST_SUITE_P(Table, StartInBand,
                         ::testing::Values(BandStart{"nearPlusWallSlow", 7.995, 0.002},
                                           BandStart{"nearMinusWallLeavesPlainRule", -7.999, 0.006},
                                           BandStart{"nearMinusWallAlternatesPlainRule", -7.999,
                                                     0.0015}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(IntegratePath, PlainRuleAndOursAgreeOnTheWorkedBandStartsOnlyWhereTheyShould) {
  // The plain rule traps 7.995 with 0.002 in an alternation; ours does not.
  std::vector<TVector2> plain(6);
  plain[0] = {7.995, 0.0};
  TVector2 velocity{0.002, 0.0};
  ReferenceIntegrateFrom(plain, velocity);
  EXPECT_DOUBLE_EQ(plain[1].X, 7.993);
  EXPECT_DOUBLE_EQ(plain[2].X, 7.995);
  EXPECT_DOUBLE_EQ(plain[3].X, 7.993);
  const auto ours = PathFrom({7.995, 0.0}, {0.002, 0.0}, 6);
  EXPECT_DOUBLE_EQ(ours[1].X, 7.993);
  EXPECT_DOUBLE_EQ(ours[2].X, 7.991);
}

TEST(IntegratePath, ZeroComponentKeepsItsCoordinate) {
  const auto path = PathFrom({1.5, -7.995}, {0.004, 0.0}, 100000);
  for (const TVector2& p : path) ASSERT_EQ(p.Y, -7.995);
}

struct RandomRun {
  std::uint32_t seed;
  std::vector<TVector2> path;
  TVector2 velocity;
  TVector2 startVelocity;
};

RandomRun RunSeed(std::uint32_t seed) {
  RandomRun run{seed, {}, {}, {}};
  SetUniformRandomState(seed);
  IntegratePath(run.path, run.velocity, Lcg());
  SetUniformRandomState(seed);
  UniformRandom();
  UniformRandom();
  run.startVelocity = {UniformRandom() * 0.01, UniformRandom() * 0.01};
  return run;
}

TEST(IntegratePath, RandomRunsMatchThePlainRuleAndStayOnTheTable) {
  int ordinary = 0;
  for (std::uint32_t seed = 1; ordinary < 24; seed = seed * 2654435761u + 97u) {
    RandomRun run = RunSeed(seed);
    const TVector2 start = run.path[0];
    if (std::fabs(start.X) >= 7.99 || std::fabs(start.Y) >= 7.99) continue;
    ++ordinary;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ASSERT_EQ(run.path.size(), static_cast<std::size_t>(PathLength));

    std::vector<TVector2> plain(PathLength);
    plain[0] = start;
    TVector2 plainVelocity = run.startVelocity;
    ReferenceIntegrateFrom(plain, plainVelocity);
    ASSERT_EQ(0, std::memcmp(plain.data(), run.path.data(), plain.size() * sizeof(TVector2)));

    EXPECT_EQ(std::fabs(run.velocity.X), run.startVelocity.X) << "only signs flip";
    EXPECT_EQ(std::fabs(run.velocity.Y), run.startVelocity.Y);
    for (std::size_t i = 1; i < run.path.size(); ++i) {
      const TVector2 p = run.path[i];
      ASSERT_LT(std::fabs(p.X), 7.99 + 1e-12) << i;
      ASSERT_LT(std::fabs(p.Y), 7.99 + 1e-12) << i;
      ASSERT_NEAR(std::fabs(p.X - run.path[i - 1].X), run.startVelocity.X, 1e-14) << i;
    }
  }
}

// Components whose bits reach below extended precision make the stored point go through two
// roundings, extended then double, which can differ from rounding the exact sum once. These
// components put the extended result exactly on a midpoint between two doubles.
TEST(IntegratePath, StoredPointsAreTheExtendedSumRoundedToDouble) {
  const double onMidpointNearFive =
      std::ldexp(1.0, -20) + std::ldexp(1.0, -51) + std::ldexp(1.0, -70);
  const double bouncing = std::ldexp(1.0, -12) + std::ldexp(1.0, -52) + std::ldexp(1.0, -63);
  for (const TVector2 v : {TVector2{onMidpointNearFive, -bouncing}, TVector2{bouncing, 0.0013}}) {
    const auto ours = PathFrom({5.0, 6.123456789}, v, 300000);
    std::vector<TVector2> plain(ours.size());
    plain[0] = ours[0];
    TVector2 velocity = v;
    ReferenceIntegrateFrom(plain, velocity);
    std::size_t firstDiff = 0;
    while (firstDiff < plain.size() && plain[firstDiff] == ours[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, plain.size()) << "v " << v.X << ", " << v.Y;
  }
  // The case is a real one: one rounding to double lands elsewhere.
  EXPECT_NE(5.0 + onMidpointNearFive,
            static_cast<double>(5.0L + static_cast<long double>(onMidpointNearFive)));
}

std::vector<TVector2> ExtendedPathFrom(TVector2 start, TVector2 velocity, std::size_t length) {
  std::vector<TVector2> path(length);
  path[0] = start;
  ReferenceIntegrateFrom(path, velocity);
  return path;
}

// The same rule, but storing the double sum p + v instead of the extended sum rounded.
std::vector<TVector2> DoubleSumPathFrom(TVector2 start, TVector2 velocity, std::size_t length) {
  const auto step = [](double& p, double& v) {
    if (std::fabs(std::fabs(static_cast<long double>(p) + v) - 8.0L) <= 0.01L) v = -v;
    p += v;
  };
  std::vector<TVector2> path(length);
  path[0] = start;
  for (std::size_t i = 1; i < length; ++i) {
    step(start.X, velocity.X);
    step(start.Y, velocity.Y);
    path[i] = start;
  }
  return path;
}

std::size_t FirstDifference(const std::vector<TVector2>& a, const std::vector<TVector2>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// An axis whose start and speed are multiples of 2^-61 is stepped by plain double sums, which
// are exact there. Cases on both sides of that line. The speeds below it are built so that in
// one binade the extended sum lies exactly halfway between two doubles, where rounding it
// again goes the other way from the double sum.
struct GrainCase {
  const char* name;
  TVector2 start;
  TVector2 velocity;
  bool doubleSumsStray;  // whether storing double sums would leave the path
};

void PrintTo(const GrainCase& c, std::ostream* os) {
  *os << c.name;
}

class GrainOfAxis : public ::testing::TestWithParam<GrainCase> {};

TEST_P(GrainOfAxis, StoresTheExtendedSumsRoundedToDouble) {
  const GrainCase& c = GetParam();
  constexpr std::size_t kLength = 300000;
  const auto ours = PathFrom(c.start, c.velocity, kLength);
  const auto extended = ExtendedPathFrom(c.start, c.velocity, kLength);
  EXPECT_EQ(FirstDifference(ours, extended), kLength);
  const auto doubleSums = DoubleSumPathFrom(c.start, c.velocity, kLength);
  EXPECT_EQ(FirstDifference(doubleSums, extended) < kLength, c.doubleSumsStray);
}

constexpr double kTieNearFive = 0x1p-10 + 0x1p-51 + 0x1p-62;      // halfway in [4, 8)
constexpr double kTieNearOne = 0x1p-12 + 0x1p-53 + 0x1p-64;       // halfway in [1, 2)
constexpr double kTieNearAnEighth = 0x1p-15 + 0x1p-56 + 0x1p-67;  // halfway in [1/8, 1/4)

INSTANTIATE_TEST_SUITE_P(
    Table, GrainOfAxis,
    ::testing::Values(
        // Bits down to 2^-61 itself.
        GrainCase{"speedOnGrain", {5.0, -3.0}, {0x1p-9 + 0x1p-50 + 0x1p-61, 0.0031}, false},
        GrainCase{"speedOneBitBelow", {5.0, -3.0}, {kTieNearFive, 0.0031}, true},
        GrainCase{"speedOneBitBelowNegative", {-5.0, 2.0}, {-kTieNearFive, 0.0031}, true},
        GrainCase{"speedBelowTiedNearOne", {1.5, 2.0}, {0.0031, kTieNearOne}, true},
        GrainCase{"speedBelowTiedNearAnEighth", {-3.0, 0.2}, {0.0031, kTieNearAnEighth}, true},
        GrainCase{"startOnGrain", {0x1p-9 + 0x1p-61, 1.0}, {0.003, 0.0031}, false},
        // Below the line but harmless: the low bit is rounded away before it could matter.
        GrainCase{"startOneBitBelow", {0x1p-10 + 0x1p-62, 1.0}, {0.003, 0.0031}, false},
        GrainCase{
            "bothAxesBelowFromTheCentre", {0.0, 0.0}, {kTieNearFive, kTieNearAnEighth}, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The first double whose lookahead counts as in the band at +8, as the band test sees it
// (8 - a is exact in extended precision for a near 8).
double FirstInBand() {
  double a = 7.99;
  while (8.0L - a <= 0.01L) a = std::nextafter(a, 0.0);
  while (8.0L - a > 0.01L) a = std::nextafter(a, 8.0);
  return a;
}

// A lookahead lands exactly on the band's inner edge, or one double short of it, at the end
// of a long stretch without walls.
struct EdgeCase {
  const char* name;
  double wall;  // +1 or -1
  bool inBand;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

class LookaheadAtBandEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(LookaheadAtBandEdge, TurnsExactlyWhenInTheBand) {
  const EdgeCase& c = GetParam();
  const double target = c.inBand ? FirstInBand() : std::nextafter(FirstInBand(), 0.0);
  // Sums of this speed are exact in [4, 8), so the 512th lookahead is the target itself.
  constexpr double kSpeed = 0x1p-8;
  const TVector2 start{c.wall * (target - 512 * kSpeed), 0.5};
  const TVector2 velocity{c.wall * kSpeed, 0.0031};
  const auto ours = PathFrom(start, velocity, 3000);
  EXPECT_EQ(FirstDifference(ours, ExtendedPathFrom(start, velocity, 3000)), ours.size());
  EXPECT_EQ(ours[511].X, c.wall * (target - kSpeed));
  EXPECT_EQ(ours[512].X, c.inBand ? c.wall * (target - 2 * kSpeed) : c.wall * target);
}

INSTANTIATE_TEST_SUITE_P(Table, LookaheadAtBandEdge,
                         ::testing::Values(EdgeCase{"plusWallFirstInBand", 1.0, true},
                                           EdgeCase{"plusWallLastShort", 1.0, false},
                                           EdgeCase{"minusWallFirstInBand", -1.0, true},
                                           EdgeCase{"minusWallLastShort", -1.0, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(IntegratePath, AxisInTheBandBehindItIsLeftAloneWhileTheOtherTurns) {
  // Y turns at once; X has just turned at +8 and its lookaheads stay in that band for a while.
  const auto path = PathFrom({7.995, 7.989}, {-0.002, 0.003}, 200);
  EXPECT_DOUBLE_EQ(path[1].Y, 7.986);
  for (std::size_t i = 1; i < path.size(); ++i) {
    ASSERT_NEAR(path[i].X, 7.995 - 0.002 * static_cast<double>(i), 1e-12) << "step " << i;
  }
}

TEST(IntegratePath, ReusesStorageAndReplacesTheWholePath) {
  std::vector<TVector2> path;
  TVector2 velocity;
  SetUniformRandomState(7);
  IntegratePath(path, velocity, Lcg());
  const TVector2* storage = path.data();
  const TVector2 firstStart = path[0];
  const TVector2 firstEnd = path.back();
  IntegratePath(path, velocity, Lcg());
  EXPECT_EQ(path.data(), storage);
  EXPECT_EQ(path.size(), static_cast<std::size_t>(PathLength));
  EXPECT_NE(path[0], firstStart);
  EXPECT_NE(path.back(), firstEnd);
}

TEST(IntegratePath, FixedSeedGivesTheStoredPath) {
  std::vector<TVector2> path;
  TVector2 velocity;
  SetUniformRandomState(20261215);
  IntegratePath(path, velocity, Lcg());
  EXPECT_EQ(Fnv1a(path), 0xb269975c050d5b3aull) << std::hex << Fnv1a(path);
}

}  // namespace
