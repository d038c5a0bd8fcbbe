// The scene's picture without a display: which pixels a point and the walls light, clipping at
// the canvas's edges, and that the kept picture is the full redraw at every step while the rows
// it reports as changed are the only ones that changed.

#include "render/TablePicture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/MarkColours.h"
#include "common/TessaryCommon.h"
#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"

namespace {

using TCanvas = TTablePicture::TCanvas;
using TState = TTablePicture::TState;
using TableGeometry::TViewport;

// Window pixels (column, row counted up from the bottom).
using TPixels = std::set<std::pair<int, int>>;

TPixels WhitePixels(const QImage& image) {
  TPixels white;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) white.insert({x, image.height() - 1 - y});
  return white;
}

// Columns c0..c1 x rows r0..r1 inclusive.
TPixels Rect(int c0, int c1, int r0, int r1) {
  TPixels pixels;
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) pixels.insert({c, r});
  return pixels;
}

std::string Show(const TPixels& pixels) {
  std::string text;
  for (const auto& [c, r] : pixels)
    text += " (" + std::to_string(c) + "," + std::to_string(r) + ")";
  return text.empty() ? " none" : text;
}

// The world point the view maps onto window coordinate (x, y). Exact for the dyadic
// coordinates used below on a viewport of 64 or 128 pixels from the origin.
TVector2 WorldAt(const TViewport& view, double x, double y) {
  constexpr double extent = 2 * TableGeometry::ViewHalfExtent;
  return {(x - view.X) / view.Width * extent - TableGeometry::ViewHalfExtent,
          (y - view.Y) / view.Height * extent - TableGeometry::ViewHalfExtent};
}

QImage Drawn(const TCanvas& canvas, const std::vector<TVector2>& points) {
  TTablePicture picture;
  TState state;
  state.Canvas = canvas;
  state.Points = points;
  state.Run = {0, static_cast<std::int32_t>(points.size()) - 1};
  EXPECT_EQ(picture.Redraw(state), TTablePicture::TResult::Done);
  return picture.Image();
}

TEST(TTablePicture, PointLightsThePixelsWhoseCentresLieInItsSquare) {
  struct Case {
    const char* name;
    double ratio;
    double x, y;  // window coordinate
    TPixels lit;  // the point's pixels on the canvas
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      // Ratio 1: size 2, columns from floor(x - 1/2).
      {"off the grid", 1, 20.3, 30.8, Rect(19, 20, 30, 31)},
      {"on a pixel corner", 1, 20.0, 30.0, Rect(19, 20, 29, 30)},
      {"on a pixel centre: the square holds its right and top edges", 1, 20.5, 30.5,
       Rect(20, 21, 30, 31)},
      {"just short of a pixel centre", 1, 20.5 - 1.0 / 1024, 30.5 - 1.0 / 1024,
       Rect(19, 20, 29, 30)},
      // Ratio 2: size 4 (16 device pixels), columns from floor(x - 3/2).
      {"ratio 2 off the grid", 2, 20.3, 30.8, Rect(18, 21, 29, 32)},
      {"ratio 2 on a pixel centre", 2, 20.5, 30.5, Rect(19, 22, 29, 32)},
      // Ratio 1.5: size 3, columns from floor(x - 1).
      {"ratio 1.5", 1.5, 20.25, 30.75, Rect(19, 21, 29, 31)},
      // The canvas is 64 x 64 device pixels: what lies beyond it is cut off.
      {"straddling the left edge", 1, 0.25, 30.5, Rect(0, 0, 30, 31)},
      {"straddling the top edge", 1, 20.5, 63.75, Rect(20, 21, 63, 63)},
      {"straddling the bottom right corner", 1, 63.75, 0.25, Rect(63, 63, 0, 0)},
      {"ratio 2 straddling the right edge", 2, 63.0, 30.5, Rect(61, 63, 29, 32)},
      {"its right edge on the first column's centre", 1, -0.5, 30.5, Rect(0, 0, 30, 31)},
      {"just outside the left edge", 1, -0.5 - 1.0 / 1024, 30.5, {}},
      {"far outside", 1, -1e300, 1e300, {}},
      {"not a number", 1, nan, 30.5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TCanvas canvas{64, 64, {0, 0, 64, 64}, c.ratio};
    const TPixels outline = WhitePixels(Drawn(canvas, {}));
    TPixels point;
    for (const auto& pixel : WhitePixels(Drawn(canvas, {WorldAt(canvas.View, c.x, c.y)})))
      if (!outline.contains(pixel)) point.insert(pixel);
    EXPECT_EQ(point, c.lit) << "lit:" << Show(point) << "\nexpected:" << Show(c.lit);
  }
}

TEST(TTablePicture, WallsAreBandsOfTheLineWidthClosedAtTheCorners) {
  struct Case {
    const char* name;
    TCanvas canvas;
    int left, right, bottom, top;  // the first column or row of each wall
  };
  const Case cases[] = {
      // Walls at 6.4 and 57.6: the pixels containing them.
      {"walls inside pixels", {64, 64, {0, 0, 64, 64}, 1}, 6, 57, 6, 57},
      // Walls at 8 and 72 exactly: the pixels left of and below them.
      {"walls on pixel boundaries", {80, 80, {0, 0, 80, 80}, 1}, 7, 71, 7, 71},
      // Width 2 around 12.8 and 115.2.
      {"ratio 2", {128, 128, {0, 0, 128, 128}, 2}, 12, 114, 12, 114},
      // Width 2 around 16 and 144 exactly.
      {"ratio 2 on pixel boundaries", {160, 160, {0, 0, 160, 160}, 2}, 15, 143, 15, 143},
      // The main window's default: a viewport 48 pixels below the scene window's bottom edge.
      {"the main window's scene",
       {784, 478, TableGeometry::ViewportOf(784, 564, 68)},
       78,
       705,
       6,
       441},
      // The side walls at -12 and 52 lie off the canvas; the others cross it.
      {"side walls off the canvas", {40, 40, {-20, 0, 80, 40}, 1}, -13, 51, 3, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = TTablePicture::LineWidth(c.canvas.Ratio);
    TPixels expected = Rect(c.left, c.left + w - 1, c.bottom, c.top + w - 1);
    expected.merge(Rect(c.right, c.right + w - 1, c.bottom, c.top + w - 1));
    expected.merge(Rect(c.left, c.right + w - 1, c.bottom, c.bottom + w - 1));
    expected.merge(Rect(c.left, c.right + w - 1, c.top, c.top + w - 1));
    std::erase_if(expected, [&](const std::pair<int, int>& p) {
      return p.first < 0 || p.first >= c.canvas.Width || p.second < 0 ||
             p.second >= c.canvas.Height;
    });
    const TPixels white = WhitePixels(Drawn(c.canvas, {}));
    EXPECT_EQ(white.size(), expected.size());
    EXPECT_TRUE(white == expected);
  }
  // The walls' window coordinates the cases on pixel boundaries rely on.
  const TVector2 low = TableGeometry::WindowPointOf({0, 0, 80, 80}, {-8, -8});
  const TVector2 high = TableGeometry::WindowPointOf({0, 0, 160, 160}, {8, 8});
  EXPECT_EQ(low.X, 8.0);
  EXPECT_EQ(high.X, 144.0);
}

// The square view: whatever the canvas's shape and ratio, the four corners of the outline lie
// on a square of pixels, centred on the canvas and clear of its edges by the margin, as large
// as that leaves room for.
TEST(TTablePicture, SquareViewPutsTheCornersOnASquareOfPixels) {
  struct Case {
    const char* name;
    int width, height;
    double ratio;
  };
  const Case cases[] = {
      {"the default window's scene", 784, 478, 1},
      {"a narrow window", 450, 300, 1},
      {"the README's animation", 600, 338, 1},
      {"taller than wide", 300, 700, 1},
      {"ratio 2", 1568, 956, 2},
      {"ratio 2, narrow", 900, 600, 2},
      {"ratio 1.5", 1176, 717, 1.5},
      {"every remainder", 601, 603, 1},
  };
  for (const Case& c : cases) {
    for (int grow = 0; grow < 5; ++grow) {  // every side length modulo 5
      SCOPED_TRACE(std::string(c.name) + " + " + std::to_string(grow));
      const int width = c.width + grow, height = c.height + grow;
      const TCanvas canvas{width, height, TableGeometry::SquareViewportOf(width, height, c.ratio),
                           c.ratio};
      const TPixels white = WhitePixels(Drawn(canvas, {}));
      ASSERT_FALSE(white.empty());
      int left = width, right = -1, bottom = height, top = -1;
      for (const auto& [col, row] : white) {
        left = std::min(left, col);
        right = std::max(right, col);
        bottom = std::min(bottom, row);
        top = std::max(top, row);
      }
      EXPECT_EQ(right - left, top - bottom) << "a square";
      for (const auto& corner : {std::pair{left, bottom}, std::pair{right, bottom},
                                 std::pair{left, top}, std::pair{right, top}}) {
        EXPECT_TRUE(white.contains(corner)) << corner.first << "," << corner.second;
      }
      EXPECT_LE(std::abs(left - (width - 1 - right)), 1) << "centred across";
      EXPECT_LE(std::abs(bottom - (height - 1 - top)), 1) << "centred up";
      const int margin = TableGeometry::ToDevice(TableGeometry::SquareMargin, c.ratio);
      const int room = std::min(width, height) - 2 * margin;
      EXPECT_GE(std::min(left, bottom), margin - TTablePicture::LineWidth(c.ratio));
      EXPECT_GT(right - left, room - 4) << "as large as fits";
    }
  }
}

// The marked ball: a ring of its own colour centred on the newest point shown, and a square on
// the first point, in every view, at any ratio, cut off where they reach past the canvas.
TEST(TTablePicture, MarkedBallIsARingCentredOnTheNewestPoint) {
  struct Case {
    const char* name;
    double ratio;
    bool density;
    std::int32_t first;  // the points shown: first..2
    TVector2 ball;       // the newest point
  };
  const Case cases[] = {
      {"the trace", 1, false, 0, {1.3, -2.7}},
      {"the point alone", 1, false, 2, {-4.1, 5.05}},
      {"the density view", 1, true, 0, {0.7, 0.2}},
      {"ratio 2", 2, false, 0, {1.3, -2.7}},
      {"ratio 1.5, density", 1.5, true, 0, {-6.2, 3.3}},
      {"at a wall: the ring crosses it", 1, false, 0, {8.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int side = TableGeometry::ToDevice(300, c.ratio);
    const TCanvas canvas{side, side, TableGeometry::SquareViewportOf(side, side, c.ratio), c.ratio};
    const std::vector<TVector2> points = {{-3.0, -3.0}, {2.0, 2.0}, c.ball};
    TTablePicture picture;
    ASSERT_EQ(picture.Redraw({canvas, points, 1, {c.first, 2}, c.density, true}),
              TTablePicture::TResult::Done);
    const QImage& image = picture.Image();
    // Per colour, the bounding box of its pixels in window coordinates (centres).
    const auto box = [&](QRgb colour) {
      double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
      int count = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixel(x, y) != colour) continue;
          ++count;
          const double cx = x + 0.5, cy = image.height() - 1 - y + 0.5;
          x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy),
          y1 = std::max(y1, cy);
        }
      }
      EXPECT_GT(count, 0);
      return std::array<double, 4>{x0, x1, y0, y1};
    };
    const TVector2 ball = TableGeometry::WindowPointOf(canvas.View, c.ball);
    const auto ring = box(MarkColours::Ball);
    EXPECT_NEAR((ring[0] + ring[1]) / 2, ball.X, 0.5);
    EXPECT_NEAR((ring[2] + ring[3]) / 2, ball.Y, 0.5);
    const double diameter = 2 * TTablePicture::RingOuterRadius(c.ratio);
    EXPECT_NEAR(ring[1] - ring[0], diameter, 2);
    EXPECT_NEAR(ring[3] - ring[2], diameter, 2);
    const QRgb centre =
        image.pixel(static_cast<int>(ball.X), image.height() - 1 - static_cast<int>(ball.Y));
    EXPECT_NE(centre, MarkColours::Ball) << "a ring, not a disc: the point shows inside";

    const TVector2 start = TableGeometry::WindowPointOf(canvas.View, points[0]);
    const auto mark = box(MarkColours::Start);
    EXPECT_NEAR((mark[0] + mark[1]) / 2, start.X, 0.5);
    EXPECT_NEAR((mark[2] + mark[3]) / 2, start.Y, 0.5);
    EXPECT_EQ(mark[1] - mark[0] + 1, 2 * TTablePicture::PointSize(c.ratio));
  }
}

TEST(TTablePicture, SizesFollowTheDevicePixelRatio) {
  struct Case {
    double ratio;
    int point, line;
  };
  for (const Case& c :
       {Case{1, 2, 1}, Case{1.5, 3, 2}, Case{2, 4, 2}, Case{3, 6, 3}, Case{0.5, 1, 1}}) {
    EXPECT_EQ(TTablePicture::PointSize(c.ratio), c.point) << c.ratio;
    EXPECT_EQ(TTablePicture::LineWidth(c.ratio), c.line) << c.ratio;
  }
}

TEST(TTablePicture, EmptyCanvasHasNoPicture) {
  TTablePicture picture;
  const std::vector<TVector2> points = {{0, 0}};
  for (const TCanvas& canvas : {TCanvas{0, 0, {0, 0, 0, 0}, 1}, TCanvas{100, 0, {0, 20, 100, 0}, 1},
                                TCanvas{0, 100, {0, 0, 0, 100}, 1}}) {
    for (const bool density : {false, true}) {
      EXPECT_EQ(picture.Show({canvas, points, 1, {0, 0}, density}),
                TTablePicture::TResult::Done);
      EXPECT_TRUE(picture.Image().isNull());
    }
  }
}

// --- The kept picture
// -----------------------------------------------------------------------------

const std::vector<TVector2>& RealPath(std::uint32_t seed) {
  static std::vector<TVector2> paths[2];
  std::vector<TVector2>& path = paths[seed == 20240607 ? 0 : 1];
  if (path.empty()) {
    TVector2 velocity;
    SetUniformRandomState(seed);
    IntegratePath(path, velocity, [] { return UniformRandom(); });
  }
  return path;
}

class KeptPicture : public ::testing::Test {
 protected:
  // Brings the kept picture to FState and checks it against the full redraw of FState, and
  // that every row that changed since the last upload is among the rows reported.
  void Step(const std::string& what, bool fullRedraw) {
    const std::int64_t before = FPicture.FullRedrawCount();
    ASSERT_EQ(FPicture.Show(FState), TTablePicture::TResult::Done) << what;
    EXPECT_EQ(FPicture.FullRedrawCount() - before, fullRedraw ? 1 : 0) << what;

    TTablePicture reference;
    reference.Redraw(FState);
    EXPECT_TRUE(FPicture.Image() == reference.Image()) << what << ": differs from the full redraw";
    EXPECT_EQ(FPicture.Image().devicePixelRatio(), FState.Canvas.Ratio);
    if (FState.Density) {
      EXPECT_TRUE(FPicture.DensityCounts() == reference.DensityCounts()) << what;
    }

    const TTablePicture::TRows rows = FPicture.ChangedRows();
    if (FUploaded.size() == FPicture.Image().size()) {
      for (int y = 0; y < FUploaded.height(); ++y) {
        if (y >= rows.First && y <= rows.Last) continue;
        EXPECT_EQ(std::memcmp(FUploaded.constScanLine(y), FPicture.Image().constScanLine(y),
                              static_cast<std::size_t>(FUploaded.bytesPerLine())),
                  0)
            << what << ": row " << y << " changed but was not reported";
      }
      ExpectChangedPixelsInChangedTiles(what);
    } else {
      EXPECT_EQ(rows.First, 0) << what << ": a new size changes every row";
      EXPECT_EQ(rows.Last, FPicture.Image().height() - 1) << what;
    }
    FUploaded = FPicture.Image().copy();
    FPicture.MarkUploaded();
  }

  // Every pixel that changed since the last upload lies in a tile reported as changed.
  void ExpectChangedPixelsInChangedTiles(const std::string& what) {
    const QImage& image = FPicture.Image();
    const std::vector<std::uint8_t>& tiles = FPicture.ChangedTiles();
    const int columns = FPicture.TileColumns();
    constexpr int size = TTablePicture::KTileSize;
    ASSERT_EQ(columns, (image.width() + size - 1) / size) << what;
    ASSERT_EQ(tiles.size(), static_cast<std::size_t>(columns) *
                                static_cast<std::size_t>((image.height() + size - 1) / size))
        << what;
    int missed = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* was = reinterpret_cast<const QRgb*>(FUploaded.constScanLine(y));
      const auto* now = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if (was[x] == now[x]) continue;
        const std::size_t tile = static_cast<std::size_t>(y / size) * columns + x / size;
        if (tiles[tile] == 0 && ++missed <= 3) {
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y
                        << ") changed in a tile not reported";
        }
      }
    }
  }

  // The share of the tiles in the reported rows that are reported as changed.
  double ChangedTileShare() const {
    const TTablePicture::TRows rows = FPicture.ChangedRows();
    if (rows.First > rows.Last) return 0;
    constexpr int size = TTablePicture::KTileSize;
    const int columns = FPicture.TileColumns();
    int changed = 0, all = 0;
    for (int band = rows.First / size; band <= rows.Last / size; ++band) {
      for (int c = 0; c < columns; ++c) {
        ++all;
        changed += FPicture.ChangedTiles()[static_cast<std::size_t>(band * columns + c)] != 0;
      }
    }
    return static_cast<double>(changed) / all;
  }

  TTablePicture FPicture;
  TState FState;
  QImage FUploaded;
};

TEST_F(KeptPicture, EqualsTheFullRedrawAtEveryStep) {
  const std::vector<TVector2>& path = RealPath(20240607);
  const std::vector<TVector2>& other = RealPath(77);
  const TCanvas canvas{784, 478, TableGeometry::ViewportOf(784, 564, 68), 1};
  const TCanvas dense{1568, 956, TableGeometry::ViewportOf(784, 564, 68, 2), 2};
  FState = {canvas, path, 1, {}, false};
  struct TStep {
    const char* name;
    std::int32_t first, last;
    bool fullRedraw;
    bool density = false;
    const TCanvas* canvas = nullptr;              // another canvas from here on
    const std::vector<TVector2>* path = nullptr;  // new content from here on
  };
  const TStep steps[] = {
      {"the outline alone", 0, -1, true},
      {"the first point", 0, 0, false},
      {"a tick", 0, 100, false},
      {"a big tick", 0, 20'000, false},
      {"the same again", 0, 20'000, false},
      {"a step back", 0, 19'999, false},
      {"grown again", 0, 500'000, false},
      {"the trace off: the newest point alone", 500'000, 500'000, true},
      {"the next point alone", 500'001, 500'001, true},
      {"the trace on again", 0, 500'001, false},
      {"the density view", 0, 500'001, true, true},
      {"the density view grown", 0, 600'000, false, true},
      {"the density view stepped back", 0, 550'000, false, true},
      {"back to the trace", 0, 550'000, false},
      {"the density view again, grown: the counts were kept", 0, 560'000, false, true},
      {"a new canvas", 0, 560'000, true, true, &dense},
      {"the trace on the new canvas", 0, 560'000, true, false},
      {"grown on the new canvas", 0, 570'000, false},
      {"a new path in the same storage", 0, 570'000, true, false, nullptr, &other},
      {"the density view of the new path", 0, 570'000, true, true},
      {"to the end", 0, PathLength - 1, false, true},
      {"the trace at the end", 0, PathLength - 1, false},
      {"the trace back to a few points", 0, 10, false},
      {"a few points on", 0, 5'000, false},
      {"many points on", 0, 900'000, false},
      {"one point back", 0, 899'999, false},
      {"the density view back near the start: counted afresh", 0, 1'000, true, true},
      {"the density view one point back", 0, 999, false, true},
      {"the density view back by fewer than stay", 0, 600, false, true},
      {"the density view back by more than stay: counted afresh", 0, 200, true, true},
      {"forward near the end: from the furthest counts, kept", 0, 950'000, false, true},
      {"the furthest point again", 0, PathLength - 1, false, true},
      {"back a page from it", 0, PathLength - 10'001, false, true},
  };
  for (const TStep& s : steps) {
    if (s.canvas != nullptr) FState.Canvas = *s.canvas;
    if (s.path != nullptr) {
      FState.Points = *s.path;
      ++FState.PathGeneration;
    }
    FState.Run = {s.first, s.last};
    FState.Density = s.density;
    Step(s.name, s.fullRedraw);
  }
}

// A trace that grows by a tick reports the tiles its new points reach, not whole rows: a copy
// of the changed tiles then costs about the new points' length. The rows report stays whole.
TEST_F(KeptPicture, GrowingTraceReportsTheTilesOfItsNewPoints) {
  const std::vector<TVector2>& path = RealPath(20240607);
  struct TCase {
    const char* name;
    double ratio;
    std::int32_t from, to;
    double most;  // at most this share of the reported rows' tiles
  };
  const TCase cases[] = {
      {"a tick at the default speed", 1, 10'000, 10'100, 0.2},
      {"a tick at speed 10000", 1, 10'000, 20'000, 0.8},
      {"a tick at speed 10000 on a dense screen", 2, 10'000, 20'000, 0.6},
      {"a tick late in the run", 1, 900'000, 910'000, 0.8},
  };
  for (const TCase& c : cases) {
    const int w = static_cast<int>(784 * c.ratio), h = static_cast<int>(478 * c.ratio);
    FPicture = TTablePicture();
    FUploaded = QImage();
    FState = {{w, h, TableGeometry::ViewportOf(784, 564, 68, c.ratio), c.ratio}, path, 1,
              {0, c.from}, false};
    Step(c.name, true);
    FState.Run = {0, c.to};
    ASSERT_EQ(FPicture.Show(FState), TTablePicture::TResult::Done) << c.name;
    EXPECT_LE(ChangedTileShare(), c.most) << c.name;
    EXPECT_GT(ChangedTileShare(), 0) << c.name;
    FState.Run = {0, c.from};
    FPicture.Show(FState);  // back, then grown again through Step's checks
    FPicture.MarkUploaded();
    FUploaded = FPicture.Image().copy();
    FState.Run = {0, c.to};
    Step(c.name, false);
  }
}

// The density view keeps copies of its counts along the trace: a step back to anywhere in the
// run starts from the nearest copy, never counting afresh, and shows what counting afresh
// would. Copies of another canvas or path are not taken.
TEST_F(KeptPicture, DensityStepsBackFromCopiesOfItsCounts) {
  const std::vector<TVector2>& path = RealPath(20240607);
  const std::vector<TVector2>& other = RealPath(77);
  FPicture.SetKeepDensityReady(true);
  FPicture.SetCheckpointEvery(100'000);
  const TCanvas canvas{640, 400, TableGeometry::ViewportOf(640, 486, 68), 1};
  FState = {canvas, path, 1, {}, false};
  for (std::int32_t last = 0; last < PathLength; last += 150'000) {
    FState.Run = {0, last};
    Step("the trace grows", last == 0);
  }
  struct TStep {
    const char* name;
    std::int32_t last;
    bool fullRedraw;
    const std::vector<TVector2>* path = nullptr;
    const TCanvas* canvas = nullptr;
  };
  const TCanvas wider{700, 400, TableGeometry::ViewportOf(700, 486, 68), 1};
  const TStep steps[] = {
      {"the density view at the end", PathLength - 1, false},
      {"far back: from a copy", 130'000, false},
      {"further back: from a copy", 20'000, true},  // a handful of points: afresh is cheapest
      {"forward to the middle: from a copy", 480'000, false},
      {"just before a copy", 299'990, false},
      {"to the end: from the furthest counts", PathLength - 1, false},
      {"a new canvas: counted afresh", 600'000, true, nullptr, &wider},
      {"back on it: no copy of the old canvas", 150'000, true},
      {"a new path: counted afresh", 700'000, true, &other},
      {"back on it: no copy of the old path", 100'000, true},
  };
  FState.Density = true;
  for (const TStep& s : steps) {
    if (s.canvas != nullptr) FState.Canvas = *s.canvas;
    if (s.path != nullptr) {
      FState.Points = *s.path;
      ++FState.PathGeneration;
    }
    FState.Run = {0, s.last};
    Step(s.name, s.fullRedraw);
  }
}

// With the density counts kept ready, the trace's growth counts its points as it goes: the
// density view then needs no count of its own, and shows what counting afresh would.
TEST_F(KeptPicture, DensityKeptReadyWhileTheTraceGrows) {
  const std::vector<TVector2>& path = RealPath(20240607);
  const std::vector<TVector2>& other = RealPath(77);
  FPicture.SetKeepDensityReady(true);
  FState = {{640, 400, TableGeometry::ViewportOf(640, 486, 68), 1}, path, 1, {}, false};
  struct TStep {
    const char* name;
    std::int32_t last;
    bool density;
    bool fullRedraw = false;
    const std::vector<TVector2>* path = nullptr;  // new content from here on
  } const steps[] = {
      {"the trace", 1'000, false, true},
      {"the trace grows", 50'000, false},
      {"the density view: its counts are ready", 50'000, true},
      {"back to the trace", 50'000, false},
      {"the trace grows again", 200'000, false},
      {"the trace steps back", 100'000, false},
      {"the density view, stepped back", 100'000, true},
      {"the trace grows past the counts", 300'000, false},
      {"the density view at the new end", 300'000, true},
      {"a new path: the trace counts it afresh", 300'000, false, true, &other},
      {"the density view of the new path", 300'000, true},
  };
  for (const TStep& s : steps) {
    if (s.path != nullptr) {
      FState.Points = *s.path;
      ++FState.PathGeneration;
    }
    FState.Run = {0, s.last};
    FState.Density = s.density;
    Step(s.name, s.fullRedraw);
  }
}

// The marks move with the ball: wherever it goes, forward, back, alone or in the density view,
// and however the canvas changes, the kept picture is the full redraw (nothing of an old ring
// stays behind) and the rows it reports changed hold every change.
TEST_F(KeptPicture, MarksFollowTheBallAndLeaveNothingBehind) {
  const std::vector<TVector2>& path = RealPath(20240607);
  const TCanvas stretched{640, 400, TableGeometry::ViewportOf(640, 486, 68), 1};
  const TCanvas square{640, 400, TableGeometry::SquareViewportOf(640, 400), 1};
  const TCanvas dense{1280, 800, TableGeometry::SquareViewportOf(1280, 800, 2), 2};
  FPicture.SetKeepDensityReady(true);
  FState = {stretched, path, 1, {}, false, true};
  struct TStep {
    const char* name;
    std::int32_t first, last;
    bool fullRedraw;
    bool density = false;
    bool marked = true;
    const TCanvas* canvas = nullptr;  // another canvas from here on
  } const steps[] = {
      {"the outline alone: nothing to mark", 0, -1, true},
      {"the first point: the ring around the start", 0, 0, false},
      {"a tick", 0, 100, false},
      {"a point on", 0, 101, false},
      {"a point back", 0, 100, false},
      {"a big tick", 0, 30'000, false},
      {"a page back", 0, 20'000, false},
      {"the same again", 0, 20'000, false},
      {"the point alone", 20'000, 20'000, true},
      {"the next point alone", 20'001, 20'001, true},
      {"the trace again", 0, 20'001, false},
      {"the density view", 0, 20'001, false, true},
      {"the density view grown", 0, 40'000, false, true},
      {"the density view stepped back", 0, 39'000, false, true},
      {"the square view", 0, 39'000, true, true, true, &square},
      {"the trace on the square", 0, 39'000, true},
      {"grown on the square", 0, 60'000, false},
      {"unmarked", 0, 60'000, false, false, false},
      {"marked again", 0, 60'000, false},
      {"a denser square", 0, 60'000, true, false, true, &dense},
      {"grown on the denser square", 0, 61'000, false},
  };
  for (const TStep& s : steps) {
    if (s.canvas != nullptr) FState.Canvas = *s.canvas;
    FState.Run = {s.first, s.last};
    FState.Density = s.density;
    FState.MarkBall = s.marked;
    Step(s.name, s.fullRedraw);
  }
}

TEST_F(KeptPicture, DensityWithoutMemoryLetsGoOfTheCountsAndTheTraceStillShows) {
  const std::vector<TVector2>& path = RealPath(20240607);
  FState = {{400, 300, TableGeometry::ViewportOf(400, 300), 1}, path, 1, {0, 1'000}, true};
  Step("the density view", true);
  FPicture.SetDensityAllocationFails(true);
  ++FState.PathGeneration;  // the counts must be made afresh
  EXPECT_EQ(FPicture.Show(FState), TTablePicture::TResult::DensityOutOfMemory);
  EXPECT_TRUE(FPicture.DensityCounts().empty());
  FState.Density = false;
  Step("the trace instead", true);
  FPicture.SetDensityAllocationFails(false);
  FState.Density = true;
  Step("the density view when there is room again", true);
}

}  // namespace

// A run whose points are computed (the exact billiard's closed form, read a block at a time)
// makes the same pictures as the same run stored, through every way the picture is kept: the
// trace growing tick by tick across blocks, the first-lit map, stepping back, the density view
// with its counts kept ready, moved and copied, and the marks.
TEST(TTablePictureSource, AComputedRunDrawsAsTheSameRunStored) {
  constexpr std::int32_t KCount = 300'001;
  const TVector2 start{1.2345678901234567, -3.3333333333333335};
  const TVector2 velocity{0.0071234567, -0.0043210987};
  std::vector<TVector2> stored(KCount);
  stored[0] = start;
  ExactPathFrom(stored, velocity);

  TTablePicture fromStored, fromComputed;
  for (TTablePicture* picture : {&fromStored, &fromComputed}) {
    picture->SetKeepDensityReady(true);
    picture->SetCheckpointEvery(50'000);
  }
  TState a;
  a.Canvas = {200, 160, TableGeometry::ViewportOf(200, 160, 0, 1.0), 1.0};
  a.Points = stored;
  a.PathGeneration = 1;
  a.MarkBall = true;
  TState b = a;
  b.Points = ExactPointSource(start, velocity, KCount);
  ASSERT_TRUE(b.Points.IsComputed());

  struct TStep {
    const char* name;
    std::int32_t first, last;
    bool density;
  };
  const TStep steps[] = {
      {"the first point", 0, 0, false},
      {"a tick", 0, 3'000, false},
      {"a tick across a block", 0, 9'000, false},
      {"many ticks", 0, 250'000, false},
      {"back", 0, 1'234, false},
      {"the newest alone", 77'777, 77'777, false},
      {"forward again", 0, 260'000, false},
      {"the density view", 0, 260'000, true},
      {"the density view back", 0, 100'000, true},
      {"the density view on to the end", 0, KCount - 1, true},
      {"the density view back a page", 0, KCount - 3'001, true},
      {"the trace of all", 0, KCount - 1, false},
  };
  for (const TStep& s : steps) {
    a.Run = b.Run = {s.first, s.last};
    a.Density = b.Density = s.density;
    ASSERT_EQ(fromStored.Show(a), TTablePicture::TResult::Done) << s.name;
    ASSERT_EQ(fromComputed.Show(b), TTablePicture::TResult::Done) << s.name;
    EXPECT_TRUE(fromComputed.Image() == fromStored.Image()) << s.name;
    EXPECT_TRUE(fromComputed.DensityCounts() == fromStored.DensityCounts()) << s.name;
    EXPECT_EQ(fromComputed.FullRedrawCount(), fromStored.FullRedrawCount()) << s.name;
  }
}
