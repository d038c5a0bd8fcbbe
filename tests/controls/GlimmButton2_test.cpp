// Tests of TGlimmButton2: its colours from state and on screen, the outline's geometry,
// hover, focus, clicks, the repeat and glow timers, and the border-colour event. Timers are
// driven directly (the glow timer is stopped in the fixture); nothing waits on real time.

#include "controls/GlimmButton2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr TColor Rgb(int r, int g, int b) {
  return PackColor(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                   static_cast<std::uint8_t>(b));
}
constexpr TColor Grey(int level) {
  return Rgb(level, level, level);
}

// QRgb keeps red in the higher bits and carries alpha, so the channels are taken out and packed
// again; alpha is dropped. Without this, equal colours from an image and from the button would not
// compare equal.
TColor FromQRgb(QRgb p) {
  return Rgb(qRed(p), qGreen(p), qBlue(p));
}

// Colours are compared as decimal text such as "0,17,67", so that a failed check prints readable
// channels instead of one packed number.
std::string Hex(TColor c) {
  return QStringLiteral("%1,%2,%3").arg(RedOf(c)).arg(GreenOf(c)).arg(BlueOf(c)).toStdString();
}

// Counts the paint events that reach a widget.
class TPaintCounter : public QObject {
 public:
  int Count = 0;

 protected:
  // Returning false passes the event on to the widget; returning true would swallow the paint and
  // leave the screen stale.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Count;
    return false;
  }
};

// A black top-level window holding the button under test and a second, focusable button.
class GlimmButton2Test : public ::testing::Test {
 protected:
  // Brings each test to the same start: the window active, the focus on FOther so that FButton
  // shows its plain body colour, and the phase still at its starting value. The black window makes
  // background pixels easy to tell from the outline and the face. The paint counter goes in last,
  // so the paints caused by showing the window are not counted.
  void SetUp() override {
    QPalette palette = FForm.palette();
    palette.setColor(QPalette::Window, Qt::black);
    FForm.setPalette(palette);
    FForm.resize(400, 120);
    FButton = new TGlimmButton2(&FForm);
    FButton->move(10, 10);
    FOther = new TGlimmButton2(&FForm);
    FOther->move(200, 10);
    // Must come before the events are processed below: a glow tick there would move the phase and
    // change the colours that the tests expect.
    for (TGlimmButton2* b : {FButton, FOther}) Timer(b, "glowTimer")->stop();
    FForm.show();
    FForm.activateWindow();
    // Delivers the window's expose and activation; from then on repaint() reaches the screen
    // at once and focus changes take effect. No timer is running that could fire here.
    QCoreApplication::processEvents();
    // Focus only takes effect in an active window. A fatal failure here keeps the test body from
    // running and reporting misleading colour errors.
    ASSERT_TRUE(FForm.isActiveWindow());
    FOther->setFocus();
    FButton->installEventFilter(&FPaints);
  }

  // Finds the timer by its object name, so renaming a timer in the button breaks these tests. The
  // result is null when no child has that name, and the callers use it unchecked.
  static QTimer* Timer(TGlimmButton2* b, const char* name) {
    return b->findChild<QTimer*>(QString::fromLatin1(name));
  }

  // Delivers one timeout of a running timer, as its expiry would.
  static void Fire(QTimer* timer) {
    // A failure here returns from Fire only; the calling test goes on but is marked as failed.
    ASSERT_TRUE(timer->isActive());
    // QTimer acts only on an event that carries its own id. Since no time passes, the timer stays
    // active and can be fired again at once.
    QTimerEvent expiry(timer->timerId());
    QCoreApplication::sendEvent(timer, &expiry);
  }

  // Sends the event straight to FButton, so neither the real pointer nor hit testing plays a part
  // and a position outside the face still arrives. As in Qt, the set of held buttons describes the
  // state after the event, which is why a release reports none.
  void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint pos = {64, 30}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, pos, FButton->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(FButton, &e);
  }
  void Press(Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonPress, b); }
  void Release(Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonRelease, b); }
  void SecondPressOfDoubleClick() { Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton); }
  // Column 200 lies beyond the 128-pixel width, while row 30 is still within the height.
  void ReleaseOutside() { Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {200, 30}); }
  void MoveOver() { Mouse(QEvent::MouseMove, Qt::NoButton); }
  void Leave() {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(FButton, &leave);
  }

  // A pixel as it reaches the screen, and the same pixel of the off-screen image.
  TColor Screen(QPoint p) { return FromQRgb(FButton->grab().toImage().pixel(p)); }
  // Reads the image without painting the widget. Screen() uses grab(), which sends the button a
  // paint event and so raises FPaints.Count; tests that compare that count must use Image() until
  // they have finished counting.
  TColor Image(QPoint p) { return FromQRgb(FButton->Buffer().pixel(p)); }

  // Owns both buttons as their Qt parent, so the raw pointers below are never deleted here.
  QWidget FForm;
  TGlimmButton2* FButton = nullptr;
  TGlimmButton2* FOther = nullptr;
  TPaintCounter FPaints;
};

// Where a pixel lies inside the face: its interior, away from outline, bar and caption.
constexpr QPoint KInterior{64, 30};
// Row 3 lies within the bar, which is 8 pixels high by default, and below the two rows that an
// outline of the default width could cover.
constexpr QPoint KBar{64, 3};

TEST(GlimmButton2Defaults, ConstructedState) {
  TGlimmButton2 b;
  EXPECT_EQ(b.size(), QSize(128, 48));
  EXPECT_EQ(b.Caption(), QString());
  EXPECT_TRUE(b.Enabled());
  EXPECT_FALSE(b.Down());
  EXPECT_EQ(b.BorderColor(), Rgb(81, 124, 255));
  EXPECT_EQ(b.BorderWidth(), 2);
  EXPECT_EQ(b.HalfBorder(), 1);
  EXPECT_EQ(b.IndentSize(), 16);
  EXPECT_EQ(b.BarSize(), 8);
  EXPECT_EQ(b.ReclickInterval(), 100);
  EXPECT_FALSE(b.Reclicking());
  EXPECT_FALSE(b.Hot());
  // The sine is at its peak at pi/2, so a new button starts at the top of its pulse.
  EXPECT_DOUBLE_EQ(b.Phase(), std::numbers::pi / 2);
  EXPECT_EQ(b.FontColor(), clWhite);
  EXPECT_EQ(QFontMetrics(b.font()).height(), 16);
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(b.focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(b.isEnabled());
}

// Builds its own button because the fixture stops the glow timer. No event loop runs during the
// test, so the active timer cannot fire.
TEST(GlimmButton2Defaults, GlowTimerAlwaysRunsAndRepeatTimerWaitsForAPress) {
  TGlimmButton2 b;
  auto* glow = b.findChild<QTimer*>(QStringLiteral("glowTimer"));
  auto* reclick = b.findChild<QTimer*>(QStringLiteral("reclickTimer"));
  ASSERT_NE(glow, nullptr);
  ASSERT_NE(reclick, nullptr);
  EXPECT_TRUE(glow->isActive());
  EXPECT_EQ(glow->interval(), 100);
  EXPECT_FALSE(reclick->isActive());
  EXPECT_EQ(reclick->interval(), 100);
}

// Some families step over 16 (a monospace one here goes from 15 to 17), so the helper's
// contract is the largest pixel size whose cell height still fits.
TEST(GlimmButton2Font, HelperPicksTheLargestSizeWithinTheCellHeight) {
  for (const char* family : {"DejaVu Sans", "Segoe UI", "sans-serif", "monospace", "serif"}) {
    const QFont f = TGlimmButton2::FontWithCellHeight(QFont(QString::fromLatin1(family)));
    QFont larger = f;
    // Checks both sides of the limit: the chosen size must fit and the next one must not. A family
    // whose height goes from 15 to 17 must therefore stop at 15.
    larger.setPixelSize(f.pixelSize() + 1);
    EXPECT_LE(QFontMetrics(f).height(), 16) << family;
    EXPECT_GT(QFontMetrics(larger).height(), 16) << family;
  }
}

// The worked example: default border colour at phase pi/2.
struct TColourCase {
  const char* Name;
  bool Enabled;
  bool Down;
  TColor Edge;
  TColor Body;
  TColor Hot;
};

const TColourCase KColourCases[] = {
    {"NotDown", true, false, Rgb(81, 124, 255), Rgb(0, 17, 67), Rgb(0, 34, 134)},
    {"Down", true, true, Rgb(255, 211, 81), Rgb(67, 50, 0), Rgb(134, 101, 0)},
    {"Disabled", false, false, Grey(168), Grey(34), Grey(67)},
};

// Each state is checked in the button's getters, on the screen and in the off-screen image, so a
// failure tells a wrong colour from one that was computed but not shown. The expected values hold
// only while the phase stays at pi/2, where the hot colour is about twice the body: 17 becomes 34
// and 67 becomes 134.
TEST_F(GlimmButton2Test, WorkedColoursFromStateAndOnScreen) {
  for (const TColourCase& c : KColourCases) {
    FButton->SetEnabled(c.Enabled);
    FButton->SetDown(c.Down);
    // Undoes the setFocus() at the end of the previous round; otherwise the face would still be
    // hot and the body colour check would fail.
    FOther->setFocus();
    EXPECT_EQ(Hex(FButton->EdgeColor()), Hex(c.Edge)) << c.Name;
    EXPECT_EQ(Hex(FButton->BodyColor()), Hex(c.Body)) << c.Name;
    EXPECT_EQ(Hex(FButton->HotColor()), Hex(c.Hot)) << c.Name;
    const QImage screen = FButton->grab().toImage();
    for (const QImage* shown : {&screen, &FButton->Buffer()}) {
      const char* where = shown == &screen ? " on screen" : " in the image";
      EXPECT_EQ(Hex(FromQRgb(shown->pixel(KBar))), Hex(c.Edge)) << c.Name << where << " bar";
      EXPECT_EQ(Hex(FromQRgb(shown->pixel(0, 30))), Hex(c.Edge)) << c.Name << where << " outline";
      EXPECT_EQ(Hex(FromQRgb(shown->pixel(KInterior))), Hex(c.Body)) << c.Name << where;
    }
    FButton->setFocus();  // focus makes the face hot, enabled or not
    EXPECT_EQ(Hex(Screen(KInterior)), Hex(c.Hot)) << c.Name << " focused";
  }
}

TEST_F(GlimmButton2Test, BackgroundIsTheWindowColour) {
  EXPECT_EQ(Screen({0, 47}), clBlack);  // cut off by the bevel
  QPalette palette = FForm.palette();
  palette.setColor(QPalette::Window, QColor(10, 20, 30));
  // Only the parent's palette changes and no setter of the button is called, so the button has to
  // pick up the new background by itself.
  FForm.setPalette(palette);
  EXPECT_EQ(Hex(Screen({0, 47})), Hex(Rgb(10, 20, 30)));
}

// The outline: decisive pixels of each geometry, in a button of 128 x 48.
enum class TExpect { Background, Edge, Face };

// Names the kind of pixel rather than a colour; the test turns it into the button's colour at the
// moment of the check.
struct TPixelCheck {
  int X;
  int Y;
  TExpect Kind;
};

struct TGeometryCase {
  const char* Name;
  int IndentSize;
  int BorderWidth;
  std::vector<TPixelCheck> Pixels;
};

// The expected pixels follow from the half border h: the pen is centred on x = h at the left, x =
// 128 - h at the right and y = 48 - h at the bottom. Width 3 gives h = 2, so the centres are
// columns 2 and 126 and row 46, with one pixel on either side. Width 0 gives h = 0, which puts the
// right and bottom lines at 128 and 48, just outside the image.
const std::vector<TGeometryCase>& GeometryCases() {
  using enum TExpect;
  // Built once on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<TGeometryCase> cases = {
      {"Indent16Width2",
       16,
       2,
       {{0, 47, Background},  // the cut corner
        {3, 44, Background},
        {8, 39, Edge},  // on the diagonal from (1, 32) to (16, 47)
        {12, 36, Face},
        {0, 20, Edge},  // left side covers columns 0 and 1
        {1, 20, Edge},
        {2, 20, Face},
        {126, 20, Edge},  // right side covers columns 126 and 127
        {127, 20, Edge},
        {125, 20, Face},
        {64, 46, Edge},  // bottom covers rows 46 and 47
        {64, 47, Edge},
        {64, 45, Face},
        {127, 47, Edge}}},
      {"Indent0Width2",
       0,
       2,
       {{0, 47, Edge},  // the corner stays square
        {1, 46, Edge},
        {3, 44, Face},
        {0, 20, Edge},
        {2, 20, Face}}},
      {"Indent16Width0",
       16,
       0,
       {{0, 47, Background},
        {8, 40, Edge},  // on the diagonal from (0, 32) to (16, 48)
        {0, 20, Edge},  // a one-pixel outline on the left
        {1, 20, Face},
        {127, 20, Face},  // right and bottom sides fall outside the image
        {64, 47, Face}}},
      {"Indent0Width0", 0, 0, {{0, 47, Edge}, {1, 46, Face}, {0, 20, Edge}, {127, 47, Face}}},
      {"Indent16Width3",
       16,
       3,
       {{0, 47, Background},
        {0, 20, Background},  // the pen centred on column 2 covers columns 1 to 3
        {1, 20, Edge},
        {3, 20, Edge},
        {4, 20, Face},
        {124, 20, Face},  // and columns 125 to 127 on the right
        {125, 20, Edge},
        {127, 20, Edge},
        {64, 44, Face},  // and rows 45 to 47 at the bottom
        {64, 45, Edge},
        {64, 47, Edge}}},
  };
  return cases;
}

TEST_F(GlimmButton2Test, OutlineGeometry) {
  for (const TGeometryCase& c : GeometryCases()) {
    // Each case sets both sizes, so nothing is left over from the case before and the cases can be
    // reordered.
    FButton->SetIndentSize(c.IndentSize);
    FButton->SetBorderWidth(c.BorderWidth);
    const QImage screen = FButton->grab().toImage();
    for (const TPixelCheck& p : c.Pixels) {
      const TColor expected = p.Kind == TExpect::Edge   ? FButton->EdgeColor()
                              : p.Kind == TExpect::Face ? FButton->BodyColor()
                                                        : clBlack;
      EXPECT_EQ(Hex(FromQRgb(screen.pixel(p.X, p.Y))), Hex(expected))
          << c.Name << " at " << p.X << "," << p.Y;
    }
  }
}

TEST(GlimmButton2Geometry, HalfBorderIsTheCeilingOfHalfTheWidth) {
  struct {
    int Width;
    int Half;
  } const cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {-1, 0}, {-3, -1}};
  TGlimmButton2 b;
  for (const auto& c : cases) {
    b.SetBorderWidth(c.Width);
    EXPECT_EQ(b.HalfBorder(), c.Half) << "width " << c.Width;
  }
}

TEST_F(GlimmButton2Test, CaptionIsCentredAndClippedWhenTooWide) {
  FButton->SetCaption(QStringLiteral("New Simulation"));
  const QFontMetrics metrics(FButton->font());
  // The left end of a centred caption: a text 100 pixels wide would start at (128 - 100) / 2 = 14.
  const int x = (128 - metrics.horizontalAdvance(FButton->Caption())) / 2;
  const int y = (48 - metrics.height()) / 2;
  const QImage shown = FButton->grab().toImage();
  int first = 128;
  int last = -1;
  for (int col = 0; col < 128; ++col) {
    // Rows 9 to 43 leave out the bar at the top and the outline at the bottom.
    for (int row = 9; row < 44; ++row) {
      // Red tells the white glyphs from everything else: the default outline has a red of 81 and
      // the face 0, both below 128. With the button down this would not work, because the
      // outline's red is then 255.
      if (qRed(shown.pixel(col, row)) > 128) {
        first = std::min(first, col);
        last = std::max(last, col);
      }
    }
  }
  EXPECT_GE(first, x);
  EXPECT_LE(last, x + metrics.horizontalAdvance(FButton->Caption()));
  // Compares the free columns on both sides of the ink: ink from 20 to 106 leaves 20 and 21. Two
  // pixels of slack allow for rounding and for the space that glyphs keep at their sides.
  EXPECT_LE(std::abs(first - (127 - last)), 2) << "ink from " << first << " to " << last;
  // The caption's cell is filled with the face colour around the glyphs.
  EXPECT_EQ(Hex(FromQRgb(shown.pixel(x, y))), Hex(FButton->BodyColor()));

  // Thirty W's are far wider than the face. Ink close to both side edges shows that the text is
  // cut there instead of being shrunk or left out.
  FButton->SetCaption(QString(30, QLatin1Char('W')));
  const QImage wide = FButton->grab().toImage();
  auto inkInColumn = [&](int col) {
    for (int row = 9; row < 44; ++row) {
      if (qRed(wide.pixel(col, row)) > 128) return true;
    }
    return false;
  };
  // Two neighbouring columns are tried, since one alone may fall into a gap between strokes.
  EXPECT_TRUE(inkInColumn(3) || inkInColumn(4));
  EXPECT_TRUE(inkInColumn(123) || inkInColumn(124));
}

// FOther keeps the focus throughout, so the hot face can only come from the pointer. A move alone
// has to set it, as no enter event is sent.
TEST_F(GlimmButton2Test, HoverMakesTheFaceHotUntilThePointerLeaves) {
  MoveOver();
  EXPECT_TRUE(FButton->Hot());
  EXPECT_EQ(Hex(Screen(KInterior)), Hex(Rgb(0, 34, 134)));
  Leave();
  EXPECT_FALSE(FButton->Hot());
  EXPECT_EQ(Hex(Screen(KInterior)), Hex(Rgb(0, 17, 67)));
}

// Focus and hover are separate reasons for a hot face: here FaceIsHot() is true while Hot() stays
// false.
TEST_F(GlimmButton2Test, FocusMakesTheFaceHotUntilItMovesOn) {
  FButton->setFocus();
  EXPECT_TRUE(FButton->FaceIsHot());
  EXPECT_FALSE(FButton->Hot());
  EXPECT_EQ(Hex(Screen(KInterior)), Hex(Rgb(0, 34, 134)));
  FOther->setFocus();
  EXPECT_FALSE(FButton->FaceIsHot());
  EXPECT_EQ(Hex(Screen(KInterior)), Hex(Rgb(0, 17, 67)));
}

TEST_F(GlimmButton2Test, PressTakesTheFocusOnlyWhenEnabled) {
  FOther->setFocus();
  FButton->SetEnabled(false);
  Press();
  Release();
  EXPECT_TRUE(FOther->hasFocus());
  FButton->SetEnabled(true);
  Press(Qt::RightButton);  // any mouse button
  Release(Qt::RightButton);
  EXPECT_TRUE(FButton->hasFocus());
}

// SetEnabled(false) is the button's own state, not Qt's setEnabled(false), which would take the
// widget out of the Tab order.
TEST_F(GlimmButton2Test, DisabledButtonIgnoresHoverButTabStillReachesIt) {
  FButton->SetEnabled(false);
  MoveOver();
  EXPECT_FALSE(FButton->Hot());
  FOther->setFocus();
  // The window has just two focusable children, so Tab from FOther wraps round to FButton.
  QTest::keyClick(&FForm, Qt::Key_Tab);
  EXPECT_TRUE(FButton->hasFocus());
  EXPECT_EQ(Hex(Screen(KInterior)), Hex(Grey(67)));
}

TEST_F(GlimmButton2Test, DisabledButtonKeepsPulsing) {
  FButton->SetEnabled(false);
  const TColor before = FButton->BodyColor();
  // Ten ticks of 0.05 move the phase 0.5 past the peak, enough to change the body colour. The
  // equal channels checked below show that it is still a grey.
  for (int i = 0; i < 10; ++i) FButton->GlowTick();
  const TColor after = FButton->BodyColor();
  EXPECT_NE(after, before);
  EXPECT_EQ(RedOf(after), GreenOf(after));
  EXPECT_EQ(GreenOf(after), BlueOf(after));
  EXPECT_EQ(Hex(Screen(KInterior)), Hex(after));
}

// Clicks: a named sequence of mouse and key actions, and how many clicks it raises.
enum class TAction {
  Press,
  Release,
  RightPress,
  RightRelease,
  DoublePress,
  ReleaseOutside,
  Space,
  Return
};

// Clicks is the total for the whole sequence, not for each release.
struct TClickCase {
  const char* Name;
  bool Enabled;
  std::vector<TAction> Actions;
  int Clicks;
};

// One button goes through all the cases, so a press must not outlive its own case. If
// ReleaseOutside left the button pressed, the release in ReleaseWithoutPress would raise a click.
// In DoubleClickCountsOnce the second press arrives as a double-click event and must not count as
// a press, so the release after it raises nothing.
TEST_F(GlimmButton2Test, ClicksFromActionSequences) {
  using A = TAction;
  const TClickCase cases[] = {
      {"PressRelease", true, {A::Press, A::Release}, 1},
      {"TwoSeparateClicks", true, {A::Press, A::Release, A::Press, A::Release}, 2},
      {"DoubleClickCountsOnce", true, {A::Press, A::Release, A::DoublePress, A::Release}, 1},
      {"ReleaseOutside", true, {A::Press, A::ReleaseOutside}, 0},
      {"RightButton", true, {A::RightPress, A::RightRelease}, 0},
      {"ReleaseWithoutPress", true, {A::Release}, 0},
      {"Disabled", false, {A::Press, A::Release}, 0},
      {"SpaceAndReturnDoNothing", true, {A::Space, A::Return}, 0},
  };
  for (const TClickCase& c : cases) {
    int clicks = 0;
    QObject* sender = nullptr;
    FButton->SetEnabled(c.Enabled);
    // Set anew in each case, because the handler refers to this round's clicks and sender.
    FButton->SetOnClick([&](QObject* s) {
      ++clicks;
      sender = s;
    });
    FButton->setFocus();
    for (TAction a : c.Actions) {
      switch (a) {
        case A::Press:
          Press();
          break;
        case A::Release:
          Release();
          break;
        case A::RightPress:
          Press(Qt::RightButton);
          break;
        case A::RightRelease:
          Release(Qt::RightButton);
          break;
        case A::DoublePress:
          SecondPressOfDoubleClick();
          break;
        case A::ReleaseOutside:
          ReleaseOutside();
          break;
        case A::Space:
          QTest::keyClick(FButton, Qt::Key_Space);
          break;
        case A::Return:
          QTest::keyClick(FButton, Qt::Key_Return);
          break;
      }
    }
    EXPECT_EQ(clicks, c.Clicks) << c.Name;
    // The sender stays null in the cases without a click, so it is compared only after one.
    if (clicks > 0) {
      EXPECT_EQ(sender, FButton) << c.Name;
    }
  }
}

// A toggle shows the double count at once: a second click would set Down back to false and the bar
// to blue.
TEST_F(GlimmButton2Test, DoubleClickTogglesAShowTraceHandlerOnce) {
  FButton->SetOnClick([this](QObject*) { FButton->SetDown(!FButton->Down()); });
  Press();
  Release();
  SecondPressOfDoubleClick();
  Release();
  EXPECT_TRUE(FButton->Down());
  EXPECT_EQ(Hex(Screen(KBar)), Hex(Rgb(255, 211, 81)));
}

// Each timeout is delivered by hand, so the counts are exact: two timeouts give two calls, while
// the press and the release add none.
TEST_F(GlimmButton2Test, RepeatTimerRunsOnlyWhileAPressLasts) {
  int depressed = 0;
  FButton->SetOnDepressed([&](QObject*) { ++depressed; });
  FButton->SetReclicking(true);
  QTimer* reclick = Timer(FButton, "reclickTimer");

  Press();
  EXPECT_TRUE(reclick->isActive());
  EXPECT_EQ(reclick->interval(), 100);
  EXPECT_EQ(depressed, 0) << "nothing at the press itself";
  Fire(reclick);
  EXPECT_EQ(depressed, 1) << "the first one interval after the press";
  Fire(reclick);
  EXPECT_EQ(depressed, 2);
  Release();
  EXPECT_FALSE(reclick->isActive());
  EXPECT_EQ(depressed, 2);
}

// Tries the two conditions one at a time: first an enabled button without reclicking, then a
// reclicking one that is disabled.
TEST_F(GlimmButton2Test, RepeatTimerStaysIdleWithoutReclickingOrWhenDisabled) {
  QTimer* reclick = Timer(FButton, "reclickTimer");
  Press();
  EXPECT_FALSE(reclick->isActive()) << "not reclicking";
  Release();
  FButton->SetReclicking(true);
  FButton->SetEnabled(false);
  Press();
  EXPECT_FALSE(reclick->isActive()) << "disabled";
  Release();
}

TEST_F(GlimmButton2Test, ReclickIntervalReachesTheTimerFromTheNextPress) {
  FButton->SetReclicking(true);
  FButton->SetReclickInterval(250);
  // The interval is read only after a press, since that is when the timer is promised to have it.
  Press();
  EXPECT_EQ(Timer(FButton, "reclickTimer")->interval(), 250);
  Release();
}

TEST_F(GlimmButton2Test, GlowTickAdvancesThePhaseAndRepaints) {
  const int paints = FButton->PaintCount();
  FButton->GlowTick();
  EXPECT_DOUBLE_EQ(FButton->Phase(), std::numbers::pi / 2 + 0.05);
  EXPECT_EQ(FButton->PaintCount(), paints + 1);
  QTimer* glow = Timer(FButton, "glowTimer");
  // The fixture stopped this timer and Fire() insists on a running one. No events are processed in
  // between, so it cannot expire by itself and add a tick.
  glow->start();
  Fire(glow);
  EXPECT_DOUBLE_EQ(FButton->Phase(), std::numbers::pi / 2 + 0.10) << "the timer drives GlowTick";
}

// The tick counts fit a wrap once the phase passes 50 pi = 157.080, which is 25 whole periods.
// From pi/2 in steps of 0.05, tick 3110 reaches 157.071 and tick 3111 would reach 157.121. From 0,
// tick 3141 reaches 157.05 and tick 3142 would reach 157.1. The sine is close to 0 on both sides
// of the wrap, so the colour does not jump.
TEST_F(GlimmButton2Test, GlowPhaseWrapsAfter3111TicksThenEvery3142WithoutAJump) {
  auto tick = [&](int n) {
    for (int i = 0; i < n; ++i) FButton->GlowTick();
  };
  // The largest change in one channel, so a jump in one colour cannot be hidden by the other two.
  auto channelStep = [](TColor a, TColor b) {
    return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                     std::abs(BlueOf(a) - BlueOf(b))});
  };

  // An ordinary tick halfway down the pulse changes the face by 2 levels; the wrap must not
  // change it by more.
  tick(16);
  const TColor midPulse = FButton->BodyColor();
  tick(1);
  const int ordinaryStep = channelStep(midPulse, FButton->BodyColor());
  // Makes sure that the limit used below comes from a real colour change, measured where the pulse
  // is moving.
  ASSERT_GE(ordinaryStep, 2);

  // The 17 ticks already made count too, which brings the total to 3110, the last tick before the
  // wrap.
  tick(3110 - 17);
  EXPECT_GT(FButton->Phase(), 0.0);
  EXPECT_LT(std::abs(std::sin(FButton->Phase())), 0.05);
  const TColor beforeWrap = FButton->BodyColor();
  tick(1);
  // Compared exactly, because the phase starts again at 0 itself; carrying the excess over would
  // leave about 0.04.
  EXPECT_EQ(FButton->Phase(), 0.0) << "first wrap on tick 3111";
  EXPECT_LE(channelStep(beforeWrap, FButton->BodyColor()), ordinaryStep);

  tick(3141);
  EXPECT_GT(FButton->Phase(), 0.0);
  EXPECT_LT(std::abs(std::sin(FButton->Phase())), 0.05);
  const TColor beforeSecondWrap = FButton->BodyColor();
  tick(1);
  EXPECT_EQ(FButton->Phase(), 0.0) << "then every 3142 ticks";
  EXPECT_LE(channelStep(beforeSecondWrap, FButton->BodyColor()), ordinaryStep);
}

// The second case sends the colour that the first one left behind, so their order matters.
// PaintCount() follows the button's own painting and FPaints the paint events, and both must
// agree. The count is read right after the event, so the repaint has to happen at once rather than
// wait for the event loop.
TEST_F(GlimmButton2Test, BorderColourEventRepaintsOnlyOnChange) {
  const TColor green = Rgb(0, 200, 0);
  struct {
    const char* Name;
    TColor Sent;
    int Paints;
  } const cases[] = {{"NewColour", green, 1}, {"SameColourAgain", green, 0}};
  for (const auto& c : cases) {
    const int painted = FButton->PaintCount();
    const int screenPaints = FPaints.Count;
    TBorderColorEvent e(c.Sent);
    QCoreApplication::sendEvent(FButton, &e);
    EXPECT_EQ(FButton->BorderColor(), c.Sent) << c.Name;
    EXPECT_EQ(FButton->PaintCount() - painted, c.Paints) << c.Name;
    EXPECT_EQ(FPaints.Count - screenPaints, c.Paints) << c.Name;
  }
  EXPECT_EQ(Hex(Image(KBar)), Hex(green));
}

// Each Same call passes the value the fixture's button already has, so a changed default must be
// changed here too. For the border colour, 0x00FF7C51 has red in its lowest byte: 0x51 = 81, 0x7C
// = 124 and 0xFF = 255. The changes pile up from case to case, but each case touches a different
// property. The two reclick settings show nothing on screen and so expect no paint.
TEST_F(GlimmButton2Test, SettersRepaintOnceOnChangeAndNeverWhenUnchanged) {
  struct {
    const char* Name;
    std::function<void()> Same;
    std::function<void()> Change;
    int Paints;
  } const cases[] = {
      {"Caption", [&] { FButton->SetCaption({}); }, [&] { FButton->SetCaption("Go"); }, 1},
      {"Enabled", [&] { FButton->SetEnabled(true); }, [&] { FButton->SetEnabled(false); }, 1},
      {"Down", [&] { FButton->SetDown(false); }, [&] { FButton->SetDown(true); }, 1},
      {"BorderColor", [&] { FButton->SetBorderColor(0x00FF7C51); },
       [&] { FButton->SetBorderColor(0x000000FF); }, 1},
      {"BorderWidth", [&] { FButton->SetBorderWidth(2); }, [&] { FButton->SetBorderWidth(3); }, 1},
      {"IndentSize", [&] { FButton->SetIndentSize(16); }, [&] { FButton->SetIndentSize(0); }, 1},
      {"BarSize", [&] { FButton->SetBarSize(8); }, [&] { FButton->SetBarSize(4); }, 1},
      {"ReclickInterval", [&] { FButton->SetReclickInterval(100); },
       [&] { FButton->SetReclickInterval(50); }, 0},
      {"Reclicking", [&] { FButton->SetReclicking(false); }, [&] { FButton->SetReclicking(true); },
       0},
  };
  for (const auto& c : cases) {
    const int before = FPaints.Count;
    c.Same();
    EXPECT_EQ(FPaints.Count, before) << c.Name << " unchanged";
    c.Change();
    EXPECT_EQ(FPaints.Count - before, c.Paints) << c.Name << " changed";
  }
}

// Two changes inside the update end in a single paint. The off-screen image follows each change at
// once and only the screen waits; it is read with Image() because grab() would add a paint to the
// count.
TEST_F(GlimmButton2Test, BeginUpdateHoldsBackTheScreenUntilEndUpdate) {
  const int before = FPaints.Count;
  FButton->BeginUpdate();
  FButton->SetDown(true);
  FButton->SetIndentSize(0);
  EXPECT_EQ(FPaints.Count, before);
  EXPECT_EQ(Hex(Image(KBar)), Hex(Rgb(255, 211, 81))) << "the image is current";
  FButton->EndUpdate();
  EXPECT_EQ(FPaints.Count, before + 1);
}

}  // namespace
