// The window's additions beyond its buttons: shortcuts, pause, the live readout, repeatable
// runs and writing the picture and the path to files.

#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "app/startup/CommandLine.h"
#include "app/outputs/CornerPanel.h"
#include "app/outputs/CoveragePlot.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "app/startup/WindowSize.h"
#include "common/MarkColours.h"
#include "common/TessaryCommon.h"
#include "controls/GlimmButton2.h"
#include "render/SceneView.h"
#include "sim/ExactPath.h"
#include "sim/PathCsv.h"
#include "sim/PathIntegrator.h"
#include "tests/app/ActiveWindowTest.h"
#include "tests/app/FakeServices.h"

namespace {

// Each test works a real window as a user would: key presses start runs, change settings and call
// for files, Tick moves the replay on by hand, and the results are read back through Seam, the
// widgets and rendered pictures. At the starting speed of 100 a tick reveals 100 points, so
// positions can be worked out exactly, as in three ticks leading to 300. Dialog answers are set on
// the fake services before the key that needs them, and error messages are collected there. Files
// go to a temporary folder owned by the fixture. Tests that depend on the course of a run set the
// random state before starting it.
class WindowExtras : public ActiveWindowTest {
 protected:
  // The folder is checked first because a fatal failure here returns at once, and GoogleTest then
  // skips the test body.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ActiveWindowTest::SetUp();
  }
  // Lists folders as well as files, so a leftover of either kind shows up. Leaving out the dot
  // entries makes an untouched folder give an empty list.
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  }
  // The path is written in the background: waits for the worker to end and the window to hear
  // of it.
  bool PathWritten() {
    // qWaitFor keeps the event loop running, so the worker's notice can reach the window; a plain
    // sleep would hold it back. With no export under way it returns true at once, which lets
    // callers use it after any command. It gives false after two minutes.
    return QTest::qWaitFor([this] { return !Seam(*frm).ExportingPath(); }, 120'000);
  }

  QTemporaryDir dir;
};

// Stricter than comparing numbers: memcmp tells 0.0 from -0.0 and sees a change in the last bit.
// The sizes are compared first, so memcmp never reads past the shorter path.
bool SameBits(std::span<const TVector2> a, std::span<const TVector2> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TVector2)) == 0;
}

TEST_F(WindowExtras, ShortcutsDriveTheButtonsHandlers) {
  Key(Qt::Key_N, Qt::ControlModifier);
  // The whole path exists as soon as the run starts; the timer only reveals it.
  ASSERT_EQ(Seam(*frm).Path().size(), static_cast<std::size_t>(PathLength));
  EXPECT_TRUE(frm->GLTimer->isActive());

  // The trace button starts down, so the first press releases it and the second puts it back.
  Key(Qt::Key_T, Qt::ControlModifier);
  EXPECT_FALSE(frm->btnShowTrace->Down());
  Key(Qt::Key_T, Qt::ControlModifier);
  EXPECT_TRUE(frm->btnShowTrace->Down());

  // The fake hands this text back in place of a typed answer, so it must be set before the
  // shortcut asks for it.
  fake->SpeedAnswer = "321";
  Key(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(Seam(*frm).Cursor().Speed(), 321u);

  EXPECT_TRUE(frm->btnRun->toolTip().contains("Ctrl+N"));
  EXPECT_TRUE(frm->btnShowTrace->toolTip().contains("Ctrl+T"));
  EXPECT_TRUE(frm->btnSetSpeed->toolTip().contains("Ctrl+D"));
}

TEST_F(WindowExtras, PlusAndMinusDoubleAndHalveWithinRange) {
  // The rows build on each other, starting from speed 100. Halving drops the remainder, as in 25
  // to 12 and 3 to 1 to 0, and stays at 0. Doubling 0 would never leave it, so plus goes from 0 to
  // 1. The equals key acts as plus.
  struct Step {
    int key;
    std::uint32_t speed;
  } const steps[] = {{Qt::Key_Plus, 200}, {Qt::Key_Minus, 100}, {Qt::Key_Minus, 50},
                     {Qt::Key_Minus, 25}, {Qt::Key_Minus, 12},  {Qt::Key_Minus, 6},
                     {Qt::Key_Minus, 3},  {Qt::Key_Minus, 1},   {Qt::Key_Minus, 0},
                     {Qt::Key_Minus, 0},  {Qt::Key_Plus, 1},    {Qt::Key_Equal, 2}};
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(Seam(*frm).Cursor().Speed(), s.speed);
  }
  // From 2, the 19th doubling would give 1,048,576, so the speed is held at 1,000,000 and the
  // remaining presses leave it there.
  for (int i = 0; i < 25; ++i) Key(Qt::Key_Plus);
  EXPECT_EQ(Seam(*frm).Cursor().Speed(), 1'000'000u);
  // Half of exactly 1,000,000 shows that the limited value itself is stored, not a larger one cut
  // down for display.
  Key(Qt::Key_Minus);
  EXPECT_EQ(Seam(*frm).Cursor().Speed(), 500'000u);
}

TEST_F(WindowExtras, PauseHoldsTheCursorAndResumeContinues) {
  Key(Qt::Key_P);
  EXPECT_FALSE(Seam(*frm).Paused()) << "nothing to pause before a run";

  Key(Qt::Key_N, Qt::ControlModifier);
  Tick(3);
  Key(Qt::Key_P);
  EXPECT_TRUE(Seam(*frm).Paused());
  EXPECT_FALSE(frm->GLTimer->isActive());
  EXPECT_TRUE(Seam(*frm).ReadoutText().contains("paused"));

  // Both the resize and the trace toggle make the scene draw again while the timer is stopped.
  // Drawing must not advance the cursor, so it stays at the 300 reached by three ticks.
  frm->resize(700, 500);
  QApplication::processEvents();
  Key(Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 300) << "neither a resize nor a trace toggle moves it on";
  EXPECT_FALSE(frm->lblSimComplete->isVisible());

  Key(Qt::Key_P);
  EXPECT_FALSE(Seam(*frm).Paused());
  EXPECT_TRUE(frm->GLTimer->isActive());
  // One tick after resuming adds a single step of 100 to 300; the time spent paused is not made
  // up.
  Tick();
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 400);
  EXPECT_FALSE(Seam(*frm).ReadoutText().contains("paused"));

  // Pauses once more so that the new run begins from a paused window and has a pause to clear.
  Key(Qt::Key_P);
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_FALSE(Seam(*frm).Paused()) << "a new run starts unpaused";
  EXPECT_TRUE(frm->GLTimer->isActive());
}

TEST_F(WindowExtras, ReadoutSaysWhereTheReplayIsAndStaysOutOfThePicture) {
  EXPECT_EQ(Seam(*frm).ReadoutText(), "speed 100");
  Key(Qt::Key_N, Qt::ControlModifier);
  // The seed is padded to eight lower-case hex digits, so 0x2026 would read 0x00002026.
  const QString seed = QStringLiteral("0x%1").arg(Seam(*frm).RunSeed(), 8, 16, QLatin1Char('0'));
  EXPECT_TRUE(Seam(*frm).ReadoutShown().startsWith(
      QStringLiteral("step 1 of 1000000 (< 0.1%)   speed 100   seed %1   slope ").arg(seed)))
      << Seam(*frm).ReadoutShown().toStdString();
  // At the default width the readout with its step length takes two lines of the strip.
  EXPECT_EQ(frm->lblReadout->text().split(u'\n').join(QStringLiteral("   ")),
            Seam(*frm).ReadoutShown());
  // Five ticks reach position 500, shown as step 501 because steps count from 1. That is 0.0501%
  // of the path, which rounds to 0.1%.
  Tick(5);
  EXPECT_TRUE(Seam(*frm).ReadoutText().startsWith(
      QStringLiteral("step 501 of 1000000 (0.1%)   speed 100   seed %1   slope ").arg(seed)));
  // ReadoutText is the current state, while ReadoutShown is what the window last displayed. The
  // second may lag during a replay, so here it still has the first step.
  EXPECT_TRUE(Seam(*frm).ReadoutShown().startsWith("step 1 of")) << "a few updates a second";
  Tick(3);
  EXPECT_TRUE(Seam(*frm).ReadoutShown().startsWith("step 801 of"));
  // A command refreshes the display without waiting for the next periodic update, so both texts
  // agree again.
  Key(Qt::Key_Plus);
  EXPECT_EQ(Seam(*frm).ReadoutShown(), Seam(*frm).ReadoutText()) << "commands show at once";
  EXPECT_TRUE(Seam(*frm).ReadoutShown().contains("speed 200"));

  // Grey text in the strip above the table; the table itself holds only the trace, and the
  // kept picture is the one a full redraw gives.
  frm->Scene->SetDrawMode(TSceneView::TDrawMode::Immediate);
  const QImage full = Seam(*frm).ScenePicture();
  // Back to the kept picture before the second shot; otherwise the comparison would set a full
  // redraw against another full redraw.
  frm->Scene->SetDrawMode(TSceneView::TDrawMode::Kept);
  const QImage picture = Seam(*frm).ScenePicture();
  EXPECT_EQ(picture, full);
  int grey = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // The mask drops the alpha byte, so black is 0 and white 0xFFFFFF whatever the opacity. What
      // remains is counted as grey, and it must lie no lower than the readout.
      const QRgb rgb = picture.pixel(x, y) & 0xFFFFFFu;
      if (rgb == 0u || rgb == 0xFFFFFFu) continue;
      ++grey;
      ASSERT_LE(y, frm->lblReadout->geometry().bottom()) << x << "," << y;
    }
  }
  // Without this the loop would also pass on a picture with no readout at all.
  EXPECT_GT(grey, 100);

  // At the smallest size the readout still shows, beginning with the step.
  frm->resize(frm->minimumSize());
  QApplication::processEvents();
  EXPECT_TRUE(frm->lblReadout->isVisible());
  EXPECT_LE(frm->lblReadout->geometry().right(), frm->width() - 8);
  EXPECT_TRUE(frm->lblReadout->text().startsWith("step 801 of"));
}

// However narrow the window, the readout shows every field whole: a line too narrow for all of
// them goes on in a second one, and the strip holds every line.
TEST_F(WindowExtras, ReadoutIsWholeAtTheSmallestWidth) {
  // The run takes this state as its seed, so the expected readout can be written out in full
  // below.
  SetUniformRandomState(0xdddddddd);
  frm->SetSpeed(MaxSpeed);
  frm->resize(frm->minimumSize());
  QApplication::processEvents();
  // Makes sure the window really took the smallest size; at a larger one the checks on wrapping
  // would prove nothing.
  ASSERT_EQ(Seam(*frm).OuterSize().width(), WindowSize::MinimumOuter.width());
  Key(Qt::Key_N, Qt::ControlModifier);
  // Pausing before any tick keeps the replay at step 1 and adds the last field, making the text
  // longer still.
  Key(Qt::Key_P);
  const QString full = Seam(*frm).ReadoutShown();
  ASSERT_TRUE(full.startsWith("step 1 of 1000000")) << full.toStdString();
  ASSERT_TRUE(full.contains("speed 1000000   seed 0xdddddddd")) << full.toStdString();
  ASSERT_TRUE(full.endsWith("   paused")) << full.toStdString();

  const QLabel& label = *frm->lblReadout;
  const QStringList lines = label.text().split(u'\n');
  EXPECT_GT(lines.size(), 1) << "too long for one line at this width";
  // Lines break only between fields, where the three-space gap stood, so joining them with that
  // gap must restore the full text.
  EXPECT_EQ(lines.join("   "), full) << "every field, none cut";
  const QFontMetrics metrics = label.fontMetrics();
  for (const QString& line : lines)
    EXPECT_LE(metrics.horizontalAdvance(line), label.contentsRect().width()) << line.toStdString();
  // The first line needs the font's height and each further one a line spacing, so two lines need
  // height plus one spacing.
  EXPECT_GE(label.height(), metrics.height() + (lines.size() - 1) * metrics.lineSpacing());
  EXPECT_LE(label.geometry().bottom(), frm->SceneBox->geometry().top()) << "above the table";
  EXPECT_TRUE(label.isVisible());
}

// Q draws the table as a square, B rings the ball; both show in the picture and the kept
// picture stays the full redraw as the ball moves on and back.
TEST_F(WindowExtras, QSquaresTheTableAndBMarksTheBall) {
  // Pressed before any run, so the only white in the picture is the table's outline and the box
  // around the white pixels measures it.
  Key(Qt::Key_Q);
  EXPECT_TRUE(Seam(*frm).ViewOptions().Square);
  EXPECT_TRUE(frm->actSquareTable->isChecked());
  QImage picture = Seam(*frm).ScenePicture();
  // The bounds start inside out, so the first white pixel found sets all four.
  int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if ((picture.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(right - left, bottom - top) << "the outline is a square";
  EXPECT_GT(top, frm->lblReadout->geometry().bottom()) << "whole, below the readout";
  EXPECT_LT(bottom, picture.height()) << "whole, above the panel";

  Key(Qt::Key_B);
  EXPECT_TRUE(Seam(*frm).ViewOptions().MarkBall);
  EXPECT_TRUE(frm->actMarkBall->isChecked());
  // Checks one stage: the kept picture must equal a full redraw, and the ball's colour must show
  // in more than 20 pixels. The trace names the stage in a failure message.
  const auto ringed = [&](const char* when) {
    SCOPED_TRACE(when);
    const QImage shown = Seam(*frm).ScenePicture();
    EXPECT_EQ(shown, FullRedraw());
    // Reading the bytes as QRgb needs a picture of 32 bits a pixel. Rows of that depth have no
    // padding, so width times height covers the whole image. The count compares alpha too.
    const auto* pixels = reinterpret_cast<const QRgb*>(shown.constBits());
    EXPECT_GT(std::count(pixels, pixels + shown.width() * shown.height(), QRgb{MarkColours::Ball}),
              20);
  };
  // A run of its own, whatever the tests before left the generator at: the ring must show
  // clear of the start's mark and of the walls.
  SetUniformRandomState(0x2026);
  Key(Qt::Key_N, Qt::ControlModifier);
  Tick(3);
  ringed("running");
  // The stepping keys act only on a paused replay, so the pause has to come before them.
  Key(Qt::Key_P);
  Key(Qt::Key_Left);
  ringed("a step back");
  Key(Qt::Key_PageDown);
  ringed("a page on");
  Key(Qt::Key_V);
  ringed("the density view");
  Key(Qt::Key_Home);
  ringed("the first point");
  // Both keys are toggles; a second press must switch each option off again.
  Key(Qt::Key_Q);
  Key(Qt::Key_B);
  EXPECT_FALSE(Seam(*frm).ViewOptions().Square);
  EXPECT_FALSE(Seam(*frm).ViewOptions().MarkBall);
}

// Keys step through a paused replay; the picture and the readout follow at once.
TEST_F(WindowExtras, KeysStepThroughAPausedReplay) {
  Key(Qt::Key_N, Qt::ControlModifier);
  Tick(3);
  Key(Qt::Key_Right);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 300) << "a running replay does not step";
  Key(Qt::Key_P);
  // Each row starts from the position the row before left. Arrows move by 1 and pages by 10,000,
  // so 300 goes to 10,300 and back. The ends hold: Right stays at 999,999 and Left at 0.
  struct Step {
    Qt::Key key;
    std::int64_t pos;
  } const steps[] = {{Qt::Key_Right, 301},  {Qt::Key_Left, 300},    {Qt::Key_PageDown, 10'300},
                     {Qt::Key_PageUp, 300}, {Qt::Key_End, 999'999}, {Qt::Key_Right, 999'999},
                     {Qt::Key_Home, 0},     {Qt::Key_Left, 0}};
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(Seam(*frm).Cursor().Pos(), s.pos);
    // Positions count from 0 and the readout from 1, so position 300 reads as step 301.
    EXPECT_TRUE(Seam(*frm).ReadoutShown().startsWith(QStringLiteral("step %1 of").arg(s.pos + 1)))
        << Seam(*frm).ReadoutShown().toStdString();
  }
  // From 0 this goes to 10,000 and back to 9,999. The kept picture has then drawn one point too
  // many and must lose it to match the full redraw.
  Key(Qt::Key_PageDown);
  Key(Qt::Key_Left);
  frm->Scene->SetDrawMode(TSceneView::TDrawMode::Immediate);
  const QImage full = Seam(*frm).ScenePicture();
  frm->Scene->SetDrawMode(TSceneView::TDrawMode::Kept);
  EXPECT_EQ(Seam(*frm).ScenePicture(), full) << "stepping back shows the trace up to the point reached";
  Key(Qt::Key_P);
  Tick();
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 9'999 + 100) << "resumes from the point reached";
}

// M follows the run with the other model from the same start and velocity; the cursor, the
// pause and the view stay, and the picture is the new path's.
TEST_F(WindowExtras, MSwitchesTheModelAndKeepsTheCursor) {
  SetUniformRandomState(0x2026);
  Key(Qt::Key_N, Qt::ControlModifier);
  Tick(3);
  Key(Qt::Key_P);
  // A copy of its own, because the window's path is another one after M and the stepped points are
  // needed for both comparisons.
  const std::vector<TVector2> stepped(Seam(*frm).Path().begin(), Seam(*frm).Path().end());
  // Read before the switch, so the expected exact points come from the stepped run's own velocity.
  const TVector2 velocity = Seam(*frm).Replay().StartVelocity();
  Key(Qt::Key_M);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 300);
  EXPECT_TRUE(Seam(*frm).Paused());
  EXPECT_TRUE(frm->actSwitchModel->isChecked());
  EXPECT_TRUE(Seam(*frm).ReadoutShown().contains("   exact   coverage"))
      << Seam(*frm).ReadoutShown().toStdString();
  ASSERT_EQ(Seam(*frm).Path().size(), stepped.size());
  // Samples the start, the first step, the cursor and the last point. Each is worked out directly
  // from the start, the velocity and its index, so the expected values carry no error over from
  // earlier steps.
  for (const std::int64_t k : {0, 1, 300, 999'999}) {
    EXPECT_EQ(Seam(*frm).Path()[static_cast<std::size_t>(k)], ExactPointAt(stepped[0], velocity, k)) << k;
  }
  EXPECT_EQ(Seam(*frm).ScenePicture(), FullRedraw()) << "the picture shows the exact path";

  Key(Qt::Key_M);
  EXPECT_TRUE(SameBits(Seam(*frm).Points(), stepped)) << "the stepped path again, bit for bit";
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 300);
  EXPECT_FALSE(frm->actSwitchModel->isChecked());
  EXPECT_EQ(Seam(*frm).ScenePicture(), FullRedraw());
}

// C lays the coverage plot over the table's top right corner and takes it away again; the
// other model's curve arrives from its thread and joins the run's own.
TEST_F(WindowExtras, CShowsTheCoveragePlot) {
  SetUniformRandomState(0x2026);
  Key(Qt::Key_N, Qt::ControlModifier);
  Tick(3);
  // Taken before the plot appears, as the reference for what it may cover and for what must return
  // once it is gone.
  const QImage without = Seam(*frm).ScenePicture();
  Key(Qt::Key_C);
  EXPECT_TRUE(frm->actCoveragePlot->isChecked());
  // The other curve is worked out on a thread, so the picture has to wait for it. The wait keeps
  // events running, which lets the result be delivered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Seam(*frm).OtherCurveReady(); }, 60'000));
  const QImage with = Seam(*frm).ScenePicture();
  const TTablePicture::TCanvas canvas = frm->Scene->Canvas();
  const CornerPanel::TPlace place =
      CornerPanel::PlaceOn(canvas.Width, canvas.Height, canvas.View, canvas.Ratio);
  ASSERT_FALSE(place.Empty());
  // The plot's place is given within the scene's canvas, but the picture covers the whole window.
  // The scene's top, turned into device pixels, is the offset between them: with a top of 40, a
  // plot at 10 lies at 50 in the picture.
  const int sceneTop =
      TableGeometry::ToDevice(SceneLayout::SceneRect(frm->size()).top(), canvas.Ratio);
  const QRect plot(place.TopLeft + QPoint(0, sceneTop), place.Size);
  // Below the readout, which the command renews.
  int changedOutside = 0, exactColoured = 0;
  for (int y = sceneTop; y < with.height(); ++y) {
    for (int x = 0; x < with.width(); ++x) {
      const QRgb p = with.pixel(x, y);
      if (!plot.contains(x, y)) changedOutside += p != without.pixel(x, y) ? 1 : 0;
      exactColoured += p == CoveragePlot::CurveColour(TPathModel::Exact) ? 1 : 0;
    }
  }
  EXPECT_EQ(changedOutside, 0) << "the plot stays in its corner";
  EXPECT_GT(exactColoured, 10) << "the exact model's name is drawn in its colour";
  Key(Qt::Key_C);
  EXPECT_FALSE(frm->actCoveragePlot->isChecked());
  // Only the part from the scene's top down is compared, since the readout above it may have been
  // renewed.
  EXPECT_EQ(Seam(*frm).ScenePicture().copy(0, sceneTop, with.width(), with.height() - sceneTop),
            without.copy(0, sceneTop, with.width(), with.height() - sceneTop));
}

// V shows the visit density of every point revealed, with or without the trace, and back.
TEST_F(WindowExtras, VSwitchesToTheDensityViewAndBack) {
  SetUniformRandomState(0x2026);  // a run fast enough to cross many pixels in 2001 points
  Key(Qt::Key_N, Qt::ControlModifier);
  // Twenty ticks of 100 reach position 2,000, which reveals 2,001 points counting the start.
  Tick(20);
  // Counts pixels whose three channels differ, from the given row down.
  const auto coloured = [](const QImage& picture, int top) {
    int n = 0;
    for (int y = top; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        n += (c.red() != c.green() || c.green() != c.blue()) ? 1 : 0;  // not black, white or grey
      }
    }
    return n;
  };
  // bottom() is the last row still inside the label, so the scan begins one row further down.
  const int top = frm->lblReadout->geometry().bottom() + 1;
  const QImage trace = Seam(*frm).ScenePicture();
  EXPECT_EQ(coloured(trace, top), 0);

  Key(Qt::Key_V);
  EXPECT_TRUE(frm->Scene->Density());
  const int visited = coloured(Seam(*frm).ScenePicture(), top);
  // Points that fall on the same pixel count once, so the bound is well under 2,001.
  EXPECT_GT(visited, 500) << "one pixel a point, 2001 points";
  Key(Qt::Key_T, Qt::ControlModifier);  // the trace switch does not thin the density out
  EXPECT_EQ(coloured(Seam(*frm).ScenePicture(), top), visited);
  Tick();
  EXPECT_GT(coloured(Seam(*frm).ScenePicture(), top), visited) << "it grows with the replay";

  // Turns the trace on again before leaving the density view, so that there is a white trace to
  // compare.
  Key(Qt::Key_T, Qt::ControlModifier);
  Key(Qt::Key_V);
  EXPECT_FALSE(frm->Scene->Density());
  frm->Scene->SetDrawMode(TSceneView::TDrawMode::Immediate);
  const QImage full = Seam(*frm).ScenePicture();
  frm->Scene->SetDrawMode(TSceneView::TDrawMode::Kept);
  EXPECT_EQ(Seam(*frm).ScenePicture(), full) << "the white trace, as a full redraw gives it";
}

// A start and velocity chosen on the command line make the first run; the next one draws.
TEST_F(WindowExtras, ChosenStartMakesTheFirstRunOnly) {
  const TCommandLineResult chosen =
      ParseCommandLine({"caromel", "--start", "0.5,-3", "--velocity", "0.004,-0.001"});
  ASSERT_EQ(chosen.Action, TCommandLineAction::Run);
  // The choice serves one run only: the first Ctrl+N uses it up and the second draws its own
  // start.
  frm->SetNextRunChoice(chosen.Options.FirstRun);
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Seam(*frm).Path()[0], (TVector2{0.5, -3}));
  // The slope is the velocity's y over its x: -0.001 / 0.004 = -0.25.
  EXPECT_TRUE(Seam(*frm).ReadoutText().contains("slope -0.25")) << Seam(*frm).ReadoutText().toStdString();
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_NE(Seam(*frm).Path()[0], (TVector2{0.5, -3}));
}

TEST_F(WindowExtras, ASeedRepeatsItsRunBitForBit) {
  const TCommandLineResult seeded = ParseCommandLine({"caromel", "--seed", "0x1234abcd"});
  // The seed has to be applied before the run starts, because the run takes its start from the
  // generator's state at that moment.
  ApplySeed(seeded.Options);
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Seam(*frm).RunSeed(), 0x1234ABCDu);
  const std::vector<TVector2> first(Seam(*frm).Path().begin(), Seam(*frm).Path().end());

  Key(Qt::Key_N, Qt::ControlModifier);
  // The second run continues from where the first left the generator. Its displayed seed must be
  // enough to repeat it alone, without the first run before it.
  const std::uint32_t secondSeed = Seam(*frm).RunSeed();
  const std::vector<TVector2> second(Seam(*frm).Path().begin(), Seam(*frm).Path().end());
  EXPECT_FALSE(SameBits(first, second));

  // 305441741 is 0x1234abcd in decimal, so the first pair also shows that both spellings give the
  // same run.
  for (const auto& [seed, path] :
       {std::pair{QString("305441741"), &first}, std::pair{QString::number(secondSeed), &second}}) {
    // A fresh window for each seed, so nothing carried over in the first window can help the
    // repeat. The handler is called directly, which needs no keyboard focus.
    auto again = std::make_unique<TmainFrm>(std::make_unique<TFakeServices>());
    ApplySeed(ParseCommandLine({"caromel", "--seed", seed}).Options);
    again->btnRunClick(again->btnRun);
    EXPECT_TRUE(SameBits(Seam(*again).Points(), *path)) << seed.toStdString();
  }
}

TEST_F(WindowExtras, ExportedCsvReadsBackBitForBit) {
  Key(Qt::Key_E, Qt::ControlModifier);
  // This one error stays in the list, so the count of 1 after the real export means that no second
  // error was added.
  ASSERT_EQ(fake->Errors.size(), 1) << "nothing to export before a run";
  EXPECT_TRUE(Files().isEmpty());

  Key(Qt::Key_N, Qt::ControlModifier);
  fake->SaveAs = dir.filePath("path.csv");
  Key(Qt::Key_E, Qt::ControlModifier);
  // The file may be read only once the worker has ended; before that it could be absent or
  // incomplete.
  ASSERT_TRUE(PathWritten());
  EXPECT_EQ(fake->Errors.size(), 1);
  EXPECT_EQ(Files(), QStringList{"path.csv"}) << "no temporary file left behind";
  QFile file(fake->SaveAs);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  std::vector<TVector2> back;
  ASSERT_TRUE(ParsePathCsv(std::string_view(text.constData(), text.size()), back));
  // Holds only if the CSV text carries enough digits for every coordinate to be read back to the
  // same double bits.
  EXPECT_TRUE(SameBits(back, Seam(*frm).Points()));
}

TEST_F(WindowExtras, SavedPictureIsTheScene) {
  Key(Qt::Key_N, Qt::ControlModifier);
  Tick(4);
  fake->SaveAs = dir.filePath("scene.png");
  Key(Qt::Key_S, Qt::ControlModifier);
  // Unlike the path export there is no waiting here: the picture must be complete when the key
  // press has been handled.
  EXPECT_TRUE(fake->Errors.isEmpty());
  const QImage saved(fake->SaveAs);
  ASSERT_FALSE(saved.isNull());
  EXPECT_FALSE(saved.hasAlphaChannel()) << "opaque, as the screen shows it";
  // Both sides are brought to one format first, so only the colours decide and not how the file
  // stores them.
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
            Seam(*frm).ScenePicture().convertToFormat(QImage::Format_RGB32));

  fake->SaveAs.clear();  // Cancel
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(fake->Errors.isEmpty());
  // The cancelled save leaves just the first picture, with no error and no empty file.
  EXPECT_EQ(Files(), QStringList{"scene.png"});
}

// One way for a write to fail. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. The target is a function because the temporary folder
// exists only once the test runs; as a plain function pointer it takes only lambdas without
// captures.
struct FailedWrite {
  const char* name;
  QString (*target)(const QTemporaryDir&);
};

class FailedWrites : public WindowExtras, public ::testing::WithParamInterface<FailedWrite> {};

TEST_P(FailedWrites, LeaveNoFileSayWhyAndChangeNothingElse) {
  const FailedWrite& c = GetParam();
  Key(Qt::Key_N, Qt::ControlModifier);
  Tick(2);
  fake->SaveAs = c.target(dir);
  // Listed after the target is made, because one case creates a folder of its own that must not
  // count as left behind.
  const QStringList before = Files();

  for (const int key : {Qt::Key_E, Qt::Key_S}) {
    // Emptied for each command, so that exactly one message has to come from the export and one
    // from the picture.
    fake->Errors.clear();
    Key(key, Qt::ControlModifier);
    ASSERT_TRUE(PathWritten());
    ASSERT_EQ(fake->Errors.size(), 1);
    EXPECT_TRUE(fake->Errors[0].contains(QDir::toNativeSeparators(fake->SaveAs)))
        << fake->Errors[0].toStdString();
    EXPECT_EQ(Files(), before);
  }
  // Asks for a file rather than for existence, since in one case a folder rightly stands at that
  // path.
  EXPECT_FALSE(QFileInfo(fake->SaveAs).isFile());
  EXPECT_TRUE(frm->GLTimer->isActive());
  // Two ticks before the failures and one after make 300, so neither failed write moved or stopped
  // the replay.
  Tick();
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 300) << "the window carries on";
}

INSTANTIATE_TEST_SUITE_P(Table, FailedWrites,
                         ::testing::Values(FailedWrite{"missingFolder",
                                                       [](const QTemporaryDir& d) {
                                                         return d.filePath("no/such/x");
                                                       }},
                                           FailedWrite{"folderInTheWay",
                                                       [](const QTemporaryDir& d) {
                                                         // A folder already has the chosen name, so no file
                                                         // can be put in its place.
                                                         QDir(d.path()).mkdir("taken");
                                                         return d.filePath("taken");
                                                       }},
                                           FailedWrite{"readOnlyFileSystem",
                                                       [](const QTemporaryDir&) {
                                                         // On Linux /proc takes no new files, even from root,
                                                         // so this case does not depend on the user's
                                                         // permissions.
                                                         return QStringLiteral("/proc/caromel-out");
                                                       }}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
