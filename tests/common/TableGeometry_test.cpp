// The view's viewport from the window's outer size, and where the table lands in it.

#include "common/TableGeometry.h"

#include <gtest/gtest.h>

namespace {

using TableGeometry::TViewport;

TEST(TableGeometry, ViewportFollowsTheOuterSize) {
  struct Case {
    const char* name;
    int W, H, bottomOffset;
    double ratio;
    TViewport view;
  };
  const Case cases[] = {
      {"plain", 800, 620, 0, 1.0, {0, 20, 800, 600}},
      {"scene window above the panel", 784, 564, 68, 1.0, {0, -48, 784, 544}},
      {"dense screen", 400, 320, 0, 2.0, {0, 40, 800, 600}},
      // Each logical term is rounded on its own: 301 * 1.5 = 451.5 -> 452, 20 * 1.5 = 30.
      {"fractional ratio", 301, 301, 3, 1.5, {0, 30 - 5, 452, 452 - 30}},
      {"window shorter than the margin", 300, 10, 0, 1.0, {0, 20, 300, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TViewport view = TableGeometry::ViewportOf(c.W, c.H, c.bottomOffset, c.ratio);
    EXPECT_EQ(view, c.view) << view.X << ", " << view.Y << ", " << view.Width << ", "
                            << view.Height;
  }
}

// The walls lie at a tenth and nine tenths of the viewport each way.
TEST(TableGeometry, TableLandsInTheViewportsMiddleEightyPerCent) {
  const TViewport view{0, 20, 800, 600};
  const double h = TableGeometry::HalfSize;
  const TVector2 low = TableGeometry::WindowPointOf(view, {-h, -h});
  const TVector2 high = TableGeometry::WindowPointOf(view, {h, h});
  EXPECT_EQ(low.X, 80.0);
  EXPECT_EQ(low.Y, 80.0);
  EXPECT_EQ(high.X, 720.0);
  EXPECT_EQ(high.Y, 560.0);
  // A corner on a pixel's corner falls on the pixel above and to the right of it.
  EXPECT_EQ(TableGeometry::PixelOf(view, 800, 620, {h, h}), (TableGeometry::TPixel{720, 560}));
}

}  // namespace
