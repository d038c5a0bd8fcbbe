// Aiming a run with the mouse on the real window, driven with synthetic mouse and key events:
// where a press lands on the table in every view and after resizes (registered at device pixel
// ratios 1 and 2), the direction a drag aims and Shift's snapping, a click, Esc, presses off the
// table, and the preview in the picture and on the screen.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRegularExpression>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QAction>
#include <QMenu>
#include <cmath>
#include <optional>
#include <vector>

#include "app/window/Aiming.h"
#include "app/workspace/SceneLayout.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "common/TableGeometry.h"
#include "render/SceneView.h"
#include "tests/app/FakeServices.h"

namespace {

constexpr std::int32_t KShortRun = 1000;

class Aim : public ::testing::Test {
 protected:
  void SetUp() override {
    frm = std::make_unique<TmainFrm>(std::make_unique<TFakeServices>());
    frm->GLTimer->setInterval(24 * 3600 * 1000);  // ticks are driven by hand
    frm->SetRunLength(KShortRun);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }

  void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent event(type, at, frm->mapToGlobal(at), button, buttons, mods);
    QApplication::sendEvent(frm.get(), &event);
  }
  void Press(QPointF at, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, at, button, button, mods);
  }
  // Ctrl+click: the start moves there, the velocity kept.
  void CtrlClick(QPointF at, QPointF releasedAt) {
    Press(at, Qt::LeftButton, Qt::ControlModifier);
    Release(releasedAt, Qt::ControlModifier);
  }
  void MoveHeld(QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, mods);
  }
  void Release(QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
  }
  void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Press(from);
    MoveHeld((from + to) / 2, mods);
    MoveHeld(to, mods);
    Release(to, mods);
  }
  // A run of the window's own with a known start and velocity.
  void RunWith(TVector2 start, TVector2 velocity) {
    frm->SetNextRunChoice({start, velocity});
    frm->actNewSimulation->trigger();
  }
  Aiming::TSceneFrame Frame() const { return {frm->SceneBox->geometry(), frm->Scene->Canvas()}; }
  // The window position (logical) over a table point.
  QPointF PositionOf(TVector2 world) const {
    const Aiming::TSceneFrame frame = Frame();
    return QPointF(frame.Rect.topLeft()) +
           Aiming::ImagePointOf(frame.Canvas, world) / frame.Canvas.Ratio;
  }
  double Ratio() const { return frm->devicePixelRatioF(); }
  TVector2 Start() const { return Seam(*frm).Replay().StartPoint(); }
  TVector2 Velocity() const { return Seam(*frm).Replay().StartVelocity(); }
  std::uint64_t Generation() const { return Seam(*frm).Replay().PathGeneration(); }
  bool PreviewShown() const { return !frm->Scene->Marks().Pixels.empty(); }

  std::unique_ptr<TmainFrm> frm;
};

// A click at a logical pixel starts the run on the table point at its centre (within half a
// logical pixel, at any ratio), on the device pixel under the pointer: the scene draws the
// start where the user pressed. Every view, before and after resizes.
TEST_F(Aim, APressPutsTheStartUnderThePointerInEveryView) {
  struct Case {
    const char* name;
    QSize size;
    bool square;
  } const cases[] = {
      {"stretched", {784, 564}, false},  {"stretched, wider", {1001, 603}, false},
      {"stretched, small", {520, 430}, false}, {"square", {784, 564}, true},
      {"square, tall", {640, 800}, true},      {"square, wide", {1100, 500}, true},
  };
  for (const Case& c : cases) {
    frm->resize(c.size);
    QApplication::processEvents();
    if (frm->actSquareTable->isChecked() != c.square) frm->actSquareTable->trigger();
    const Aiming::TSceneFrame frame = Frame();
    const TableGeometry::TViewport view = frame.Canvas.View;
    const QRectF table = SceneLayout::TableRect(view, frame.Canvas.Height);
    int pressed = 0;
    // Logical pixels across the table's drawn rectangle, walls excluded.
    for (int i = 1; i < 8; ++i) {
      for (int j = 1; j < 8; ++j) {
        const QPoint at(
            frame.Rect.x() + static_cast<int>((table.left() + table.width() * i / 8) / Ratio()),
            frame.Rect.y() + static_cast<int>((table.top() + table.height() * j / 8) / Ratio()));
        if (!frame.Rect.contains(at)) continue;  // the readout or the panel covers it
        const std::uint64_t before = Generation();
        CtrlClick(at, at);
        ASSERT_NE(Generation(), before) << c.name << " at " << at.x() << "," << at.y();
        ++pressed;
        const TVector2 window = TableGeometry::WindowPointOf(view, Start());
        // The logical pixel's centre in the scene's device pixels, up from the bottom row.
        const double cx = (at.x() - frame.Rect.x() + 0.5) * Ratio();
        const double cy = frame.Canvas.Height - (at.y() - frame.Rect.y() + 0.5) * Ratio();
        EXPECT_LE(std::abs(window.X - cx), 0.5 * Ratio()) << c.name;
        EXPECT_LE(std::abs(window.Y - cy), 0.5 * Ratio()) << c.name;
        // The device pixel under the pointer holds the start.
        const std::optional<TableGeometry::TPixel> pixel =
            TableGeometry::PixelOf(view, frame.Canvas.Width, frame.Canvas.Height, Start());
        ASSERT_TRUE(pixel) << c.name;
        EXPECT_EQ(pixel->X, static_cast<int>((at.x() - frame.Rect.x()) * Ratio())) << c.name;
        EXPECT_EQ(frame.Canvas.Height - 1 - pixel->Y,
                  static_cast<int>((at.y() - frame.Rect.y()) * Ratio()))
            << c.name;
      }
    }
    EXPECT_GE(pressed, 30) << c.name;
  }
}

TEST_F(Aim, APressOffTheTableDoesNothing) {
  RunWith({1, 2}, {0.003, 0.002});
  const std::uint64_t generation = Generation();
  const Aiming::TSceneFrame frame = Frame();
  const QRectF table = SceneLayout::TableRect(frame.Canvas.View, frame.Canvas.Height);
  const double left = frame.Rect.x() + table.left() / Ratio();
  const double middle = frame.Rect.y() + table.center().y() / Ratio();
  struct Case {
    const char* name;
    QPointF at;
  } const cases[] = {
      {"left of the table", {left - 6, middle}},
      {"on the readout", {frm->lblReadout->geometry().center()}},
      {"on the panel", {20, frm->height() - 5.0}},
  };
  for (const Case& c : cases) {
    Drag(c.at, c.at + QPointF(60, -30));
    EXPECT_EQ(Generation(), generation) << c.name;
    EXPECT_FALSE(PreviewShown()) << c.name;
    EXPECT_EQ(Start().X, 1.0) << c.name;
  }
}

// A drag aims along the pointer's way from the start on the screen, at the run's speed.
TEST_F(Aim, ADragAimsAlongThePointerAtTheRunsSpeed) {
  const TVector2 velocity{0.003, 0.004};  // speed 0.005
  struct Case {
    const char* name;
    QPointF drag;  // logical pixels, y down
  } const cases[] = {{"right", {90, 0}},       {"up", {0, -90}},           {"down left", {-70, 50}},
                     {"steep", {9, -120}},     {"shallow", {-150, 7}},     {"short", {4, -3}}};
  for (const Case& c : cases) {
    RunWith({0.5, -0.5}, velocity);
    const QPointF from = PositionOf({-1, 1});
    Drag(from, from + c.drag);
    const TVector2 v = Velocity();
    EXPECT_NEAR(std::hypot(v.X, v.Y), 0.005, 1e-15) << c.name;
    // On the screen, the velocity points the way of the drag, within the pixels' rounding.
    const TableGeometry::TViewport view = frm->Scene->Canvas().View;
    const double sx = v.X * view.Width, sy = -v.Y * view.Height;
    const double angle = std::atan2(sx * c.drag.y() - sy * c.drag.x(),
                                    sx * c.drag.x() + sy * c.drag.y());
    EXPECT_LE(std::abs(angle), 1.5 / std::hypot(c.drag.x(), c.drag.y())) << c.name;
  }
}

// Shift snaps to the nearest slope p/q with |p|, |q| <= 12, hit exactly. In the square view a
// drag's slope on the screen is the table's.
TEST_F(Aim, ShiftSnapsToTheNearestSmallSlopeExactly) {
  frm->actSquareTable->trigger();
  struct Case {
    const char* name;
    QPointF drag;  // logical pixels, y down
    int p, q;      // q = 0: vertical, p its sign
    int sign;      // of VX (of VY when vertical)
  } const cases[] = {
      {"right", {100, 3}, 0, 1, 1},
      {"left", {-100, -2}, 0, 1, -1},
      {"up", {2, -100}, 1, 0, 1},
      {"down", {-3, 100}, -1, 0, -1},
      {"up right diagonal", {100, -97}, 1, 1, 1},
      {"up left diagonal", {-100, -103}, -1, 1, -1},
      {"down right diagonal", {98, 100}, -1, 1, 1},
      {"down left diagonal", {-100, 96}, 1, 1, -1},
      // Twelfths would give 8/12 = 2/3; 7/10 is the nearer among the neighbours.
      {"seven tenths", {200, -141}, 7, 10, 1},
      {"a half, backwards", {-160, 79}, 1, 2, -1},
      {"steep", {15, -100}, 7, 1, 1},
  };
  for (const Case& c : cases) {
    RunWith({0.5, -0.5}, {0.003, 0.004});
    const QPointF from = PositionOf({0, 0});
    Drag(from, from + c.drag, Qt::ShiftModifier);
    const TVector2 v = Velocity();
    if (c.q == 0) {
      EXPECT_EQ(v.X, 0.0) << c.name;
      EXPECT_NEAR(v.Y, c.sign * 0.005, 1e-15) << c.name;
      continue;
    }
    EXPECT_EQ(std::signbit(v.X), c.sign < 0) << c.name;
    EXPECT_EQ(v.Y, v.X * c.p / c.q + 0.0) << c.name << ": VY is VX * p / q exactly";
    EXPECT_NEAR(std::hypot(v.X, v.Y), 0.005, 1e-15) << c.name;
  }
}

// The run started is the aim's, bit for bit: its start the press's table point, its velocity
// the aimed one, also where the speed must be scaled down to fit and for a ball at rest.
TEST_F(Aim, TheRunStartedIsTheAimExactly) {
  struct Case {
    const char* name;
    TVector2 runVelocity;
    QPointF drag;
    Qt::KeyboardModifiers mods;
  } const cases[] = {
      {"free", {0.002, -0.003}, {70, -20}, Qt::NoModifier},
      {"snapped", {0.002, -0.003}, {70, -20}, Qt::ShiftModifier},
      {"scaled down to fit", {0.0099, 0.0099}, {120, -2}, Qt::NoModifier},
      {"a ball at rest", {0, 0}, {-40, -80}, Qt::NoModifier},
  };
  for (const Case& c : cases) {
    RunWith({0.5, -0.5}, c.runVelocity);
    const QPointF from = PositionOf({2.3, -1.7}) + QPointF(0.3, 0.2);
    const QPointF to = from + c.drag;
    const Aiming::TSceneFrame frame = Frame();
    const std::optional<TVector2> start = Aiming::StartAt(frame, from);
    ASSERT_TRUE(start) << c.name;
    const TVector2 pointer = Aiming::TablePointAt(frame, to);
    const double runSpeed = std::hypot(c.runVelocity.X, c.runVelocity.Y);
    const Aiming::TAimedVelocity aimed = Aiming::AimVelocity(
        {pointer.X - start->X, pointer.Y - start->Y},
        runSpeed > 0 ? runSpeed : Aiming::DefaultSpeed, c.mods == Qt::ShiftModifier);
    Drag(from, to, c.mods);
    EXPECT_EQ(Start().X, start->X) << c.name;
    EXPECT_EQ(Start().Y, start->Y) << c.name;
    EXPECT_EQ(Velocity().X, aimed.Velocity.X) << c.name;
    EXPECT_EQ(Velocity().Y, aimed.Velocity.Y) << c.name;
    EXPECT_EQ(aimed.Scaled, c.runVelocity.X == 0.0099) << c.name;
  }
}

TEST_F(Aim, ACtrlClickMovesTheStartAndKeepsTheVelocity) {
  // Before the first run: the default speed along the golden slope.
  const QPointF at = PositionOf({-3, 4});
  Press(at, Qt::LeftButton, Qt::ControlModifier);
  MoveHeld(at + QPointF(2, -2), Qt::ControlModifier);  // under the drag distance
  Release(at + QPointF(3, -2), Qt::ControlModifier);
  ASSERT_EQ(Seam(*frm).Replay().State(), TReplayState::Running);
  EXPECT_EQ(Velocity().X, Aiming::DefaultVelocity().X);
  EXPECT_EQ(Velocity().Y, Aiming::DefaultVelocity().Y);
  EXPECT_NEAR(Start().X, -3, 0.1);
  EXPECT_NEAR(Start().Y, 4, 0.1);

  RunWith({0.5, -0.5}, {-0.0031, 0.0077});
  const TVector2 before = Start();
  CtrlClick(PositionOf({5, -6}), PositionOf({5, -6}));
  EXPECT_EQ(Velocity().X, -0.0031);
  EXPECT_EQ(Velocity().Y, 0.0077);
  EXPECT_NE(Start().X, before.X);
  EXPECT_NEAR(Start().X, 5, 0.1);
  EXPECT_NEAR(Start().Y, -6, 0.1);
}

// A click without a drag costs nothing: the run, its cursor and the history stay, and the
// readout says which table point the click fell on, until the next command.
TEST_F(Aim, AClickKeepsTheRunAndShowsThePoint) {
  const QPointF at = PositionOf({-3, 4});
  Press(at);
  Release(at + QPointF(2, -1));
  EXPECT_EQ(Seam(*frm).Replay().State(), TReplayState::NoRun) << "before the first run too";

  RunWith({0.5, -0.5}, {-0.0031, 0.0077});
  frm->actPause->trigger();
  const std::uint64_t generation = Generation();
  const std::int64_t cursor = Seam(*frm).Cursor().Pos();
  const bool couldGoBack = frm->actPreviousRun->isEnabled();
  Press(PositionOf({5, -6}));
  Release(PositionOf({5, -6}));
  EXPECT_EQ(Generation(), generation);
  EXPECT_EQ(Start().X, 0.5);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), cursor);
  EXPECT_EQ(frm->actPreviousRun->isEnabled(), couldGoBack) << "no run added to the history";
  const QString shown = frm->lblReadout->text().simplified();
  const QRegularExpressionMatch point =
      QRegularExpression("point (\\S+),(\\S+) Ctrl\\+click").match(shown);
  ASSERT_TRUE(point.hasMatch()) << shown.toStdString();
  EXPECT_NEAR(point.captured(1).toDouble(), 5, 0.1);
  EXPECT_NEAR(point.captured(2).toDouble(), -6, 0.1);
  EXPECT_FALSE(Seam(*frm).ScenePicture().isNull());
  EXPECT_FALSE(Seam(*frm).ReadoutShown().contains("point")) << "pictures keep the run's readout";
  frm->actPause->trigger();
  EXPECT_FALSE(frm->lblReadout->text().contains("Ctrl+click")) << "gone with the next command";
}

// The aim's readout is not a run's, and longer: it breaks where its own fields fit, so that
// every line shows whole in the strip.
TEST_F(Aim, TheAimsReadoutShowsWhole) {
  RunWith({0.5, -0.5}, {-0.0031, 0.0077});
  const QPointF from = PositionOf({-2, -2});
  Press(from);
  MoveHeld(from + QPointF(120, -40));
  const QStringList lines = frm->lblReadout->text().split(u'\n');
  ASSERT_GE(lines.size(), 2) << frm->lblReadout->text().toStdString();
  EXPECT_TRUE(lines.front().startsWith("aim"));
  EXPECT_TRUE(lines.back().endsWith("Esc cancels")) << lines.back().toStdString();
  const QFontMetrics metrics(frm->lblReadout->font());
  for (const QString& line : lines) {
    EXPECT_LE(metrics.horizontalAdvance(line), frm->lblReadout->width()) << line.toStdString();
  }
  EXPECT_LE(lines.size() * metrics.lineSpacing(), frm->lblReadout->height() + metrics.leading())
      << "every line within the strip";
  QTest::keyClick(frm.get(), Qt::Key_Escape);
}

TEST_F(Aim, EscCancelsTheAim) {
  RunWith({0.5, -0.5}, {0.003, 0.002});
  const std::uint64_t generation = Generation();
  const QString readout = Seam(*frm).ReadoutShown();
  const QPointF from = PositionOf({1, 1});
  Press(from);
  MoveHeld(from + QPointF(50, -40));
  ASSERT_TRUE(PreviewShown());
  ASSERT_TRUE(frm->lblReadout->text().startsWith("aim"));
  QTest::keyClick(frm.get(), Qt::Key_Escape);
  EXPECT_FALSE(PreviewShown());
  EXPECT_EQ(frm->lblReadout->text(),
            SceneLayout::ReadoutLines(readout, frm->size()).join(u'\n'))
      << "the run's readout is back";
  EXPECT_FALSE(frm->lblReadout->text().startsWith("aim"));
  MoveHeld(from + QPointF(80, -10));
  Release(from + QPointF(80, -10));
  EXPECT_EQ(Generation(), generation) << "nothing started";
  EXPECT_EQ(Start().X, 0.5);
  EXPECT_EQ(Velocity().X, 0.003);
}

TEST_F(Aim, TheRightButtonDoesNotAim) {
  RunWith({0.5, -0.5}, {0.003, 0.002});
  const std::uint64_t generation = Generation();
  const QPointF at = PositionOf({1, 1});
  Press(at, Qt::RightButton);
  EXPECT_FALSE(PreviewShown());
  Mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(Generation(), generation);
}

// While dragging: the readout names the aim and its slope (a fraction where it is one), Shift
// snaps at once, and the preview is in the picture and on the screen alike; afterwards the
// run's readout is back.
TEST_F(Aim, ThePreviewAndTheReadoutFollowTheDrag) {
  frm->actSquareTable->trigger();
  RunWith({0.5, -0.5}, {0.003, 0.004});
  const QString runReadout = Seam(*frm).ReadoutShown();
  const QPointF from = PositionOf({-2, -2});
  Press(from);
  MoveHeld(from + QPointF(160, -79));
  EXPECT_TRUE(frm->lblReadout->text().contains("slope 0.49")) << frm->lblReadout->text().toStdString();
  QTest::keyPress(frm.get(), Qt::Key_Shift);
  EXPECT_TRUE(frm->lblReadout->text().contains("slope 0.5 = 1/2"))
      << frm->lblReadout->text().toStdString();
  EXPECT_TRUE(frm->lblReadout->text().contains("step length 0.005 kept"))
      << "the run's own, 0.003,0.004: " << frm->lblReadout->text().toStdString();

  // The preview in the picture: the path's colour and the arrow's.
  const QImage picture = frm->Scene->Picture();
  int path = 0, arrow = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y) | 0xFF000000u;
      path += p == Aiming::PreviewColour ? 1 : 0;
      arrow += p == Aiming::ArrowColour ? 1 : 0;
    }
  }
  EXPECT_GT(path, 1000);
  EXPECT_GT(arrow, 100);
  // The screen shows the same pixels (the server shows a frame a moment after the swap).
  frm->Scene->RenderNow();
  QImage screen;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        screen = frm->Scene->Window()
                     .screen()
                     ->grabWindow(frm->Scene->Window().winId())
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32);
        return screen == picture;
      },
      10000));
  EXPECT_TRUE(screen == picture) << "the screen shows the picture with the preview";

  QTest::keyRelease(frm.get(), Qt::Key_Shift);
  EXPECT_FALSE(frm->lblReadout->text().contains("= 1/2"));
  Release(from + QPointF(160, -79), Qt::ShiftModifier);
  EXPECT_FALSE(PreviewShown());
  EXPECT_FALSE(frm->lblReadout->text().startsWith("aim"));
  EXPECT_NE(Seam(*frm).ReadoutShown(), runReadout) << "the new run's readout";
}

TEST_F(Aim, ThePointerIsACrossOverTheTable) {
  const QPointF onTable = PositionOf({1, 1});
  Mouse(QEvent::MouseMove, onTable, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(frm->cursor().shape(), Qt::CrossCursor);
  const QRectF table = SceneLayout::TableRect(frm->Scene->Canvas().View, frm->Scene->Canvas().Height);
  const QPointF offTable(frm->SceneBox->x() + table.left() / Ratio() - 6, onTable.y());
  Mouse(QEvent::MouseMove, offTable, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(frm->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
