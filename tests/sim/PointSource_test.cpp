#include "common/PointSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/Coverage.h"
#include "sim/ExactPath.h"
#include "sim/PathCsv.h"

namespace {

bool SameBits(TVector2 a, TVector2 b) {
  return std::bit_cast<std::uint64_t>(a.X) == std::bit_cast<std::uint64_t>(b.X) &&
         std::bit_cast<std::uint64_t>(a.Y) == std::bit_cast<std::uint64_t>(b.Y);
}

struct TRunCase {
  const char* name;
  TVector2 start;
  TVector2 velocity;
};

// Starts off the fixed-point grid (whose point 0 the closed form would round), on a wall, in a
// corner, at rest, and slopes that do and do not close.
const TRunCase KRuns[] = {
    {"drawn-like", {1.2345678901234567, -3.3333333333333335}, {0.0071234567, -0.0043210987}},
    {"tiny start off the grid", {1e-30, -7.123456789e-20}, {0.01, 0.005}},
    {"on a wall", {8.0, -8.0}, {-0.00999, 0.0031}},
    {"negative zero, vertical", {-0.0, 2.5}, {0.0, -0.01}},
    {"at rest", {3.0, 4.0}, {0.0, 0.0}},
};

// The stored exact path as a run keeps it: the start as given, then the closed form.
std::vector<TVector2> StoredExact(const TRunCase& c, std::size_t count) {
  std::vector<TVector2> path(count);
  path[0] = c.start;
  ExactPathFrom(path, c.velocity);
  return path;
}

// Every point read block by block.
std::vector<TVector2> ByBlocks(const TPointSource& source, std::int64_t first, std::int64_t last) {
  std::vector<TVector2> points;
  std::int64_t expected = std::max<std::int64_t>(first, 0);
  source.ForEachBlock(first, last, [&](const TVector2* block, std::int64_t at, std::int64_t n) {
    EXPECT_EQ(at, expected) << "blocks come in order, without gaps";
    EXPECT_GT(n, 0);
    points.insert(points.end(), block, block + n);
    expected = at + n;
  });
  return points;
}

}  // namespace

// The computed exact path is the stored one, bit for bit, however it is read: one point, a
// copy of a range, or blocks that start and end anywhere (across the block size, too).
TEST(PointSource, AComputedExactPathIsTheStoredOneBitForBit) {
  constexpr std::size_t KCount = 3 * TPointSource::KBlock + 123;
  for (const TRunCase& c : KRuns) {
    const std::vector<TVector2> stored = StoredExact(c, KCount);
    const TPointSource computed = ExactPointSource(c.start, c.velocity, KCount);
    ASSERT_EQ(computed.size(), KCount) << c.name;
    EXPECT_TRUE(computed.IsComputed());
    EXPECT_EQ(computed.Stored(), nullptr);
    EXPECT_TRUE(SameBits(computed.front(), c.start)) << c.name << ": point 0 is the start as given";
    for (std::size_t k = 0; k < KCount; ++k) {
      ASSERT_TRUE(SameBits(computed[k], stored[k])) << c.name << " k=" << k;
    }
    struct TRange {
      std::int64_t first, last;
    };
    for (const TRange r : {TRange{0, static_cast<std::int64_t>(KCount) - 1}, TRange{0, 0},
                           TRange{1, 4096}, TRange{4095, 8193}, TRange{5000, 5000},
                           TRange{-7, 10}, TRange{12000, 99999}}) {
      const std::vector<TVector2> blocks = ByBlocks(computed, r.first, r.last);
      const std::vector<TVector2> fromStored = ByBlocks(TPointSource(stored), r.first, r.last);
      ASSERT_EQ(blocks.size(), fromStored.size()) << c.name << " " << r.first << ".." << r.last;
      for (std::size_t j = 0; j < blocks.size(); ++j) {
        ASSERT_TRUE(SameBits(blocks[j], fromStored[j])) << c.name << " " << r.first << "+" << j;
      }
    }
    std::vector<TVector2> copy(100);
    computed.Read(4050, copy.size(), copy.data());
    for (std::size_t j = 0; j < copy.size(); ++j) {
      ASSERT_TRUE(SameBits(copy[j], stored[4050 + j])) << c.name << " " << j;
    }
  }
}

// Far along a run of the longest length, each point the source computes is the one a stored
// path would hold there: ExactPointAt and the stored path's pieces (ExactPointsFrom) agree with
// it, read alone or in blocks, up to the last point.
TEST(PointSource, AComputedExactPathAgreesNearAHundredMillionSteps) {
  constexpr std::size_t KLength = 100'000'000;
  for (const TRunCase& c : KRuns) {
    const TPointSource computed = ExactPointSource(c.start, c.velocity, KLength);
    constexpr std::int64_t KFrom = KLength - 10'000;
    std::vector<TVector2> piece(10'000);
    ExactPointsFrom(c.start, c.velocity, KFrom, piece.data(), piece.size());
    const std::vector<TVector2> blocks = ByBlocks(computed, KFrom, KLength + 50);
    ASSERT_EQ(blocks.size(), piece.size()) << c.name << ": clamped to the run";
    for (std::size_t j = 0; j < piece.size(); ++j) {
      ASSERT_TRUE(SameBits(blocks[j], piece[j])) << c.name << " k=" << KFrom + j;
    }
    for (const std::int64_t k : {std::int64_t{1}, std::int64_t{4096}, std::int64_t{12'345'678},
                                 std::int64_t{67'108'864}, std::int64_t{99'999'999}}) {
      EXPECT_TRUE(SameBits(computed[static_cast<std::size_t>(k)],
                           ExactPointAt(c.start, c.velocity, k)))
          << c.name << " k=" << k;
    }
    EXPECT_TRUE(SameBits(computed.back(), piece.back())) << c.name;
  }
}

// A stored source reads its own array in one piece; an empty one reads nothing.
TEST(PointSource, StoredAndEmptySources) {
  const std::vector<TVector2> points{{1, 2}, {3, 4}, {5, 6}};
  const TPointSource stored(points);
  EXPECT_EQ(stored.Stored(), points.data());
  EXPECT_FALSE(stored.IsComputed());
  int calls = 0;
  stored.ForEachBlock(0, 2, [&](const TVector2* block, std::int64_t at, std::int64_t n) {
    ++calls;
    EXPECT_EQ(block, points.data());
    EXPECT_EQ(at, 0);
    EXPECT_EQ(n, 3);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(std::vector<TVector2>(stored.begin(), stored.end()), points);

  for (const TPointSource& empty :
       {TPointSource(), TPointSource(nullptr, 5), ExactPointSource({1, 1}, {0.01, 0}, 0)}) {
    EXPECT_TRUE(empty.empty());
    empty.ForEachBlock(0, 10, [](const TVector2*, std::int64_t, std::int64_t) {
      ADD_FAILURE() << "an empty source has no blocks";
    });
  }
}

// The tables written from a computed run are those written from the same run stored: the path's
// text and its coverage, and the coverage counted as a replay counts it, at any point.
TEST(PointSource, TablesFromAComputedRunAreThoseOfTheStoredRun) {
  constexpr std::size_t KCount = 150'001;
  for (const TRunCase& c : KRuns) {
    const std::vector<TVector2> stored = StoredExact(c, KCount);
    const TPointSource computed = ExactPointSource(c.start, c.velocity, KCount);
    std::string fromStored, fromComputed;
    FormatPathCsv(stored, fromStored);
    FormatPathCsv(computed, fromComputed);
    EXPECT_EQ(fromComputed, fromStored) << c.name;
    fromStored.clear();
    fromComputed.clear();
    AppendPathCsvLines(stored, 4000, 9000, fromStored);
    AppendPathCsvLines(computed, 4000, 9000, fromComputed);
    EXPECT_EQ(fromComputed, fromStored) << c.name;

    const auto count = static_cast<std::int32_t>(KCount);
    EXPECT_EQ(FormatCoverageCsv(computed, count), FormatCoverageCsv(stored.data(), count))
        << c.name;
    TCoverage a, b;
    a.Reset(computed);
    b.Reset(stored.data(), count);
    for (const std::int32_t last : {0, 4095, 4096, 70'000, 20, 149'999, 100}) {
      ASSERT_EQ(a.CellsVisited(last), b.CellsVisited(last)) << c.name << " " << last;
    }
    EXPECT_EQ(a.FirstVisits(count - 1), b.FirstVisits(count - 1)) << c.name;
  }
}
