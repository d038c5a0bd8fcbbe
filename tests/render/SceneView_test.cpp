// The scene on a real display: where the view puts the table, which points a frame shows, that
// the kept picture is pixel for pixel a full redraw of the same state at every step, and that
// the screen shows the picture pixel for pixel. The reference picture is the scene's immediate
// mode, which draws the whole picture from scratch in a second scene.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/TableGeometry.h"
#include "common/TessaryCommon.h"
#include "render/SceneView.h"
#include "render/SceneWindow.h"
#include "render/TessaryGL.h"
#include "sim/PathIntegrator.h"
#include "sim/PlaybackCursor.h"
#include "tests/support/FailingAllocator.h"

namespace {

using TDrawMode = TSceneView::TDrawMode;
using TableGeometry::HalfSize;
using TableGeometry::ViewHalfExtent;

bool IsWhite(QRgb p) {
  return (p & 0xFFFFFFu) == 0xFFFFFFu;
}
bool IsBlack(QRgb p) {
  return (p & 0xFFFFFFu) == 0u;
}

int CountWhite(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += IsWhite(image.pixel(x, y)) ? 1 : 0;
  return n;
}

// White pixels of image that are black in under.
int WhiteBeyond(const QImage& image, const QImage& under) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += IsWhite(image.pixel(x, y)) && !IsWhite(under.pixel(x, y)) ? 1 : 0;
  return n;
}

bool OnlyBlackAndWhite(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!IsWhite(image.pixel(x, y)) && !IsBlack(image.pixel(x, y))) return false;
  return true;
}

// Where two pictures differ, for a readable failure.
std::string Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  int count = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu)) {
        if (count++ == 0)
          first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
  return std::to_string(count) + " pixels differ" + first;
}

// A whole path from a fixed seed of the program's generator.
std::vector<TVector2> RealPath(std::uint32_t seed) {
  std::vector<TVector2> path;
  TVector2 velocity;
  SetUniformRandomState(seed);
  IntegratePath(path, velocity, [] { return UniformRandom(); });
  return path;
}

const std::vector<TVector2>& SharedRealPath() {
  static const std::vector<TVector2> path = RealPath(20240607);
  return path;
}

class SceneViewTest : public ::testing::Test {
 protected:
  // Shows a scene window of clientW x clientH whose view is given the outer size W x H, as
  // the main window gives it (equal unless a frame is being pretended).
  void Open(int W, int H, int clientW = 0, int clientH = 0) {
    FView = std::make_unique<TSceneView>();
    ShowPath();
    Resize(W, H, clientW, clientH);
    FView->Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FView->Window()));
  }

  // What the main window does on a resize: new size, and the view told the outer size.
  void Resize(int W, int H, int clientW = 0, int clientH = 0) {
    FW = W;
    FH = H;
    const QSize size(clientW > 0 ? clientW : W, clientH > 0 ? clientH : H);
    FView->Window().resize(size);
    FView->SetView(W, H);
    // A shown window takes its new size when the display says so.
    if (FView->Window().isVisible()) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return FView->Window().size() == size; }));
    }
  }

  void UsePath(std::vector<TVector2> path) {
    FPath = std::move(path);
    FCursor.Reset();
    ShowPath();
  }
  void ShowPath() { FView->SetPath(FPath.data(), static_cast<std::int32_t>(FPath.size())); }
  std::int32_t LastIndex() const { return static_cast<std::int32_t>(FPath.size()) - 1; }

  // n replay ticks, each one painted as the event loop would paint it.
  void Tick(bool trace, int n = 1) {
    for (int i = 0; i < n; ++i) {
      Advance(trace);
      FView->RenderNow();
    }
  }
  // One tick handed to the view without painting it.
  void Advance(bool trace) {
    const TAdvanceResult r = FCursor.Advance(LastIndex(), trace);
    FView->SetShown(r.First, r.Last);
  }
  // The current points again, with this trace flag, as the window shows them when the replay
  // stands still.
  void ShowCurrent(bool trace) {
    const TAdvanceResult r = FCursor.Current(trace);
    FView->SetShown(r.First, r.Last);
  }

  // The scene's picture after a paint.
  QImage Grab() { return Grab(*FView); }
  static QImage Grab(TSceneView& view) {
    view.RenderNow();
    return view.Picture();
  }
  // What the display shows of the scene window after a paint: the window's pixels as the X
  // server has them. (Not read back through OpenGL: the back buffer is undefined after a swap,
  // and a read-back between frames can make a software driver miss a resize for a frame.)
  static QImage Screen(TSceneView& view) {
    view.RenderNow();
    return view.Window()
        .screen()
        ->grabWindow(view.Window().winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  // What the X server shows of the window once it shows expected, or what it shows after a
  // few seconds: the server puts a frame on screen a moment after the swap, later still on a
  // loaded machine or a sanitizer build.
  static QImage Screen(TSceneView& view, const QImage& expected) {
    QImage shown;
    static_cast<void>(QTest::qWaitFor([&] { return (shown = Screen(view)) == expected; }, 10000));
    return shown;
  }

  // The plain full redraw of the current state, in a second window of the same size.
  QImage Reference(bool trace) {
    PrepareReference();
    FRef->SetDensity(false);
    const TAdvanceResult r = FCursor.Current(trace);
    FRef->SetShown(r.First, r.Last);
    return Grab(*FRef);
  }

  // The density view of points first..last counted at once, in the second window; its
  // counts in counts.
  QImage DensityAtOnce(std::int32_t first, std::int32_t last, std::vector<std::uint32_t>& counts) {
    PrepareReference();
    FRef->SetDensity(true);
    FRef->SetShown(first, last);
    const QImage image = Grab(*FRef);
    counts = FRef->DensityCounts();
    return image;
  }

  // The plain full redraw of the current state in our scene's view, trace or density.
  QImage ReferenceOfView(bool trace) {
    PrepareReference();
    FRef->SetDensity(FView->Density());
    const TAdvanceResult r = FCursor.Current(trace);
    FRef->SetShown(r.First, r.Last);
    return Grab(*FRef);
  }

  // The plain redraw with no path at all: the outline alone. (Our path stays where it is: the
  // scene reads the points from its storage.)
  QImage OutlineOnly() {
    PrepareReference();
    FRef->SetDensity(false);
    FRef->SetPath(nullptr, 0);
    return Grab(*FRef);
  }

  void ExpectMatchesReference(bool trace, const std::string& what) {
    const QImage ours = Grab();
    const QImage reference = Reference(trace);
    EXPECT_TRUE(ours == reference) << what << ": " << Difference(ours, reference);
    EXPECT_TRUE(OnlyBlackAndWhite(ours)) << what;
  }

  // The density view read back against the counts it shows: the outline white, every other
  // pixel the colour of its count.
  void ExpectDensityShowsItsCounts(const std::string& what) {
    const QImage image = Grab();
    const QImage outline = OutlineOnly();
    const std::vector<std::uint32_t>& counts = FView->DensityCounts();
    ASSERT_EQ(counts.size(), static_cast<std::size_t>(image.width()) * image.height()) << what;
    const std::uint32_t maxCount = *std::max_element(counts.begin(), counts.end());
    int wrong = 0;
    std::string first;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const std::uint32_t count = counts[static_cast<std::size_t>(y) * image.width() + x];
        const int row = image.height() - 1 - y;
        const QRgb expected = IsWhite(outline.pixel(x, row))
                                  ? 0xFFFFFFFFu
                                  : TSceneView::DensityColour(count, maxCount);
        if ((image.pixel(x, row) & 0xFFFFFFu) == (expected & 0xFFFFFFu)) continue;
        if (wrong++ == 0)
          first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ") from below";
      }
    EXPECT_EQ(wrong, 0) << what << ": pixels off their count's colour," << first;
  }

  // The density view as it stands equals the view of the same points counted at once.
  void ExpectDensityEqualsCountedAtOnce(std::int32_t first, std::int32_t last,
                                        const std::string& what) {
    const QImage ours = Grab();
    std::vector<std::uint32_t> counts;
    const QImage atOnce = DensityAtOnce(first, last, counts);
    EXPECT_TRUE(FView->DensityCounts() == counts) << what << ": counts differ";
    EXPECT_TRUE(ours == atOnce) << what << ": " << Difference(ours, atOnce);
  }

  TPlaybackCursor FCursor;
  std::vector<TVector2> FPath;
  std::unique_ptr<TSceneView> FView;
  int FW = 0;
  int FH = 0;

 private:
  // The second scene, at the size and view of ours and with our path. Its picture needs no
  // display: it is never shown.
  void PrepareReference() {
    if (!FRef) {
      FRef = std::make_unique<TSceneView>();
      FRef->SetDrawMode(TDrawMode::Immediate);
    }
    FRef->Window().resize(FView->Window().size());
    FRef->SetView(FW, FH);
    FRef->SetPath(FPath.data(), static_cast<std::int32_t>(FPath.size()));
  }

  std::unique_ptr<TSceneView> FRef;
};

// --- The view --------------------------------------------------------------------------------

// Before any run the scene is the outline alone, a rectangle through the world's (+-8, +-8)
// mapped onto the viewport (0, 20, W, H - 20) with y counted up from the widget's bottom.
TEST_F(SceneViewTest, EmptyPathShowsOutlineWhereTheViewPutsIt) {
  struct Case {
    const char* name;
    int W, H;              // outer size given to the view
    int clientW, clientH;  // the widget's own size
  };
  const Case cases[] = {
      {"default window", 784, 564, 784, 564},
      {"minimum window", 450, 150, 450, 150},
      {"wide window", 1100, 400, 1100, 400},
      {"outer size larger than the client", 800, 600, 784, 564},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.W, c.H, c.clientW, c.clientH);
    Tick(true);
    const QImage image = Grab();
    ASSERT_EQ(image.size(), QSize(c.clientW, c.clientH));
    ASSERT_TRUE(OnlyBlackAndWhite(image));

    // Window coordinates of the walls, x from the left, y up from the widget's bottom.
    const TableGeometry::TViewport view = TableGeometry::ViewportOf(c.W, c.H);
    const TVector2 low = TableGeometry::WindowPointOf(view, {-HalfSize, -HalfSize});
    const TVector2 high = TableGeometry::WindowPointOf(view, {HalfSize, HalfSize});
    const double left = low.X, right = high.X, bottom = low.Y, top = high.Y;
    auto near = [](double centre, double edge) { return std::abs(centre - edge) <= 1.0; };
    auto within = [](double centre, double lo, double hi) {
      return centre >= lo - 1.0 && centre <= hi + 1.0;
    };
    int stray = 0;
    for (int row = 0; row < image.height(); ++row)
      for (int col = 0; col < image.width(); ++col) {
        if (!IsWhite(image.pixel(col, row))) continue;
        const double x = col + 0.5, y = image.height() - row - 0.5;
        const bool onSide = (near(x, left) || near(x, right)) && within(y, bottom, top);
        const bool onEnd = (near(y, bottom) || near(y, top)) && within(x, left, right);
        stray += (onSide || onEnd) ? 0 : 1;
      }
    EXPECT_EQ(stray, 0) << "white pixels off the predicted outline";

    auto whiteNear = [&](double x, double y) {
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int col = static_cast<int>(std::floor(x)) + dc;
          const int row = image.height() - 1 - static_cast<int>(std::floor(y)) + dr;
          if (image.valid(col, row) && IsWhite(image.pixel(col, row))) return true;
        }
      return false;
    };
    int gaps = 0;
    for (double y = bottom + 1; y <= top - 1; y += 1.0)
      gaps += (whiteNear(left, y) ? 0 : 1) + (whiteNear(right, y) ? 0 : 1);
    for (double x = left + 1; x <= right - 1; x += 1.0)
      gaps += (whiteNear(x, bottom) ? 0 : 1) + (whiteNear(x, top) ? 0 : 1);
    EXPECT_EQ(gaps, 0) << "places on the predicted outline without a white pixel";
  }
}

// A scene window that starts above the client's bottom edge (the panel lies between) shows
// the same pixels as one reaching down to it, shifted by the offset.
TEST_F(SceneViewTest, BottomOffsetKeepsWindowCoordinates) {
  Open(784, 564);
  UsePath(SharedRealPath());
  FCursor.SetSpeed(20'000);
  Tick(true, 5);
  const QImage whole = Grab();
  FView->Window().resize(784, 564 - 68 - 18);
  FView->SetView(784, 564, 68);
  ASSERT_TRUE(QTest::qWaitFor([&] { return FView->Window().height() == 564 - 68 - 18; }));
  const QImage above = Grab();
  ASSERT_EQ(above.height(), 564 - 68 - 18);
  const QImage sameRows = whole.copy(0, 18, 784, above.height());
  EXPECT_TRUE(above == sameRows) << Difference(above, sameRows);
  FView->Window().resize(784, 564);
  FView->SetView(784, 564);
}

// --- Which points a frame shows ---------------------------------------------------------------

// A hand-made path whose points land on whole pixels of an 800 x 620 window (40 pixels per
// world unit across, 30 up): a size-2 point at window (X, Y) covers the pixels X-1..X and
// Y-1..Y.
TEST_F(SceneViewTest, FrameShowsNewestPointOrTraceUpToIt) {
  const std::vector<TVector2> hand = {{-5, -5}, {2.5, 5}, {6, -3}, {-2, 4}, {0, 0}};
  struct Case {
    const char* name;
    int speed;
    int ticks;
    bool trace;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {"trace off shows the newest point only", 1, 3, false, {3}},
      {"trace on shows every point up to the newest", 1, 3, true, {0, 1, 2, 3}},
      {"speed 0 stays on the start point", 0, 2, true, {0}},
      {"trace off after completion shows the last point", 2, 3, false, {4}},
      {"one tick at full speed shows the whole path", MaxSpeed, 1, true, {0, 1, 2, 3, 4}},
  };
  Open(800, 620);
  UsePath({});
  Tick(true);
  const QImage outline = Grab();
  ASSERT_GT(CountWhite(outline), 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsePath(hand);
    FCursor.SetSpeed(c.speed);
    Tick(c.trace, c.ticks);

    QImage expected = outline;
    for (int i : c.shown) {
      const TVector2 at =
          TableGeometry::WindowPointOf(TableGeometry::ViewportOf(800, 620), hand[i]);
      const int X = static_cast<int>(at.X);
      const int Y = static_cast<int>(at.Y);
      for (int col = X - 1; col <= X; ++col)
        for (int row = Y - 1; row <= Y; ++row)
          expected.setPixel(col, expected.height() - 1 - row, 0xFFFFFFFFu);
    }
    const QImage image = Grab();
    EXPECT_TRUE(image == expected) << Difference(image, expected);
    ExpectMatchesReference(c.trace, "against the plain redraw");
  }
}

// A real path late in its run: the trace shows every point to the newest, without it one.
TEST_F(SceneViewTest, RealPathLateInTheRun) {
  Open(784, 564);
  UsePath(SharedRealPath());
  FCursor.SetPos(990'000);
  FCursor.SetSpeed(100);
  Tick(true, 3);
  EXPECT_EQ(FCursor.Pos(), 990'300);
  ExpectMatchesReference(true, "trace on");
  const int traced = CountWhite(Grab());

  Tick(false);
  ExpectMatchesReference(false, "trace off");
  const int single = WhiteBeyond(Grab(), OutlineOnly());
  EXPECT_GE(single, 1);
  EXPECT_LE(single, 4) << "one point of size 2 covers at most 4 pixels";
  EXPECT_GT(traced, 1000 * single);
}

// --- The kept picture -------------------------------------------------------------------------

// After frames at several speeds, a trace toggle and a resize, the picture built up frame by
// frame is the one a full redraw of the same state gives; growth of the trace adds to the kept
// picture instead of redrawing it.
TEST_F(SceneViewTest, KeptPictureEqualsFullRedraw) {
  struct Step {
    const char* name;
    int speed;
    int ticks;
    bool trace;
    bool grows;        // the trace only grows: no full redraw expected
    int W = 0, H = 0;  // resize first, when given
  };
  const Step steps[] = {
      {"start with the trace", 100, 5, true, false},
      {"the trace grows", 100, 4, true, true},
      {"faster", 20'000, 3, true, true},
      {"trace off", 20'000, 2, false, false},
      {"trace switched on again", 5'000, 2, true, false},
      {"the trace grows again", 5'000, 3, true, true},
      {"resized", 5'000, 1, true, false, 900, 700},
      {"slow after the resize", 3, 4, true, true},
      {"a big jump", 400'000, 1, true, true},
      {"to the end", 1'000, 500, true, true},
      {"ticks after completion", 1'000, 2, true, true},
      {"smaller again, trace off", 7, 2, false, false, 600, 400},
  };
  Open(784, 564);
  UsePath(SharedRealPath());
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.W > 0) Resize(s.W, s.H);
    FCursor.SetSpeed(s.speed);
    Tick(s.trace);  // settles the step's first frame (a full redraw when the canvas changed)
    const std::int64_t fullBefore = FView->FullRedrawCount();
    Tick(s.trace, s.ticks - 1);
    if (s.grows) {
      EXPECT_EQ(FView->FullRedrawCount(), fullBefore);
    }
    ExpectMatchesReference(s.trace, s.name);
  }
  EXPECT_EQ(FCursor.Pos(), PathLength - 1);
}

// Frames that are never painted in between (a slow event loop) still add up to the same
// picture.
TEST_F(SceneViewTest, UnpaintedFramesCatchUp) {
  Open(784, 564);
  UsePath(SharedRealPath());
  FCursor.SetSpeed(3'000);
  Tick(true, 2);
  for (int i = 0; i < 50; ++i) Advance(true);
  ExpectMatchesReference(true, "after 50 unpainted frames");
}

// The same storage refilled by a new run: nothing of the old path stays on screen.
TEST_F(SceneViewTest, NewPathInTheSameStorageRedrawsInFull) {
  Open(784, 564);
  UsePath(SharedRealPath());
  FCursor.SetSpeed(1'000);
  Tick(true, 3);
  std::vector<TVector2> other = RealPath(77);
  std::copy(other.begin(), other.end(), FPath.begin());
  FCursor.Reset();
  ShowPath();
  // Further on than the old picture got: the old points must not be taken as a start.
  FCursor.SetSpeed(50'000);
  Tick(true, 2);
  ExpectMatchesReference(true, "the new path only");
}

// --- Repaints and the trace toggle -------------------------------------------------------------

// Repaints the system asks for show the current picture again and never move the replay on;
// a resize without a frame redraws the whole current picture at the new size.
TEST_F(SceneViewTest, RepaintsShowCurrentPictureWithoutAdvancing) {
  Open(784, 564);
  UsePath(SharedRealPath());
  FCursor.SetSpeed(10'000);
  Tick(true, 7);
  const std::int64_t pos = FCursor.Pos();
  const QImage before = Grab();

  FView->Window().requestUpdate();
  QCoreApplication::processEvents();
  FView->Window().hide();
  FView->Window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&FView->Window()));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Grab() == before) << "after repaint, hide and show";
  const QImage screen = Screen(*FView, before);
  EXPECT_TRUE(screen == before) << "on screen: " << Difference(screen, before);
  EXPECT_EQ(FCursor.Pos(), pos);

  FView->Window().resize(700, 500);  // the window alone: no SetView, no frame
  ASSERT_TRUE(QTest::qWaitFor([&] { return FView->Window().size() == QSize(700, 500); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(FCursor.Pos(), pos);
  ExpectMatchesReference(true, "after a resize without a frame");
  EXPECT_GT(CountWhite(Grab()), 0);
}

// When the replay stands still no frame comes, so a trace toggle must show at once.
TEST_F(SceneViewTest, ShownPointsFollowTheTraceToggle) {
  Open(784, 564);
  UsePath(SharedRealPath());
  FCursor.SetSpeed(MaxSpeed);
  Tick(true);
  const std::int64_t full = FView->FullRedrawCount();
  ShowCurrent(true);
  Grab();
  EXPECT_EQ(FView->FullRedrawCount(), full) << "the same picture needs no redraw";

  for (bool trace : {false, true, false}) {
    ShowCurrent(trace);
    ExpectMatchesReference(trace, trace ? "trace on" : "trace off");
  }
}

// The window's platform surface destroyed and made again (as when the window moves into
// another parent) keeps the picture right, and the trace goes on growing from there.
TEST_F(SceneViewTest, SurfaceMadeAgainKeepsThePictureRight) {
  Open(784, 564);
  UsePath(SharedRealPath());
  FCursor.SetSpeed(25'000);
  Tick(true, 4);
  FView->Window().destroy();
  FView->Window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&FView->Window()));
  Tick(true);
  ExpectMatchesReference(true, "in the new surface");
  const QImage screen = Screen(*FView, Grab());
  EXPECT_TRUE(screen == Grab()) << "on screen: " << Difference(screen, Grab());
  const std::int64_t full = FView->FullRedrawCount();
  Tick(true, 2);
  EXPECT_EQ(FView->FullRedrawCount(), full) << "the picture is kept again";
  ExpectMatchesReference(true, "grown in the new surface");
}

// --- The density view ---------------------------------------------------------------------------

// A hand-made path on a 400 x 320 window: points placed inside three chosen device pixels,
// several on one, and the shown part of it counted by hand.
TEST_F(SceneViewTest, DensityViewShowsTheCountsOfTheShownPoints) {
  Open(400, 320);
  const int ratio = static_cast<int>(std::lround(FView->Window().devicePixelRatio()));
  const int width = 400 * ratio, height = 320 * ratio;
  const TableGeometry::TViewport view = TableGeometry::ViewportOf(400, 320, 0, ratio);
  struct TPixel {
    int X, Y;  // device pixels, Y counted up from the bottom row
  };
  const TPixel a{100 * ratio + 1, 85 * ratio}, b{250 * ratio, 160 * ratio + 1},
      c{170 * ratio, 230 * ratio};
  struct TPlaced {
    TPixel pixel;
    double dx, dy;  // from the pixel's centre
  };
  const TPlaced placed[] = {{a, -0.4, 0.3}, {b, 0, 0},      {a, 0.3, -0.4},
                            {c, 0.2, 0.2},  {a, 0.4, 0.45}, {c, -0.3, -0.1}};
  std::vector<TVector2> hand;
  for (const TPlaced& p : placed) {
    // The view's mapping backwards; the viewport spans the window's width.
    constexpr double extent = 2 * ViewHalfExtent;
    hand.push_back({(p.pixel.X + 0.5 + p.dx) / width * extent - ViewHalfExtent,
                    (p.pixel.Y - view.Y + 0.5 + p.dy) / view.Height * extent - ViewHalfExtent});
  }
  UsePath(hand);
  FView->SetDensity(true);

  struct Case {
    const char* name;
    std::int32_t first, last;
  };
  const Case cases[] = {
      {"every point: three on one pixel, two on another, one alone", 0, 5},
      {"the later points only", 2, 5},
      {"a single point", 1, 1},
      {"none", 3, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FView->SetShown(k.first, k.last);
    const QImage image = Grab();
    ASSERT_EQ(image.size(), QSize(width, height));

    std::vector<std::uint32_t> expected(static_cast<std::size_t>(width) * height, 0);
    for (std::int32_t i = k.first; i <= k.last; ++i) {
      const TPixel p = placed[i].pixel;
      ++expected[static_cast<std::size_t>(p.Y) * width + p.X];
    }
    EXPECT_TRUE(FView->DensityCounts() == expected) << "counts differ from the hand count";
    ExpectDensityShowsItsCounts(k.name);

    // The most visited pixel shows the ramp's top, viridis yellow.
    const auto most = std::max_element(expected.begin(), expected.end()) - expected.begin();
    if (expected[static_cast<std::size_t>(most)] > 0) {
      const int x = static_cast<int>(most % width), y = static_cast<int>(most / width);
      EXPECT_EQ(image.pixel(x, height - 1 - y) & 0xFFFFFFu, 0xFDE725u);
    }
  }
}

// A real path shown in growing steps, some never painted, counts and draws the same as the
// same points counted at once; the counts are kept while the points only grow and made afresh
// on anything else.
TEST_F(SceneViewTest, DensityGrownInStepsEqualsCountedAtOnce) {
  enum class TChange { None, Resize, NewPath };
  struct Step {
    const char* name;
    std::int32_t first, last;
    bool paint;
    bool recount;  // the step's paint counts every shown point afresh
    TChange change = TChange::None;
  };
  const std::int32_t end = PathLength - 1;
  const Step steps[] = {
      {"switched on at the first point", 0, 0, true, true},
      {"a few more", 0, 10, true, false},
      {"a tick at speed 100", 0, 110, true, false},
      {"grown without a paint", 0, 5'000, false, false},
      {"painted after that", 0, 60'000, true, false},
      {"a big jump", 0, 600'000, true, false},
      {"late in the run", 0, 990'000, true, false},
      {"to the end", 0, end, true, false},
      {"fewer points", 0, 300'000, true, true},
      {"starting later", 5'000, 300'000, true, true},
      {"resized", 5'000, 300'000, true, true, TChange::Resize},
      {"a new path in the same storage", 5'000, 300'000, true, true, TChange::NewPath},
      {"growing again", 5'000, 400'000, true, false},
  };
  Open(640, 480);
  UsePath(SharedRealPath());
  FView->SetDensity(true);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.change == TChange::Resize) Resize(560, 420);
    if (s.change == TChange::NewPath) {
      const std::vector<TVector2> other = RealPath(77);
      std::copy(other.begin(), other.end(), FPath.begin());
      ShowPath();
    }
    FView->SetShown(s.first, s.last);
    if (!s.paint) continue;
    const std::int64_t fullBefore = FView->FullRedrawCount();
    FView->RenderNow();
    EXPECT_EQ(FView->FullRedrawCount() - fullBefore, s.recount ? 1 : 0);
    ExpectDensityEqualsCountedAtOnce(s.first, s.last, s.name);
  }
  ExpectDensityShowsItsCounts("at the end");
}

// The density view switched on and off during a replay: back on the trace, the picture is the
// plain redraw's pixel for pixel, and it goes on growing as a kept picture.
TEST_F(SceneViewTest, SwitchingBackFromDensityShowsTheTraceAsBefore) {
  struct Step {
    const char* name;
    int speed;
    int ticks;
    bool trace;  // the window hands the density view the whole trace, as with the trace on
    bool density;
    int W = 0, H = 0;  // resize first, when given
  };
  const Step steps[] = {
      {"the trace grows", 1'000, 3, true, false},
      {"density switched on", 10'000, 3, true, true},
      {"back to the trace", 10'000, 3, true, false},
      {"the trace off", 100, 2, false, false},
      {"density again", 100, 3, true, true},
      {"density resized", 1'000, 2, true, true, 560, 420},
      {"back to the trace after the resize", 1'000, 2, true, false},
      {"density to the end", 100'000, 5, true, true},
      {"the trace at the end", 100'000, 2, true, false},
  };
  Open(640, 480);
  UsePath(SharedRealPath());
  FCursor.SetPos(600'000);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.W > 0) Resize(s.W, s.H);
    FView->SetDensity(s.density);
    FCursor.SetSpeed(s.speed);
    Tick(s.trace);  // the step's first frame may draw everything
    const std::int64_t fullBefore = FView->FullRedrawCount();
    Tick(s.trace, s.ticks - 1);
    if (s.trace) {
      EXPECT_EQ(FView->FullRedrawCount(), fullBefore) << "growth redrew from scratch";
    }
    if (s.density) {
      ExpectDensityShowsItsCounts(s.name);
      const TAdvanceResult shown = FCursor.Current(true);
      ExpectDensityEqualsCountedAtOnce(shown.First, shown.Last, s.name);
    } else {
      ExpectMatchesReference(s.trace, s.name);
    }
  }
  EXPECT_EQ(FCursor.Pos(), PathLength - 1);
}

// --- The screen
// -----------------------------------------------------------------------------------

// The display shows the picture pixel for pixel, in each view, after growing frames and after a
// switch (also at device pixel ratio 2: registered again with QT_SCALE_FACTOR=2).
TEST_F(SceneViewTest, ScreenShowsThePicture) {
  struct Step {
    const char* name;
    int speed;
    int ticks;
    bool trace;
    bool density;
  };
  const Step steps[] = {
      {"the trace", 2'000, 4, true, false},
      {"the trace grown", 20'000, 3, true, false},
      {"a single point", 20'000, 1, false, false},
      {"the density view", 20'000, 3, true, true},
      {"the density view grown", 50'000, 2, true, true},
      {"back to the trace", 50'000, 2, true, false},
  };
  Open(640, 480);
  UsePath(SharedRealPath());
  // Blitted where the context can, and drawn as a quad as a context without blits does.
  for (const bool blit : {true, false}) {
    SCOPED_TRACE(blit ? "blit allowed" : "drawn as a quad");
    FView->SetBlitAllowed(blit);
    FCursor.Reset();
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      FView->SetDensity(s.density);
      FCursor.SetSpeed(s.speed);
      Tick(s.trace, s.ticks);
      const QImage picture = FView->Picture();
      const QImage screen = Screen(*FView, picture);
      ASSERT_EQ(screen.size(), picture.size());
      EXPECT_TRUE(screen == picture) << Difference(screen, picture);
      if (!blit) {
        EXPECT_FALSE(FView->PresentedByBlit());
      }
    }
  }
  Resize(560, 420);
  const QImage screen = Screen(*FView, FView->Picture());
  EXPECT_TRUE(screen == FView->Picture())
      << "after a resize: " << Difference(screen, FView->Picture());
}

// An overlay stays on the screen over the picture as the trace grows beneath it, and the
// picture's own pixels come back where it moved from or was taken away.
TEST_F(SceneViewTest, ScreenShowsTheOverlayOverAGrowingPicture) {
  Open(640, 480);
  UsePath(SharedRealPath());
  const struct {
    const char* name;
    QPoint at;  // device pixels; a negative x: no overlay
    QRgb colour;
    int ticks;
  } steps[] = {
      {"laid on", {300, 20}, qRgb(16, 16, 16), 1},
      {"the trace grows beneath", {300, 20}, qRgb(16, 16, 16), 3},
      {"drawn afresh in place", {300, 20}, qRgb(40, 40, 40), 1},
      {"nothing changes", {300, 20}, qRgb(40, 40, 40), 0},
      {"moved", {100, 200}, qRgb(40, 40, 40), 2},
      {"taken away", {-1, 0}, 0, 2},
  };
  FCursor.SetSpeed(20'000);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    QImage overlay(QSize(200, 120) * FView->Window().devicePixelRatio(), QImage::Format_RGB32);
    overlay.fill(s.colour);
    FView->SetOverlay(s.at.x() < 0 ? QImage() : overlay, s.at);
    Tick(true, s.ticks);
    const QImage picture = FView->Picture();
    const QImage screen = Screen(*FView, picture);
    ASSERT_EQ(screen.size(), picture.size());
    EXPECT_TRUE(screen == picture) << Difference(screen, picture);
  }
}

// --- A context the scene cannot use ------------------------------------------------------------

// An OpenGL ES context has no fixed-function pipeline: the scene's window stays black, says so
// once on stderr, and the replay goes on; its picture is made all the same.
TEST_F(SceneViewTest, UnusableContextLeavesBlackSceneAndSaysSoOnce) {
  FPath = SharedRealPath();
  TSceneView view;
  QSurfaceFormat es = GLPixelFormat();
  es.setRenderableType(QSurfaceFormat::OpenGLES);
  es.setProfile(QSurfaceFormat::NoProfile);
  view.Window().setFormat(es);
  view.SetPath(FPath.data(), static_cast<std::int32_t>(FPath.size()));
  view.Window().resize(400, 300);
  view.SetView(400, 300);

  testing::internal::CaptureStderr();
  view.Window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view.Window()));
  for (int i = 1; i <= 3; ++i) {
    view.SetShown(0, i * 1000);
    const QImage screen = Screen(view);
    EXPECT_TRUE(OnlyBlackAndWhite(screen) && CountWhite(screen) == 0) << "not black";
  }
  // The picture needs no OpenGL: it is there all the same.
  const QImage picture = view.Picture();
  EXPECT_EQ(picture.size(), view.Window().size() * view.Window().devicePixelRatio());
  EXPECT_GT(CountWhite(picture), 1000);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string message = "no usable OpenGL context";
  const auto first = err.find(message);
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(message, first + 1), std::string::npos) << "said more than once: " << err;
}

// --- Short of memory ----------------------------------------------------------------------------

// Qt cannot unwind through its own code: that it caught an exception is always a fault.
void FailOnCaughtException(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.contains(QLatin1String("Qt has caught an exception")))
    ADD_FAILURE() << message.toStdString();
}

// Each allocation a paint makes fails in turn: the paint lets nothing out, the scene says so
// at most once (the density view by its own signal), and the next paint shows the whole picture again,
// a full redraw's pixel for pixel, on the screen too.
TEST_F(SceneViewTest, EachFailedAllocationOfAPaintIsSaidOnceAndTheNextPaintIsWhole) {
  struct Step {
    const char* name;
    bool density;
    std::function<void(int)> apply;  // the change before paint number n
  };
  const Step steps[] = {
      {"a tick of the trace", false, [&](int) { Advance(true); }},
      {"a tick of the density view", true, [&](int) { Advance(true); }},
      {"a new size", false, [&](int n) { Resize(n % 2 ? 300 : 320, n % 2 ? 220 : 240); }},
      {"the density view at a new size", true,
       [&](int n) { Resize(n % 2 ? 300 : 320, n % 2 ? 220 : 240); }},
  };
  const QtMessageHandler previous = qInstallMessageHandler(FailOnCaughtException);
  Open(320, 240);
  UsePath(SharedRealPath());
  FCursor.SetSpeed(2'000);
  QSignalSpy pictureFailed(FView.get(), &TSceneView::PictureOutOfMemory);
  QSignalSpy densityFailed(FView.get(), &TSceneView::DensityOutOfMemory);
  for (const Step& s : steps) {
    bool reached = true;
    for (int n = 1; reached && n < 2000; ++n) {
      SCOPED_TRACE(std::string(s.name) + ", allocation " + std::to_string(n));
      FView->SetDensity(s.density);
      s.apply(n);
      pictureFailed.clear();
      densityFailed.clear();
      FailingAllocator::FailNth(n);
      EXPECT_NO_THROW(FView->RenderNow());
      FailingAllocator::Disarm();
      reached = FailingAllocator::Failed();
      // At most once: the picture does without a few of its aids (the first-lit map) unsaid.
      EXPECT_LE(pictureFailed.count() + densityFailed.count(), reached ? 1 : 0);
      // As the main window answers it.
      if (densityFailed.count() > 0) FView->SetDensity(false);
      const QImage ours = Grab();
      const QImage reference = ReferenceOfView(true);
      ASSERT_TRUE(ours == reference) << Difference(ours, reference);
    }
    EXPECT_FALSE(reached) << "a paint of " << s.name << " made 2000 allocations";
    const QImage screen = Screen(*FView, FView->Picture());
    EXPECT_TRUE(screen == FView->Picture()) << Difference(screen, FView->Picture());
  }
  EXPECT_TRUE(FView->PictureShown());
  qInstallMessageHandler(previous);
}

// Scenes side by side in one window: on the screen, each place shows its scene's picture with
// its marks and overlay, blitted or drawn as a quad; where a hidden scene lies, the paper.
TEST(SceneWindowTest, EachSceneShowsAtItsPlace) {
  TSceneWindow window;
  window.resize(600, 300);
  TSceneView left(&window), right(&window);
  left.SetPlace(QRect(0, 0, 250, 300));
  right.SetPlace(QRect(250, 0, 350, 300));
  const std::vector<TVector2>& path = SharedRealPath();
  for (TSceneView* scene : {&left, &right}) {
    scene->SetPath(path.data(), static_cast<std::int32_t>(path.size()));
  }
  left.SetSquare(true);
  left.SetShown(0, 40'000);
  left.SetMarks(
      {.Size = 3, .Pixels = {{100, 120, qRgb(0, 200, 0)}, {30, 40, qRgb(200, 0, 0)}}, .Along = {}});
  right.SetShown(0, 60'000);
  right.SetMarkBall(true);
  QImage overlay(60, 40, QImage::Format_RGB32);
  overlay.fill(qRgb(40, 80, 160));
  right.SetOverlay(overlay, QPoint(12, 20));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const double ratio = window.devicePixelRatio();
  const auto device = [ratio](QRect place) {
    return QRectF(QPointF(place.topLeft()) * ratio, QSizeF(place.size()) * ratio).toRect();
  };
  const auto screen = [&window] {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const auto shows = [&](const QImage& shown, TSceneView& scene) {
    return shown.copy(device(scene.Place())) == scene.Picture();
  };
  for (const bool blit : {true, false}) {
    SCOPED_TRACE(blit ? "blit allowed" : "drawn as a quad");
    left.SetBlitAllowed(blit);
    right.SetBlitAllowed(blit);
    window.RenderNow();
    QImage shown;
    static_cast<void>(QTest::qWaitFor(
        [&] { return shows(shown = screen(), left) && shows(shown, right); }, 10'000));
    EXPECT_TRUE(shows(shown, left)) << Difference(shown.copy(device(left.Place())), left.Picture());
    EXPECT_TRUE(shows(shown, right))
        << Difference(shown.copy(device(right.Place())), right.Picture());
    EXPECT_EQ(left.PresentedByBlit(), blit && right.PresentedByBlit());
  }

  right.SetVisible(false);
  window.RenderNow();
  const auto paper = [&](const QImage& shown) {
    const QImage part = shown.copy(device(right.Place()));
    return CountWhite(part) == 0 && OnlyBlackAndWhite(part);
  };
  QImage shown;
  static_cast<void>(QTest::qWaitFor([&] { return paper(shown = screen()); }, 10'000));
  EXPECT_TRUE(paper(shown)) << "a hidden scene's place shows the paper";
  EXPECT_TRUE(shows(shown, left));
}

}  // namespace
