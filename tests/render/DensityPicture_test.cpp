// The density picture without a window: which pixel a point counts for, that counting in
// pieces ends where counting at once does with every colour up to date, and the colour scale.

#include "render/DensityPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using TGeometry = TDensityPicture::TGeometry;

constexpr QRgb Black = 0xFF000000u;
constexpr QRgb RampTop = 0xFFFDE725u;     // viridis at 1
constexpr QRgb RampBottom = 0xFF440154u;  // viridis at 0

// The main window's default view: 800 x 620 window, viewport (0, 20, 800, 600): 40 device
// pixels per world unit across, 30 up.
const TGeometry Plain{800, 620, TableGeometry::ViewportOf(800, 620)};

// Where the single count of a picture lies, or (-1, -1) when nothing was counted.
struct TPixel {
  int X = -1, Y = -1;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};
TPixel OnlyCounted(const TDensityPicture& picture) {
  TPixel where;
  const int width = picture.Geometry().Width;
  const std::vector<std::uint32_t>& counts = picture.Counts();
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    if (where.X >= 0 || counts[i] != 1) return {-2, -2};  // more than one count
    where = {static_cast<int>(i % width), static_cast<int>(i / width)};
  }
  return where;
}

TEST(TDensityPicture, PointCountsForThePixelTheViewPutsItOn) {
  struct Case {
    const char* name;
    TGeometry geometry;
    TVector2 point;
    TPixel pixel;  // (-1, -1): outside the window, counted nowhere
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      // x_w = (x + 10) * 40, y_w = 20 + (y + 10) * 30
      {"pixel centre", Plain, {-10 + 200.5 / 40, -10 + 150.5 / 30}, {200, 170}},
      {"left and bottom edges belong to the pixel", Plain, {0, 0}, {400, 320}},
      {"just short of the edges", Plain, {-1e-9, -1e-9}, {399, 319}},
      {"world's left and bottom corner", Plain, {-10, -10}, {0, 20}},
      {"world's right edge lies past the window", Plain, {10, 0}, {}},
      {"world's top edge lies past the window", Plain, {0, 10}, {}},
      {"below the window: viewport starting under its bottom",
       {800, 400, {0, -48, 800, 600}},
       {0, -9.5},
       {}},
      {"inside with the viewport starting under the bottom",
       {800, 400, {0, -48, 800, 600}},
       {0, -8.0},
       {400, 12}},
      {"viewport wider than the window", {700, 620, {0, 20, 800, 600}}, {8, 0}, {}},
      {"not a number", Plain, {nan, 0}, {}},
      {"empty window", {0, 0, {0, 20, 800, 600}}, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDensityPicture picture;
    picture.Reset(c.geometry);
    picture.Add(&c.point, 0, 0);
    const TPixel at = OnlyCounted(picture);
    EXPECT_EQ(at, c.pixel) << "counted at (" << at.X << ", " << at.Y << ")";
    EXPECT_EQ(picture.MaxCount(), c.pixel.X >= 0 ? 1u : 0u);
  }
}

// A small window and a cloud of points that piles up on some pixels, so that the maximum
// changes on some additions and stays on others.
std::vector<TVector2> Cloud() {
  std::vector<TVector2> points;
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1u << 24);
  };
  for (int i = 0; i < 20'000; ++i) {
    // Squared: denser towards one corner.
    const double u = next(), v = next();
    points.push_back({-9 + 18 * u * u, -9 + 18 * v * v});
  }
  return points;
}

// Every colour is the colour of its count under the current maximum.
std::string StaleColours(const TDensityPicture& picture) {
  int stale = 0;
  for (std::size_t i = 0; i < picture.Counts().size(); ++i)
    stale +=
        picture.Colours()[i] == TDensityPicture::Colour(picture.Counts()[i], picture.MaxCount())
            ? 0
            : 1;
  return std::to_string(stale) + " stale colours";
}

TEST(TDensityPicture, CountingInPiecesEqualsCountingAtOnce) {
  const TGeometry small{60, 50, {0, 5, 60, 45}};
  const std::vector<TVector2> points = Cloud();
  const auto last = static_cast<std::int32_t>(points.size()) - 1;

  TDensityPicture atOnce;
  atOnce.Reset(small);
  atOnce.Add(points.data(), 0, last);
  std::uint64_t total = 0;
  for (std::uint32_t c : atOnce.Counts()) total += c;
  EXPECT_EQ(total, points.size()) << "every point lies inside the window";
  EXPECT_EQ(StaleColours(atOnce), "0 stale colours");

  TDensityPicture pieces;
  pieces.Reset(small);
  pieces.MarkDrawn();
  int sameMaximum = 0;
  for (std::int32_t first = 0, size = 1; first <= last; first += size, size = size * 3 / 2 + 1) {
    const std::int32_t end = std::min(first + size - 1, last);
    const std::vector<QRgb> before = pieces.Colours();
    const std::uint32_t maxBefore = pieces.MaxCount();
    pieces.Add(points.data(), first, end);
    ASSERT_EQ(StaleColours(pieces), "0 stale colours") << "after points " << first << ".." << end;

    // Every row whose colours changed is reported as changed.
    const TDensityPicture::TRows rows = pieces.ChangedRows();
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] == pieces.Colours()[i]) continue;
      const int row = static_cast<int>(i) / small.Width;
      ASSERT_TRUE(row >= rows.First && row <= rows.Last) << "row " << row << " not reported";
    }
    sameMaximum += pieces.MaxCount() == maxBefore ? 1 : 0;
    pieces.MarkDrawn();
  }
  EXPECT_GT(sameMaximum, 0) << "no addition kept the maximum: the cloud is too thin";
  EXPECT_EQ(pieces.Counts(), atOnce.Counts());
  EXPECT_EQ(pieces.Colours(), atOnce.Colours());

  // Reset starts again from nothing.
  pieces.Reset(small);
  EXPECT_EQ(pieces.MaxCount(), 0u);
  EXPECT_EQ(pieces.Colours(), std::vector<QRgb>(small.Width * small.Height, Black));
}

// Taking points back out leaves the counts and colours of counting only the rest, whether the
// maximum stays or drops, and reports every row it changed.
TEST(TDensityPicture, TakingPointsOutEqualsCountingTheRest) {
  const TGeometry small{60, 50, {0, 5, 60, 45}};
  const std::vector<TVector2> points = Cloud();
  const auto count = static_cast<std::int32_t>(points.size());
  TDensityPicture shrinking;
  shrinking.Reset(small);
  shrinking.Add(points.data(), 0, count - 1);
  int maximumDropped = 0;
  for (std::int32_t counted = count, keep = count * 2 / 3; counted > 0;
       counted = keep, keep = keep * 2 / 3) {
    SCOPED_TRACE("keeping " + std::to_string(keep) + " points");
    shrinking.MarkDrawn();
    const std::vector<QRgb> before = shrinking.Colours();
    const std::uint32_t maxBefore = shrinking.MaxCount();
    shrinking.Remove(points.data(), keep, counted - 1);
    TDensityPicture rest;
    rest.Reset(small);
    rest.Add(points.data(), 0, keep - 1);
    EXPECT_EQ(shrinking.Counts(), rest.Counts());
    EXPECT_EQ(shrinking.MaxCount(), rest.MaxCount());
    EXPECT_EQ(shrinking.Colours(), rest.Colours());
    maximumDropped += shrinking.MaxCount() < maxBefore ? 1 : 0;
    const TDensityPicture::TRows rows = shrinking.ChangedRows();
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] == shrinking.Colours()[i]) continue;
      const int row = static_cast<int>(i) / small.Width;
      ASSERT_TRUE(row >= rows.First && row <= rows.Last) << "row " << row << " not reported";
    }
  }
  EXPECT_GT(maximumDropped, 0);
  EXPECT_EQ(shrinking.MaxCount(), 0u);
}

TEST(TDensityPicture, ColourScale) {
  struct Case {
    const char* name;
    std::uint32_t count, maxCount;
    QRgb colour;
  };
  const Case cases[] = {
      {"no visit is black", 0, 1000, Black},
      {"nothing counted is black", 0, 0, Black},
      {"the most visited is the ramp's top", 1000, 1000, RampTop},
      {"a single visit that is the most", 1, 1, RampTop},
      {"above the maximum stays at the top", 5000, 1000, RampTop},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TDensityPicture::Colour(c.count, c.maxCount), c.colour) << c.name;
  }

  // Against a huge maximum one visit is near the ramp's dark violet bottom, not black, and
  // brightness rises with the count all the way up.
  const QRgb once = TDensityPicture::Colour(1, 1'000'000'000);
  EXPECT_NE(once, Black);
  EXPECT_NEAR(qRed(once), qRed(RampBottom), 8);
  EXPECT_NEAR(qGreen(once), qGreen(RampBottom), 24);
  EXPECT_NEAR(qBlue(once), qBlue(RampBottom), 16);
  auto luma = [](QRgb p) { return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p); };
  double previous = luma(Black);
  for (std::uint32_t c = 1; c <= 1000; ++c) {
    const double now = luma(TDensityPicture::Colour(c, 1000));
    ASSERT_GE(now, previous) << "count " << c;
    previous = now;
  }
  // The log scale: the geometric middle of 1..1000 sits in the ramp's middle, near teal.
  const QRgb middle = TDensityPicture::Colour(31, 1000);
  EXPECT_NEAR(qRed(middle), 0x21, 12);
  EXPECT_NEAR(qGreen(middle), 0x91, 12);
  EXPECT_NEAR(qBlue(middle), 0x8c, 12);
}

}  // namespace
