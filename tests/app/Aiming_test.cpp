// The pure parts of aiming: the mapping back from the window to the table, snapping, the
// aimed velocity, the slope's text, the exact billiard's wall hits and the preview's pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/window/Aiming.h"
#include "app/workspace/SceneLayout.h"
#include "common/TableGeometry.h"

namespace {

using Aiming::TLattice;

TEST(Aiming, WorldPointOfUndoesWindowPointOf) {
  // Two plain and two square viewports, one of each at a ratio of 2.0, so a ratio applied in one
  // direction but not the other shows up as a failed round trip.
  const TableGeometry::TViewport views[] = {
      TableGeometry::ViewportOf(784, 564, 68), TableGeometry::ViewportOf(901, 703, 68, 2.0),
      TableGeometry::SquareViewportOf(784, 478), TableGeometry::SquareViewportOf(1568, 956, 2.0)};
  for (const auto& view : views) {
    // The points take in a corner and the top edge, where x or y is exactly 8 in size, as well as
    // one just inside the right edge.
    for (const TVector2 world : {TVector2{-8, -8}, TVector2{7.99, -3.25}, TVector2{0.125, 8}}) {
      const TVector2 back =
          TableGeometry::WorldPointOf(view, TableGeometry::WindowPointOf(view, world));
      EXPECT_NEAR(back.X, world.X, 1e-12);
      EXPECT_NEAR(back.Y, world.Y, 1e-12);
    }
  }
}

// A press maps to the centre of the device pixel under it, which the scene draws the start on;
// a press off the scene or off the table (walls included) sets no start.
TEST(Aiming, APressMapsToItsPixelsCentreOnTheTableOnly) {
  // The rectangle is in window units and the canvas in device pixels, two to a unit. The rectangle
  // starts at y = 20, so a mapping that forgets the scene's offset fails here.
  Aiming::TSceneFrame frame;
  frame.Rect = QRect(0, 20, 400, 300);
  frame.Canvas.Width = 800;
  frame.Canvas.Height = 600;
  frame.Canvas.Ratio = 2.0;
  frame.Canvas.View = TableGeometry::SquareViewportOf(800, 600, 2.0);
  // In x, 200.25 * 2 = 400.5; in y, (170.75 - 20) * 2 = 301.5. Dropping the fractions gives the
  // pixel.
  const QPointF at(200.25, 170.75);  // device pixel (400, 301) of the scene
  const std::optional<TVector2> start = Aiming::StartAt(frame, at);
  ASSERT_TRUE(start);
  const TVector2 window = TableGeometry::WindowPointOf(frame.Canvas.View, *start);
  EXPECT_NEAR(window.X, 400.5, 1e-9);
  // Window points count y up from the bottom while presses count down from the top, so row 301 of
  // 600 has its centre at 298.5.
  EXPECT_NEAR(window.Y, 600 - 301 - 0.5, 1e-9);

  // The table's rectangle is in device pixels, so the cases below halve it to get a press, and the
  // vertical one adds the scene's offset of 20 as well.
  const QRectF table = SceneLayout::TableRect(frame.Canvas.View, frame.Canvas.Height);
  struct Case {
    const char* name;
    QPointF at;
  } const off[] = {
      {"above the scene", {200, 10}},
      {"right of the scene", {400, 170}},
      {"left of the left wall", {(table.left() - 4) / 2, 170}},
      {"on the left wall's pixel", {(table.left() - 0.5) / 2, 170}},
      {"below the bottom wall", {200, 20 + table.bottom() / 2 + 1}},
  };
  for (const Case& c : off) EXPECT_FALSE(Aiming::StartAt(frame, c.at)) << c.name;
}

TEST(Aiming, SnapsToTheNearestSmallSlope) {
  struct Case {
    const char* name;
    TVector2 direction;
    // The lattice keeps the signs of both parts, so {-3, -1} and {3, 1} are different answers
    // although their slopes are equal.
    TLattice lattice;
  } const cases[] = {
      {"right", {1, 0.01}, {1, 0}},
      {"left", {-1, -0.02}, {-1, 0}},
      {"up", {0.01, 1}, {0, 1}},
      {"down", {-0.02, -1}, {0, -1}},
      {"up right diagonal", {1, 1.02}, {1, 1}},
      {"up left diagonal", {-1.02, 1}, {-1, 1}},
      {"down right diagonal", {1, -0.99}, {1, -1}},
      {"down left diagonal", {-1, -1.01}, {-1, -1}},
      {"a half", {1, 0.48}, {2, 1}},
      {"a third backwards", {-3, -1.02}, {-3, -1}},
      // Between 2/3 and 3/4, where twelfths would give 8/12 = 2/3: 7/10 is nearer.
      {"seven tenths among its neighbours", {1, 0.705}, {10, 7}},
      {"steep, beyond the twelfths", {1, 6.7}, {1, 7}},
      {"twelve elevenths", {11, 12.01}, {11, 12}},
  };
  // The steep row shows that terms stay small: for 6.7, 20/3 would be nearer than 7, yet {1, 7} is
  // expected.
  for (const Case& c : cases) EXPECT_EQ(Aiming::SnapDirection(c.direction), c.lattice) << c.name;
}

TEST(Aiming, AimedVelocityKeepsTheSpeedHitsTheSlopeExactlyAndFitsTheRange) {
  struct Case {
    const char* name;
    TVector2 direction;
    double speed;
    bool snap;
    bool scaled;
  } const cases[] = {
      {"free", {3, 1}, 0.007, false, false},
      {"free, scaled to fit", {-1, 0.2}, 0.014, false, true},
      {"snapped half", {1, 0.49}, 0.007, true, false},
      {"snapped seven tenths", {-1, -0.705}, 0.01, true, false},
      {"snapped steep, scaled", {1, 6.8}, 0.012, true, true},
      {"snapped eleven twelfths scaled", {-12, 11}, 0.0141, true, true},
      {"snapped vertical, scaled", {0.01, -1}, 0.0125, true, true},
      {"snapped horizontal leftwards", {-1, 0.02}, 0.005, true, false},
  };
  for (const Case& c : cases) {
    const Aiming::TAimedVelocity aimed = Aiming::AimVelocity(c.direction, c.speed, c.snap);
    const TVector2 v = aimed.Velocity;
    EXPECT_EQ(aimed.Scaled, c.scaled) << c.name;
    EXPECT_LE(std::abs(v.X), Aiming::MaxComponent) << c.name;
    EXPECT_LE(std::abs(v.Y), Aiming::MaxComponent) << c.name;
    // -0 compares equal to 0, so the comparisons further down would let it pass; the sign bit
    // tells them apart. A leftward flat aim can produce it, as -0.005 * 0 / 1 is -0.
    EXPECT_FALSE(std::signbit(v.X) && v.X == 0) << c.name << ": no -0";
    EXPECT_FALSE(std::signbit(v.Y) && v.Y == 0) << c.name << ": no -0";
    const double speed = std::hypot(v.X, v.Y);
    if (c.scaled) {
      EXPECT_LT(speed, c.speed) << c.name;
      // Scaling goes just as far as needed: the larger component ends on the limit, and the speed
      // drops below the one asked for.
      EXPECT_DOUBLE_EQ(std::max(std::abs(v.X), std::abs(v.Y)), Aiming::MaxComponent) << c.name;
    } else {
      EXPECT_NEAR(speed, c.speed, 1e-15) << c.name;
    }
    if (!c.snap) {
      // The direction kept: parallel and the same way.
      EXPECT_NEAR(v.X * c.direction.Y - v.Y * c.direction.X, 0, 1e-15) << c.name;
      // The cross product above is zero for an opposite vector too; the positive dot product rules
      // that out.
      EXPECT_GT(v.X * c.direction.X + v.Y * c.direction.Y, 0) << c.name;
      continue;
    }
    // The lattice is dereferenced next, so a missing one ends the whole test, later rows included.
    ASSERT_TRUE(aimed.Snapped) << c.name;
    const TLattice l = *aimed.Snapped;
    EXPECT_GT(v.X * l.X + v.Y * l.Y, 0) << c.name << ": the way dragged";
    if (l.X == 0) {
      EXPECT_EQ(v.X, 0.0) << c.name;
    } else {
      // The sign moves into p so that q stays positive: {-10, -7} gives p = 7 and q = 10, and the
      // negative VX then makes VY negative.
      const int p = l.X > 0 ? l.Y : -l.Y;
      const int q = std::abs(l.X);
      // Compared without tolerance, so the order of operations matters: VX * p is rounded first,
      // then divided by q. Writing p / q first would be an integer division, giving 0 for 7/10.
      EXPECT_EQ(v.Y, v.X * p / q + 0.0) << c.name << ": VY is VX * p / q exactly";
    }
  }
}

// The velocities are built as VX * p / q, the form snapping yields. A fraction is named on an
// exact match: one representable step off 0.002 still prints as 0.5 but loses its "= 1/2".
TEST(Aiming, SlopeTextNamesSmallFractions) {
  struct Case {
    const char* name;
    TVector2 velocity;
    std::string text;
  } const cases[] = {
      {"a half", {0.004, 0.004 * 1 / 2}, "0.5 = 1/2"},
      {"minus three quarters", {-0.008, -0.008 * -3 / 4}, "-0.75 = -3/4"},
      {"a third, inexact as a decimal", {0.009, 0.009 * 1 / 3}, "0.333333 = 1/3"},
      {"seven tenths", {-0.005, -0.005 * 7 / 10}, "0.7 = 7/10"},
      {"a whole number", {0.003, 0.003 * 2 / 1}, "2"},
      {"flat", {0.003, 0.0}, "0"},
      {"no small fraction", {0.006, 0.0037}, "0.616667"},
      {"close to a half but not it", {0.004, std::nextafter(0.002, 1.0)}, "0.5"},
      {"vertical", {0.0, -0.003}, "vertical"},
      {"at rest", {0.0, 0.0}, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(Aiming::SlopeText(c.velocity), c.text) << c.name;
}

// The result holds the start followed by one point a hit, so 4 hits give 5 points. From (8, 4) at
// slope a half, x turns back and the path climbs to (0, 8), where y turns. At rest no wall is
// reached and the start stands alone, whatever the count asked for.
TEST(Aiming, WallHitsFollowTheExactBilliard) {
  struct Case {
    const char* name;
    TVector2 start, velocity;
    int hits;
    std::vector<TVector2> points;
  } const cases[] = {
      {"slope a half", {0, 0}, {0.004, 0.002}, 4, {{0, 0}, {8, 4}, {0, 8}, {-8, 4}, {8, -4}}},
      {"a corner is one hit", {1, 1}, {0.003, 0.003}, 2, {{1, 1}, {8, 8}, {-8, -8}}},
      {"vertical", {2, -1}, {0, -0.005}, 3, {{2, -1}, {2, -8}, {2, 8}, {2, -8}}},
      {"at rest", {3, 3}, {0, 0}, 12, {{3, 3}}},
  };
  for (const Case& c : cases) {
    const std::vector<TVector2> points = Aiming::WallHits(c.start, c.velocity, c.hits);
    // The loop indexes both lists by one counter, so unequal lengths must stop the test first.
    ASSERT_EQ(points.size(), c.points.size()) << c.name;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].X, c.points[i].X, 1e-12) << c.name << " point " << i;
      EXPECT_NEAR(points[i].Y, c.points[i].Y, 1e-12) << c.name << " point " << i;
    }
  }
}

TEST(Aiming, SegmentsAreOnePenWideAndGapless) {
  for (const int size : {1, 2}) {
    TSceneView::TMarks marks;
    marks.Size = size;
    Aiming::AppendSegment(marks, {10.5, 10.5}, {40.5, 22.5}, 0xFF112233u);
    // From x = 10 to x = 40, both ends included, makes 31 marks. The pen's size changes none of
    // this, as it is held once for all the marks.
    ASSERT_EQ(marks.Pixels.size(), 31u) << size << ": one mark a step along x";
    for (std::size_t i = 1; i < marks.Pixels.size(); ++i) {
      EXPECT_EQ(marks.Pixels[i].X - marks.Pixels[i - 1].X, 1);
      // The line climbs 12 rows over 30 columns, so some steps stay on their row; a climb of two
      // rows at once would leave a gap for the one-pixel pen.
      EXPECT_LE(marks.Pixels[i].Y - marks.Pixels[i - 1].Y, 1);
    }
    // The pen's square is centred on the step's point: both pens start and end on the same
    // corner pixels here.
    EXPECT_EQ(marks.Pixels.front().X, 10);
    EXPECT_EQ(marks.Pixels.front().Y, 10);
    EXPECT_EQ(marks.Pixels.back().X, 40);
    EXPECT_EQ(marks.Pixels.back().Y, 22);
  }
}

}  // namespace
