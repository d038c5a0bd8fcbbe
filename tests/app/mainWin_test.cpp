/*
 * Drives the main window against fake services and checks both its state and the pixels it paints.
 * The fixture gives each window test a fresh window, and the tests click its buttons and advance
 * the replay by calling the timer's handler themselves, so a replay position follows from ticks
 * times speed. Inner state is read through Seam; pictures are checked by mapping world points to
 * pixels and looking for white there. Several tests also compare the picture with one redrawn from
 * scratch. The speed dialog is tested apart, on the desktop services and without a main window.
 */
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <optional>
#include <string>

#include "app/window/WindowServices.h"
#include "common/TableGeometry.h"
#include "controls/GlimmButton2.h"
#include "render/SceneView.h"
#include "sim/PathIntegrator.h"
#include "tests/app/FakeServices.h"

namespace {

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto services = std::make_unique<TFakeServices>();
    // The raw pointer has to be taken before the move below, which leaves the local unique_ptr
    // null. It stays usable as long as the window lives.
    fake = services.get();
    frm = std::make_unique<TmainFrm>(std::move(services));
    // Read before the interval is overwritten below; afterwards the designed value could no longer
    // be checked.
    designedTimer = {frm->GLTimer->interval(), frm->GLTimer->timerType()};
    // The tests tick by hand; the real timer keeps its running state but never fires.
    frm->GLTimer->setInterval(24 * 3600 * 1000);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }

  // --- Verbs ---------------------------------------------------------------------------------
  void Click(TGlimmButton2* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Calls the handler directly, so it runs even while the timer is stopped, and a test knows
  // exactly how many ticks have happened.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) frm->GLTimerTimer(frm->GLTimer);
  }
  void NewSimulation() { Click(frm->btnRun); }

  // "Set Speed..." answered with OK and the text, or Cancel without one.
  void SetSpeed(std::optional<QString> answer) {
    // The answer must be in place before the click, because the click handler asks for it while it
    // runs.
    fake->SpeedAnswer = answer;
    Click(frm->btnSetSpeed);
  }

  // Resizes the window and lets the window system confirm the new size.
  void ResizeTo(int w, int h) {
    frm->resize(w, h);
    // A resize is only a request until the window system answers, so this runs the event loop
    // until the window, its frame and the scene's layout all agree. QRect::bottom() is the last
    // row inside, hence the extra 1: for a height of 400 the scene ends at row 331, just above the
    // 68-pixel panel.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return frm->size() == QSize(w, h) && frm->frameGeometry().size() == QSize(w, h) &&
             frm->SceneBox->geometry().bottom() == h - 68 - 1;
    }));
  }

  // What the window shows above its panel, in client coordinates.
  QImage Picture() { return Seam(*frm).ScenePicture(); }

  // The pixel a world point maps to on the current picture.
  QPoint ToPixel(double x, double y) const {
    // Window points count Y up from the bottom, picture rows count down from the top, so the row
    // is mirrored. With a height of 564, a Y of 292.3 gives row 564 - 1 - 292 = 271.
    const int h = frm->frameGeometry().height();
    const TVector2 at = TableGeometry::WindowPointOf(
        TableGeometry::ViewportOf(frm->frameGeometry().width(), h), {x, y});
    return {static_cast<int>(std::floor(at.X)), h - 1 - static_cast<int>(std::floor(at.Y))};
  }

  // Searches a square of 2 * radius + 1 pixels a side, by default 3 by 3, so that a line or point
  // rasterised one pixel off still counts. Pixels outside the image are skipped, which lets a
  // point on the border be asked for.
  static bool WhiteNear(const QImage& img, QPoint p, int radius = 1) {
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        const QPoint q = p + QPoint(dx, dy);
        if (img.rect().contains(q) && img.pixelColor(q) == Qt::white) return true;
      }
    }
    return false;
  }

  // White pixels strictly inside the table, away from its outline.
  int WhiteInside(const QImage& img) const {
    // Both corners move two pixels inward, so the white outline itself is not counted. World y
    // points up, which is why the top left corner takes the positive y.
    const QPoint topLeft = ToPixel(-7.995, 7.995) + QPoint(2, 2);
    const QPoint bottomRight = ToPixel(7.995, -7.995) - QPoint(2, 2);
    int n = 0;
    for (int y = topLeft.y(); y <= bottomRight.y(); ++y) {
      for (int x = topLeft.x(); x <= bottomRight.x(); ++x) n += img.pixelColor(x, y) == Qt::white;
    }
    return n;
  }

  // The same state drawn from scratch, one vertex call per point.
  QImage FullRedraw() {
    // Kept mode is set again before returning, so later pictures in the same test go through the
    // kept drawing once more. Comparing the two modes shows whether what was kept still matches
    // the state.
    frm->Scene->SetDrawMode(TSceneView::TDrawMode::Immediate);
    QImage img = Picture();
    frm->Scene->SetDrawMode(TSceneView::TDrawMode::Kept);
    return img;
  }

  TFakeServices* fake = nullptr;  // owned by frm
  std::unique_ptr<TmainFrm> frm;
  // Interval and type as the window set them up, saved by SetUp before it slows the timer down.
  std::pair<int, Qt::TimerType> designedTimer;
};

TEST_F(MainWindow, OpensOnTheEmptyTableWithoutAMessage) {
  EXPECT_EQ(frm->windowTitle(), "Caromel");
  EXPECT_EQ(frm->size(), QSize(784, 564));
  EXPECT_EQ(frm->btnRun->Caption(), "New Simulation");
  EXPECT_EQ(frm->btnShowTrace->Caption(), "Show Trace");
  EXPECT_EQ(frm->btnSetSpeed->Caption(), "Set Speed...");
  EXPECT_TRUE(frm->btnShowTrace->Down());
  EXPECT_EQ(frm->btnRun->IndentSize(), 16);
  EXPECT_EQ(frm->btnShowTrace->IndentSize(), 0);
  EXPECT_EQ(frm->btnSetSpeed->IndentSize(), 0);
  EXPECT_EQ(frm->btnRun->geometry(), QRect(18, 12, 128, 48));
  EXPECT_EQ(frm->btnShowTrace->geometry(), QRect(152, 12, 128, 48));
  EXPECT_EQ(frm->btnSetSpeed->geometry(), QRect(286, 12, 128, 48));
  EXPECT_EQ(frm->CmdPanel->geometry(), QRect(0, 564 - 68, 784, 68));
  EXPECT_EQ(frm->lblSimComplete->text(), "Simulation complete.");
  EXPECT_FALSE(frm->lblSimComplete->isVisible());
  EXPECT_FALSE(frm->GLTimer->isActive());
  // Compares the saved values, since the live timer already has the day-long interval from SetUp.
  EXPECT_EQ(designedTimer, std::pair(30, Qt::PreciseTimer));
  EXPECT_EQ(Seam(*frm).Cursor().Speed(), 100u);

  const QImage img = Picture();
  // The middles of the four walls and two opposite corners, which together touch all four sides of
  // the outline.
  for (const auto& [x, y] :
       {std::pair{-8.0, 0.0}, {8.0, 0.0}, {0.0, 8.0}, {0.0, -8.0}, {-8.0, -8.0}, {8.0, 8.0}}) {
    EXPECT_TRUE(WhiteNear(img, ToPixel(x, y))) << x << ", " << y;
  }
  EXPECT_EQ(WhiteInside(img), 0);
}

TEST_F(MainWindow, TabVisitsShowTraceThenSetSpeedThenNewSimulation) {
  // Two links of the focus chain are enough to fix the order of the three buttons.
  frm->btnShowTrace->setFocus();
  EXPECT_EQ(frm->btnShowTrace->nextInFocusChain(), frm->btnSetSpeed);
  EXPECT_EQ(frm->btnSetSpeed->nextInFocusChain(), frm->btnRun);
}

TEST_F(MainWindow, NewSimulationRevealsPointsAndRestartsDuringAReplay) {
  NewSimulation();
  // Has to hold before going on, as the path is indexed at 500 further down.
  ASSERT_EQ(Seam(*frm).Path().size(), static_cast<std::size_t>(PathLength));
  EXPECT_TRUE(frm->GLTimer->isActive());
  EXPECT_FALSE(frm->lblSimComplete->isVisible());

  Tick(5);
  // Five ticks at the opening speed of 100 steps.
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 500);
  const QImage img = Picture();
  EXPECT_TRUE(WhiteNear(img, ToPixel(Seam(*frm).Path()[500].X, Seam(*frm).Path()[500].Y)));
  EXPECT_TRUE(WhiteNear(img, ToPixel(Seam(*frm).Path()[0].X, Seam(*frm).Path()[0].Y)));
  // A lone point of size 2 covers at most 4 pixels, so more than that means a trace is drawn and
  // not just the ball.
  EXPECT_GT(WhiteInside(img), 4);

  // A copy, because the next run replaces the path it is read from.
  const TVector2 firstStart = Seam(*frm).Path()[0];
  NewSimulation();
  EXPECT_NE(Seam(*frm).Path()[0], firstStart);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 0);
  EXPECT_TRUE(frm->GLTimer->isActive());
  Tick();
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 100) << "the speed carries over";
}

// Each tick of a replay reaches the screen: the scene is painted again after it. On Wayland a
// paint waits for the compositor's word that the last frame was shown, which never comes while
// a native window of the widgets covers the scene (run this test there too: with weston's X11
// backend on the test's X display and QT_QPA_PLATFORM=wayland).
TEST_F(MainWindow, EachTickOfAReplayIsPaintedAgain) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  NewSimulation();
  const TSceneView& scene = *frm->Scene;
  for (int tick = 0; tick < 5; ++tick) {
    // Taken before the tick, so that a paint arriving at once is counted as well.
    const std::int64_t before = scene.PaintCount();
    Tick();
    // Waiting runs the event loop, which is what lets the paint happen. The day-long interval
    // keeps the real timer from adding ticks meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scene.PaintCount() > before; })) << "tick " << tick;
  }
}

// The desktop's own speed dialog, answered as a user would.
TEST(SpeedDialog, AsksWithTheCurrentSpeedSelected) {
  for (const bool ok : {true, false}) {
    QString seenTitle, seenLabel, seenSelected;
    int seenMaxLength = 0;
    // Must be queued before QuerySpeed, which blocks until the dialog closes. The zero timer then
    // fires inside the dialog's own event loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* edit = dialog->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      seenTitle = dialog->windowTitle();
      seenLabel = dialog->labelText();
      // The whole old text being selected means that typing replaces it.
      seenSelected = edit->selectedText();
      seenMaxLength = edit->maxLength();
      // Comes after the reads above, since setting the text would change the selection they look
      // at.
      dialog->setTextValue("4321");
      ok ? dialog->accept() : dialog->reject();
    });
    // Both input and output: it goes in as the text to show and comes back changed only on OK.
    QString text = "100";
    TDesktopServices services;
    EXPECT_EQ(services.QuerySpeed(nullptr, text), ok);
    EXPECT_EQ(text, ok ? "4321" : "100") << "Cancel leaves the text alone";
    EXPECT_EQ(seenTitle, "Ball Speed");
    EXPECT_EQ(seenLabel, "Please enter ball speed as an integer between 0 and 1000000:");
    EXPECT_EQ(seenSelected, "100");
    EXPECT_EQ(seenMaxLength, 255);
  }
}

// One answer to the speed dialog, with the speed and the number of beeps expected after it.
struct SpeedEntry {
  const char* name;
  std::optional<QString> answer;  // nullopt: Cancel
  std::uint32_t speed;
  int beeps;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SpeedEntries : public MainWindow, public ::testing::WithParamInterface<SpeedEntry> {};

TEST_P(SpeedEntries, SetTheSpeedOrBeepAndKeepIt) {
  const SpeedEntry& c = GetParam();
  // Sets a speed other than the opening 100 first, so that keeping the old speed can be told from
  // falling back to the default. The beep count covers this call too, so it must be silent.
  SetSpeed(QStringLiteral("250"));
  SetSpeed(c.answer);
  EXPECT_EQ(Seam(*frm).Cursor().Speed(), c.speed);
  EXPECT_EQ(fake->Beeps, c.beeps);
}

// Numbers outside the range are pulled to its ends without a beep, -5 to 0 and 5000000 to 1000000,
// while text that is no number beeps and leaves 250. Cancel also leaves 250, but silently. The
// names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Table, SpeedEntries,
    ::testing::Values(SpeedEntry{"plain", QStringLiteral("1234"), 1234, 0},
                      SpeedEntry{"negativeStopsTheBall", QStringLiteral("-5"), 0, 0},
                      SpeedEntry{"aboveMaximumIsClamped", QStringLiteral("5000000"), 1000000, 0},
                      SpeedEntry{"hexadecimal", QStringLiteral("$FF"), 255, 0},
                      SpeedEntry{"lettersBeep", QStringLiteral("abc"), 250, 1},
                      SpeedEntry{"emptyBeeps", QStringLiteral(""), 250, 1},
                      SpeedEntry{"trailingBlankBeeps", QStringLiteral("12 "), 250, 1},
                      SpeedEntry{"cancelKeeps", std::nullopt, 250, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MainWindow, FullSpeedCompletesOnTheNextTickWithTheWholeTrace) {
  NewSimulation();
  // Set after the run has started, so it also shows that a new speed applies to the replay under
  // way.
  SetSpeed(QStringLiteral("1000000"));
  Tick();
  // One step of 1000000 from position 0 is held at the last index of the path, and reaching that
  // index is what ends the replay.
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), PathLength - 1);
  EXPECT_TRUE(frm->lblSimComplete->isVisible());
  EXPECT_FALSE(frm->GLTimer->isActive());
  const QImage img = Picture();
  for (std::size_t i : {std::size_t{0}, std::size_t{250'000}, std::size_t{999'999}}) {
    EXPECT_TRUE(WhiteNear(img, ToPixel(Seam(*frm).Path()[i].X, Seam(*frm).Path()[i].Y))) << i;
  }
  EXPECT_EQ(img, FullRedraw());
}

TEST_F(MainWindow, SpeedZeroHoldsTheBall) {
  NewSimulation();
  SetSpeed(QStringLiteral("-5"));
  Tick(10);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 0);
  // Standing still is not the same as being done: the timer goes on running, so a later speed can
  // move the ball again.
  EXPECT_TRUE(frm->GLTimer->isActive());
  EXPECT_FALSE(frm->lblSimComplete->isVisible());
}

TEST_F(MainWindow, ShowTraceSwitchesBetweenTraceAndPoint) {
  NewSimulation();
  Tick(20);
  const int traced = WhiteInside(Picture());
  Click(frm->btnShowTrace);
  EXPECT_FALSE(frm->btnShowTrace->Down());
  // The cursor advances with the trace hidden too: 20 ticks reached 2000, and this one makes it
  // 2100, the point looked for below.
  Tick();
  QImage img = Picture();
  EXPECT_LE(WhiteInside(img), 4) << "a single point of size 2";
  EXPECT_GT(traced, WhiteInside(img));
  EXPECT_TRUE(WhiteNear(img, ToPixel(Seam(*frm).Path()[2100].X, Seam(*frm).Path()[2100].Y)));

  Click(frm->btnShowTrace);
  EXPECT_TRUE(frm->btnShowTrace->Down());
  Tick();
  // At position 2200 the trace must cover more than it did at 2000, so hiding it for a while lost
  // nothing of it.
  EXPECT_GT(WhiteInside(Picture()), traced);
}

TEST_F(MainWindow, DoubleClickOnShowTraceTogglesOnce) {
  // As the window system delivers it: a click, then the second press as a double-click.
  QTest::mouseClick(frm->btnShowTrace, Qt::LeftButton);
  QTest::mouseDClick(frm->btnShowTrace, Qt::LeftButton);
  QTest::mouseRelease(frm->btnShowTrace, Qt::LeftButton);
  // The button starts down, so one toggle leaves it up; a second toggle from the double-click
  // would have put it down again.
  EXPECT_FALSE(frm->btnShowTrace->Down());
}

TEST_F(MainWindow, TraceToggleAfterCompletionShowsAtOnce) {
  NewSimulation();
  SetSpeed(QStringLiteral("1000000"));
  Tick();
  // With the timer stopped no tick will refresh the scene, so the click alone has to bring the new
  // picture.
  ASSERT_FALSE(frm->GLTimer->isActive());
  Click(frm->btnShowTrace);
  const QImage point = Picture();
  EXPECT_LE(WhiteInside(point), 4);
  EXPECT_TRUE(WhiteNear(point, ToPixel(Seam(*frm).Path().back().X, Seam(*frm).Path().back().Y)));
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), PathLength - 1);
  EXPECT_EQ(point, FullRedraw());
}

TEST_F(MainWindow, ResizeKeepsThePictureRightDuringAndAfterAReplay) {
  NewSimulation();
  SetSpeed(QStringLiteral("20000"));
  Tick(3);
  ResizeTo(600, 400);
  // Three ticks of 20000. ResizeTo runs the event loop, so a tick caused by resizing would show up
  // here.
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 60000) << "a resize during a replay does not advance it";
  Tick();
  QImage img = Picture();
  // The picture is measured in device pixels, so the logical size of 600 by 332 is multiplied by
  // the pixel ratio.
  EXPECT_EQ(img.size(), QSize(600, 400 - 68) * frm->devicePixelRatio());
  EXPECT_TRUE(WhiteNear(img, ToPixel(8.0, 0.0)));
  EXPECT_EQ(img, FullRedraw());
  EXPECT_EQ(frm->CmdPanel->geometry(), QRect(0, 400 - 68, 600, 68));

  // More than enough to finish: the cursor stands at 80000, and 100 ticks could cover 2000000
  // steps.
  Tick(100);
  ASSERT_TRUE(frm->lblSimComplete->isVisible());
  ResizeTo(900, 700);
  img = Picture();
  EXPECT_TRUE(WhiteNear(img, ToPixel(-8.0, 0.0)));
  EXPECT_TRUE(WhiteNear(img, ToPixel(Seam(*frm).Path().back().X, Seam(*frm).Path().back().Y)));
  EXPECT_EQ(img, FullRedraw());
  EXPECT_TRUE(frm->lblSimComplete->isVisible());
  // QRect::right() is the last column inside, so a margin of 13 puts it at 886.
  EXPECT_EQ(frm->lblSimComplete->geometry().right(), 900 - 13 - 1) << "anchored right";
}

// However narrow the window, "Simulation complete." never covers a button: it gets smaller, then
// breaks into two lines, and only where even that cannot fit does it give way. At the designed
// width it keeps its designed size.
// Between two renewals the plot keeps off the ball by moving as it stands: the same pixels at
// its new place, never a plot a few ticks ahead of the readout beside it.
TEST_F(MainWindow, PlotMovesAsItStandsBetweenRenewals) {
  frm->actCoveragePlot->trigger();
  SetSpeed(QStringLiteral("500"));
  // A fixed start in place of a random one, so that the ball meets the plot in the same way on
  // each run.
  Seam(*frm).NewRunFrom({{-6, -6}, {0.004, 0.0037}});
  // The other curve is awaited before the first tick, for up to a minute, so that its arrival
  // cannot redraw the plot in the middle of the loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Seam(*frm).OtherCurveReady(); }, 60'000));
  const TSceneView& scene = *frm->Scene;
  int moves = 0;
  for (int tick = 1; tick < 8; ++tick) {  // the plot is renewed on the eighth
    SCOPED_TRACE(tick);
    // The cache key changes when an image is altered or replaced, so an equal key after the tick
    // means the very same drawing, not merely a similar one.
    const qint64 drawn = scene.Overlay().cacheKey();
    const QPoint at = scene.OverlayAt();
    Tick();
    if (scene.OverlayAt() == at) continue;
    ++moves;
    EXPECT_EQ(scene.Overlay().cacheKey(), drawn);
  }
  // Without at least one move the loop would have checked nothing.
  EXPECT_GT(moves, 0) << "the ball passes where the plot stood";
}

TEST_F(MainWindow, CompleteLabelNeverCoversAButton) {
  NewSimulation();
  SetSpeed(QStringLiteral("1000000"));
  Tick(3);
  ASSERT_TRUE(frm->lblSimComplete->isVisible());
  for (const int width : {450, 500, 560, 640, 784, 1200}) {
    SCOPED_TRACE(width);
    ResizeTo(width, 400);
    const QLabel& label = *frm->lblSimComplete;
    // At 450 the label may hide; from 500 on it has to be seen. The checks of its place apply only
    // where it is visible.
    if (width >= 500) {
      EXPECT_TRUE(label.isVisible());
    }
    if (!label.isVisible()) continue;
    EXPECT_TRUE(frm->CmdPanel->rect().contains(label.geometry()));
    for (const QWidget* button : {static_cast<QWidget*>(frm->btnRun),
                                  static_cast<QWidget*>(frm->btnShowTrace),
                                  static_cast<QWidget*>(frm->btnSetSpeed)}) {
      EXPECT_FALSE(label.geometry().intersects(button->geometry()));
    }
    if (width >= 784) {
      EXPECT_EQ(label.font().pixelSize(), 27);
      EXPECT_EQ(label.text(), QStringLiteral("Simulation complete."));
    }
  }
}

// Covers a failed reservation twice: with no run yet, where the window must stay empty and idle,
// and during a replay, which must go on untouched.
TEST_F(MainWindow, OutOfMemoryKeepsTheRunningReplay) {
  fake->FailReserve = true;
  NewSimulation();
  ASSERT_EQ(fake->Errors.size(), 1);
  EXPECT_TRUE(Seam(*frm).Path().empty());
  EXPECT_FALSE(frm->GLTimer->isActive());
  EXPECT_FALSE(frm->lblSimComplete->isVisible());

  fake->FailReserve = false;
  NewSimulation();
  Tick(7);
  // Start point and picture are taken before the failing attempt, so that afterwards both can be
  // shown to be unchanged.
  const TVector2 start = Seam(*frm).Path()[0];
  const QImage before = Picture();
  fake->FailReserve = true;
  NewSimulation();
  EXPECT_EQ(fake->Errors.size(), 2);
  EXPECT_EQ(Seam(*frm).Path()[0], start);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 700);
  EXPECT_TRUE(frm->GLTimer->isActive());
  EXPECT_EQ(Picture(), before);
  Tick();
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 800) << "the replay carries on";
}

TEST_F(MainWindow, SurvivesClickStormsResizeStormsAndExtremeSpeeds) {
  for (int i = 0; i < 50; ++i) {
    NewSimulation();
    // Restarts after 0, 1 or 2 ticks in turn, so a run is also replaced before it has moved at
    // all.
    Tick(i % 3);
  }
  for (int i = 0; i < 40; ++i) {
    // Sizes jump about between 300 and 1199 by 100 and 799. Events are processed only on every
    // eighth turn, so most ticks meet resizes that are still pending.
    frm->resize(300 + (i * 37) % 900, 100 + (i * 53) % 700);
    if (i % 8 == 0) QApplication::processEvents();
    Tick();
  }
  // The order matters for the checks below: the last speed finishes a run in one tick, so the loop
  // ends with a completed replay.
  for (const char* speed : {"0", "1", "999999", "1000000"}) {
    SetSpeed(QString::fromLatin1(speed));
    Tick(2);
    NewSimulation();
    Tick(2);
  }
  EXPECT_TRUE(frm->isVisible());
  EXPECT_TRUE(frm->lblSimComplete->isVisible());
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), PathLength - 1);
  EXPECT_EQ(Picture(), FullRedraw());
}

}  // namespace
