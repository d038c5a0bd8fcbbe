// The compare view of the real window: each half is, pixel for pixel, a single window of half
// the width showing that half's run at the shared cursor, in every view; both halves move with
// every key; K again gives the single view back. The binary runs at ratio 1 and again with
// QT_SCALE_FACTOR=2.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "render/SceneView.h"
#include "render/SceneWindow.h"
#include "tests/app/ActiveWindowTest.h"
#include "tests/app/FakeServices.h"
#include "tests/support/ImageCompare.h"

namespace {

using TMode = TmainFrm::TCompareMode;

// An odd client width: the halves differ by a column.
constexpr QSize KClient{1001, 600};
constexpr std::int32_t KSteps = 20'000;
constexpr std::int64_t KCursor = 12'345;

TRunRecord Record(TVector2 start, TVector2 velocity, std::int32_t steps = KSteps,
               TPathModel model = TPathModel::Stepped) {
  TRunRecord run;
  run.Start = start;
  run.Velocity = velocity;
  run.Steps = steps;
  run.Model = model;
  run.Speed = 1000;
  run.Seed = 0x2026;
  return run;
}
const TRunRecord KRunA = Record({1.25, -3.5}, {0.0071, 0.0043});
const TRunRecord KRunB = Record({-6.0, 2.75}, {-0.0032, 0.0089});

std::unique_ptr<TmainFrm> Window(QSize client) {
  auto frm = std::make_unique<TmainFrm>(std::make_unique<TFakeServices>());
  frm->GLTimer->setInterval(24 * 3600 * 1000);  // ticks are driven by hand
  frm->resize(client);
  frm->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  EXPECT_EQ(frm->size(), client) << "no window manager: the client is the outer size";
  return frm;
}

// The columns of a picture from x (device pixels), width wide.
QImage Columns(const QImage& picture, int x, int width) {
  return picture.copy(x, 0, width, picture.height());
}

// The single window of a half: client (width) x KClient's height, showing run at cursor as
// the compare view shows it, in view.
std::unique_ptr<TmainFrm> SingleView(int width, TRunRecord run, std::int64_t cursor, bool paused,
                                     const TViewOptions& view) {
  auto frm = Window(QSize(width, KClient.height()));
  run.Cursor = cursor;
  run.Paused = paused;
  run.View = view;
  frm->OpenRun(run);
  if (view.Plot) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return Seam(*frm).OtherCurveReady(); }, 60'000));
  }
  return frm;
}

void ExpectHalvesAre(TmainFrm& compare, TmainFrm& left, TmainFrm& right) {
  const QImage picture = Seam(compare).ScenePicture();
  const QImage leftPicture = Seam(left).ScenePicture();
  const QImage rightPicture = Seam(right).ScenePicture();
  ASSERT_EQ(picture.width(), leftPicture.width() + rightPicture.width());
  EXPECT_TRUE(SamePixels(Columns(picture, 0, leftPicture.width()), leftPicture)) << "left";
  EXPECT_TRUE(SamePixels(Columns(picture, leftPicture.width(), rightPicture.width()),
                         rightPicture))
      << "right";
}

// One native window shows both sides' scenes: on the screen, each side's place in it holds
// that side's picture, pixel for pixel (the server shows a frame a moment after the swap).
void ExpectScreenShowsBothScenes(TmainFrm& frm) {
  TSceneView* const scenes[] = {Seam(frm).LeftScene(), frm.Scene};
  ASSERT_EQ(&scenes[0]->Window(), &scenes[1]->Window());
  TSceneWindow& window = frm.Scene->Window();
  const double ratio = window.devicePixelRatio();
  window.RenderNow();
  const auto shows = [&](const QImage& screen, TSceneView& scene) {
    const QRect place = scene.Place();
    const QRect device =
        QRectF(QPointF(place.topLeft()) * ratio, QSizeF(place.size()) * ratio).toRect();
    return SamePixels(screen.copy(device), scene.Picture());
  };
  QImage screen;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        screen = window.screen()->grabWindow(window.winId()).toImage();
        return shows(screen, *scenes[0]) && shows(screen, *scenes[1]);
      },
      10'000));
  EXPECT_TRUE(shows(screen, *scenes[0])) << "left";
  EXPECT_TRUE(shows(screen, *scenes[1])) << "right";
  EXPECT_EQ(scenes[0]->Place().right() + 1, scenes[1]->Place().left()) << "side by side";
}

struct ViewCase {
  const char* name;
  TViewOptions view;
};

class CompareViews : public ::testing::TestWithParam<ViewCase> {};

// Each half of the compare view of the models, paused at one cursor, against a single window of
// its width showing the stepped run (left) and the exact one (right) there.
TEST_P(CompareViews, EachHalfIsTheSingleViewOfItsRun) {
  const TViewOptions view = GetParam().view;
  auto frm = Window(KClient);
  frm->OpenRun(KRunA);
  frm->actCompare->trigger();
  ASSERT_EQ(Seam(*frm).CompareMode(), TMode::Models);
  frm->actPause->trigger();
  Seam(*frm).StepTo(KCursor);
  Seam(*frm).SetViewOptions(view);
  if (view.Plot) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Seam(*frm).OtherCurveReady() && Seam(*frm).LeftOtherCurveReady(); },
        60'000));
  }
  EXPECT_EQ(Seam(*frm).LeftReplay().Model(), TPathModel::Stepped);
  EXPECT_EQ(Seam(*frm).Replay().Model(), TPathModel::Exact);

  TRunRecord exact = KRunA;
  exact.Model = TPathModel::Exact;
  const auto left = SingleView(KClient.width() / 2, KRunA, KCursor, true, view);
  const auto right = SingleView(KClient.width() - KClient.width() / 2, exact, KCursor, true, view);
  ExpectHalvesAre(*frm, *left, *right);
  ExpectScreenShowsBothScenes(*frm);
}

INSTANTIATE_TEST_SUITE_P(
    Views, CompareViews,
    ::testing::Values(ViewCase{"Trace", {.Trace = true}}, ViewCase{"Point", {.Trace = false}},
                      ViewCase{"Density", {.Density = true}},
                      ViewCase{"Plot", {.Plot = true}},
                      ViewCase{"Square", {.Square = true}},
                      ViewCase{"MarkBall", {.Trace = false, .MarkBall = true}},
                      ViewCase{"Everything",
                               {.Density = true, .Plot = true, .Square = true, .MarkBall = true}}),
    [](const auto& param) { return std::string(param.param.name); });

class CompareKeys : public ActiveWindowTest {
 protected:
  void SetUp() override {
    ActiveWindowTest::SetUp();
    frm->resize(KClient);
    QApplication::processEvents();
  }
  void ExpectOneCursor(std::int64_t expected, const char* what) {
    EXPECT_EQ(Seam(*frm).Cursor().Pos(), expected) << what;
    EXPECT_EQ(Seam(*frm).LeftReplay().Cursor().Pos(), expected) << what;
  }
};

// Every stepping key moves both sides, the speed keys set both, and K again shows the right
// run alone, as a single window of the whole width shows it.
TEST_F(CompareKeys, KeysMoveBothSidesAndKAgainGivesTheSingleView) {
  frm->OpenRun(KRunA);
  Key(Qt::Key_K);
  ASSERT_EQ(Seam(*frm).CompareMode(), TMode::Models);
  Tick(2);
  ExpectOneCursor(2000, "two ticks");
  Key(Qt::Key_Equal);
  Tick();
  ExpectOneCursor(4000, "a tick at the doubled speed");
  EXPECT_EQ(Seam(*frm).LeftReplay().Speed(), 2000u);
  Key(Qt::Key_P);
  EXPECT_EQ(Seam(*frm).LeftReplay().State(), TReplayState::Paused);
  Tick();
  ExpectOneCursor(4000, "paused");
  Key(Qt::Key_Right);
  ExpectOneCursor(4001, "Right");
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  ExpectOneCursor(3999, "Left");
  Key(Qt::Key_PageDown);
  ExpectOneCursor(4199, "Page Down");
  Key(Qt::Key_PageUp);
  ExpectOneCursor(3999, "Page Up");
  Key(Qt::Key_End);
  ExpectOneCursor(KSteps - 1, "End");
  Key(Qt::Key_Home);
  ExpectOneCursor(0, "Home");
  Key(Qt::Key_M);
  EXPECT_EQ(Seam(*frm).Replay().Model(), TPathModel::Exact) << "M changes no side";
  Key(Qt::Key_T, Qt::ControlModifier);
  for (const auto key : {Qt::Key_V, Qt::Key_C, Qt::Key_Q, Qt::Key_B}) Key(key);
  const TViewOptions view = Seam(*frm).ViewOptions();
  EXPECT_EQ(view, (TViewOptions{.Trace = false, .Density = true, .Plot = true, .Square = true,
                                .MarkBall = true}));
  Key(Qt::Key_End);
  Key(Qt::Key_P);
  Tick();
  EXPECT_TRUE(frm->lblSimComplete->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Seam(*frm).OtherCurveReady(); }, 60'000));

  Key(Qt::Key_K);
  EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Off);
  EXPECT_FALSE(Seam(*frm).LeftSceneBox()->isVisible());
  EXPECT_EQ(frm->SceneBox->geometry().left(), 0);
  // The single view as it was before K: the stepped run, at the cursor the keys left.
  EXPECT_EQ(Seam(*frm).Replay().Model(), TPathModel::Stepped);
  TRunRecord stepped = KRunA;
  auto single = Window(KClient);
  stepped.Cursor = KSteps - 1;
  stepped.Speed = 2000;
  stepped.View = view;
  single->OpenRun(stepped);
  single->GLTimerTimer(single->GLTimer);  // to the end, complete
  ASSERT_TRUE(QTest::qWaitFor([&] { return Seam(*single).OtherCurveReady(); }, 60'000));
  EXPECT_TRUE(SamePixels(Seam(*frm).ScenePicture(), Seam(*single).ScenePicture()));
}

// At a width where one half's readout takes a line more than the other's, the scenes' one
// window leaves that line to its readout: the screen shows the label there, not the paper.
TEST_F(CompareKeys, ATallerReadoutIsNotCoveredByTheOtherScene) {
  // Wholly on the test screen at ratio 2 too, where the screen's pixels can be read.
  frm->setGeometry(0, 0, 585, 480);
  // A chosen run's readout, named by its start and velocity, fills the strip when paused.
  TRunRecord chosen = KRunA;
  chosen.Seed.reset();
  frm->OpenRun(chosen);
  Key(Qt::Key_K);
  Key(Qt::Key_P);
  ASSERT_EQ(Seam(*frm).CompareMode(), TMode::Models);
  QApplication::processEvents();
  QLabel& readout = *Seam(*frm).LeftReadout();
  const QRect leftScene = Seam(*frm).LeftSceneBox()->geometry();
  const QRect rightScene = frm->SceneBox->geometry();
  ASSERT_GT(leftScene.top(), rightScene.top()) << "the left readout has a line more here";
  // The label's part beside the right scene's top rows.
  const QRect between = QRect(leftScene.left(), rightScene.top(), leftScene.width(),
                              leftScene.top() - rightScene.top())
                            .intersected(readout.geometry());
  ASSERT_GE(between.height(), 10) << "a line of the readout";
  const double ratio = frm->devicePixelRatioF();
  const auto device = [ratio](QRect r) {
    return QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toRect();
  };
  const QImage label = readout.grab().toImage().copy(device(between.translated(-readout.pos())));
  QImage screen;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        // The screen's own pixels, whichever window they come from.
        const QPoint at = frm->mapToGlobal(between.topLeft());
        screen = frm->screen()
                     ->grabWindow(0, at.x(), at.y(), between.width(), between.height())
                     .toImage();
        return SamePixels(screen, label);
      },
      10'000));
  EXPECT_TRUE(SamePixels(screen, label)) << "the readout's last line shows";
  ExpectScreenShowsBothScenes(*frm);
}

// The previous run on the left, this one on the right; a new run moves the right one over, and
// the tables say which is which.
TEST_F(CompareKeys, PreviousRunModeMovesTheRightRunLeft) {
  frm->OpenRun(KRunA);
  Key(Qt::Key_K, Qt::ShiftModifier);
  EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Off) << "no run before the first";
  EXPECT_TRUE(fake->Errors.isEmpty()) << "nothing has gone wrong: a beep says so";
  EXPECT_EQ(fake->Beeps, 1);
  const std::vector<TVector2> pointsA = Seam(*frm).Points();
  frm->OpenRun(KRunB);
  const std::vector<TVector2> pointsB = Seam(*frm).Points();
  Tick(3);
  Key(Qt::Key_K, Qt::ShiftModifier);
  ASSERT_EQ(Seam(*frm).CompareMode(), TMode::PreviousRun);
  EXPECT_TRUE(frm->actComparePrevious->isChecked());
  const auto points = [](const TReplay& replay) {
    return std::vector<TVector2>(replay.Path().begin(), replay.Path().end());
  };
  EXPECT_EQ(points(Seam(*frm).LeftReplay()), pointsA);
  EXPECT_EQ(Seam(*frm).Points(), pointsB);
  EXPECT_EQ(Seam(*frm).LeftReplay().Cursor().Pos(), 3000) << "the shared cursor";
  EXPECT_EQ(Seam(*frm).LeftSceneBox()->accessibleName().toStdString(), "Left table: previous run");
  EXPECT_EQ(frm->SceneBox->accessibleName().toStdString(), "Right table: current run");
  EXPECT_TRUE(Seam(*frm).LeftSceneBox()->accessibleDescription().startsWith("Table, step 3001 of 20000"));
  EXPECT_EQ(Seam(*frm).LeftReadout()->accessibleName(), Seam(*frm).LeftReadoutShown());

  Seam(*frm).NewRunFrom(TRunStart{{0.5, 0.5}, {0.001, -0.009}});
  EXPECT_EQ(points(Seam(*frm).LeftReplay()), pointsB) << "the right run moved over";
  EXPECT_EQ(Seam(*frm).LeftReplay().Cursor().Pos(), 0);
  Key(Qt::Key_Left, Qt::AltModifier);  // back to B: the run before it, A, on the left
  EXPECT_EQ(Seam(*frm).Points(), pointsB);
  EXPECT_EQ(points(Seam(*frm).LeftReplay()), pointsA);

  Key(Qt::Key_K);  // from one mode to the other
  EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Models);
  EXPECT_EQ(Seam(*frm).LeftSceneBox()->accessibleName().toStdString(), "Left table: stepped path");
  Key(Qt::Key_K);
  EXPECT_EQ(frm->SceneBox->accessibleName().toStdString(), "Table");
}

// A path still being made holds both sides: neither cursor passes the points the other has.
TEST_F(CompareKeys, APathBeingMadeHoldsBothSides) {
  Seam(*frm).SetPathMaking(TPathMaking::OnRequest, 1000);
  frm->OpenRun(KRunA);
  Seam(*frm).MakeMore(KRunA.Steps);
  // The exact side is computed whole; the stepped run beside it is made afresh, its first 1000
  // points at once.
  Key(Qt::Key_K);
  ASSERT_FALSE(Seam(*frm).Replay().Making());
  ASSERT_TRUE(Seam(*frm).LeftReplay().Making());
  Tick(3);
  ExpectOneCursor(999, "held at the exact path's last point made");
  Seam(*frm).MakeMore(1500);
  Tick();
  ExpectOneCursor(1999, "on by the speed");
  Tick();
  ExpectOneCursor(2499, "held again");
}

// Short of memory for the second run, either mode says so and the single view stays as it was.
TEST_F(CompareKeys, WithoutMemoryForTheSecondRunTheSingleViewStays) {
  frm->OpenRun(KRunA);
  frm->OpenRun(KRunB);
  Tick(2);
  Key(Qt::Key_P);  // a command: the readout shown is the live one
  const QImage before = Seam(*frm).ScenePicture();
  fake->FailReserve = true;
  for (const auto mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    Key(Qt::Key_K, mods);
    EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Off);
    EXPECT_FALSE(frm->actCompare->isChecked());
    EXPECT_FALSE(frm->actComparePrevious->isChecked());
    EXPECT_EQ(Seam(*frm).Replay().Model(), TPathModel::Stepped);
    EXPECT_TRUE(SamePixels(Seam(*frm).ScenePicture(), before));
  }
  EXPECT_EQ(fake->Errors.size(), 2);
}

// Runs of different lengths: the shorter stops at its end and says so, the other goes on, and
// the panel says "Simulation complete." once both are. The shorter half is the single view of
// its run at its last point.
TEST_F(CompareKeys, TheShorterRunStopsAtItsEnd) {
  const TRunRecord shorter = Record({1.25, -3.5}, {0.0071, 0.0043}, 3000);
  const TRunRecord longer = Record({-6.0, 2.75}, {-0.0032, 0.0089}, 5000);
  frm->OpenRun(shorter);
  frm->OpenRun(longer);
  Key(Qt::Key_K, Qt::ShiftModifier);
  Tick(3);
  EXPECT_EQ(Seam(*frm).LeftReplay().State(), TReplayState::Complete);
  EXPECT_EQ(Seam(*frm).LeftReplay().Cursor().Pos(), 2999);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 3000);
  EXPECT_TRUE(Seam(*frm).LeftReadoutShown().startsWith("step 3000 of 3000 (100.0%)"));
  EXPECT_FALSE(frm->lblSimComplete->isVisible());
  Key(Qt::Key_P);
  EXPECT_TRUE(frm->actStepBack->isEnabled());
  Key(Qt::Key_Left);
  EXPECT_EQ(Seam(*frm).LeftReplay().Cursor().Pos(), 2999) << "still beyond its end";
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 2999);
  {
    const auto left = SingleView(KClient.width() / 2, shorter, 2999, false, {});
    const auto right =
        SingleView(KClient.width() - KClient.width() / 2, longer, 2999, true, {});
    ExpectHalvesAre(*frm, *left, *right);
  }
  frm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  Key(Qt::Key_P);
  Tick(2);
  EXPECT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete);
  EXPECT_TRUE(frm->lblSimComplete->isVisible());
  EXPECT_FALSE(frm->GLTimer->isActive());
}

// The previous-run view follows the history both ways: the left is always the run before the
// right; before the first run there is none, and the single view shows.
TEST_F(CompareKeys, PreviousRunViewFollowsTheHistory) {
  const TRunRecord runC = Record({3.0, 1.0}, {0.0051, -0.0077});
  const auto points = [](const TReplay& replay) {
    return std::vector<TVector2>(replay.Path().begin(), replay.Path().end());
  };
  frm->OpenRun(KRunA);
  const std::vector<TVector2> pointsA = Seam(*frm).Points();
  frm->OpenRun(KRunB);
  const std::vector<TVector2> pointsB = Seam(*frm).Points();
  frm->OpenRun(runC);
  const std::vector<TVector2> pointsC = Seam(*frm).Points();
  Key(Qt::Key_K, Qt::ShiftModifier);
  ASSERT_EQ(Seam(*frm).CompareMode(), TMode::PreviousRun);
  EXPECT_EQ(points(Seam(*frm).LeftReplay()), pointsB);
  Key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Seam(*frm).Points(), pointsB);
  EXPECT_EQ(points(Seam(*frm).LeftReplay()), pointsA) << "after Alt+Left";
  Key(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Seam(*frm).Points(), pointsC);
  EXPECT_EQ(points(Seam(*frm).LeftReplay()), pointsB) << "after Alt+Right";
  Key(Qt::Key_Left, Qt::AltModifier);
  Key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Seam(*frm).Points(), pointsA);
  EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Off) << "no run before the first";
  EXPECT_TRUE(fake->Errors.isEmpty());
}

// K, K gives back the single view exactly as it was: the stepped run, its cursor, its picture.
TEST_F(CompareKeys, KTwiceGivesBackTheSingleViewAsItWas) {
  frm->OpenRun(KRunA);
  Tick(3);
  Key(Qt::Key_P);
  const QImage before = Seam(*frm).ScenePicture();
  const QString readout = Seam(*frm).ReadoutShown();
  Key(Qt::Key_K);
  ASSERT_EQ(Seam(*frm).CompareMode(), TMode::Models);
  Key(Qt::Key_K);
  EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Off);
  EXPECT_EQ(Seam(*frm).Replay().Model(), TPathModel::Stepped);
  EXPECT_FALSE(frm->actSwitchModel->isChecked());
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 3000);
  EXPECT_EQ(Seam(*frm).ReadoutShown(), readout);
  EXPECT_TRUE(SamePixels(Seam(*frm).ScenePicture(), before));
}

// A run opened while the compare view shows opens as its record says: a single run single, a
// pair as a pair.
TEST_F(CompareKeys, ARunOpensAsItsRecordSays) {
  frm->OpenRun(KRunA);
  Key(Qt::Key_K);
  ASSERT_EQ(Seam(*frm).CompareMode(), TMode::Models);
  frm->OpenRun(KRunB);
  EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Off) << "a single run opens single";
  EXPECT_EQ(Seam(*frm).Replay().Model(), TPathModel::Stepped);
  TRunRecord pair = KRunB;
  pair.Compare.With = TCompareWith::OtherModel;
  frm->OpenRun(pair);
  EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Models);
  TRunRecord previous = KRunB;
  previous.Compare = {TCompareWith::Run, KRunA.Start, KRunA.Velocity, 5000, TPathModel::Exact, {}};
  frm->OpenRun(previous);
  ASSERT_EQ(Seam(*frm).CompareMode(), TMode::PreviousRun);
  EXPECT_EQ(Seam(*frm).LeftReplay().Path().size(), 5000u);
  EXPECT_EQ(Seam(*frm).LeftReplay().Model(), TPathModel::Exact);
  Key(Qt::Key_K, Qt::ShiftModifier);
  frm->OpenRun(KRunA);
  EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Off);
}

// Without a run there is nothing to compare: K and Shift+K beep and the single view stays; a
// first run refused for memory does not speak of a current one.
TEST_F(CompareKeys, WithoutARunThereIsNothingToCompare) {
  fake->FailReserve = true;
  Key(Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(fake->Errors.size(), 1);
  EXPECT_FALSE(fake->Errors[0].contains("current one")) << fake->Errors[0].toStdString();
  fake->FailReserve = false;
  for (const auto mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    Key(Qt::Key_K, mods);
    EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Off);
    EXPECT_FALSE(frm->actCompare->isChecked());
    EXPECT_FALSE(frm->actComparePrevious->isChecked());
  }
  EXPECT_EQ(fake->Beeps, 2);
  EXPECT_EQ(fake->Errors.size(), 1);
  EXPECT_EQ(Seam(*frm).Replay().Model(), TPathModel::Stepped) << "the runs to come unchanged";
}

// The other model's curve belongs to its side's own run: K, K, a new run, K shows the new run's
// curve on the left, not the one of the run compared before (the left half is the single view of
// the new stepped run, plot and all).
TEST_F(CompareKeys, TheOtherCurveIsAlwaysItsSidesOwn) {
  TRunRecord golden = Record({0.5, -3.0}, {0.0061803398874989, 0.01});
  golden.View = {.Plot = true};
  frm->OpenRun(golden);
  Key(Qt::Key_P);
  Key(Qt::Key_K);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Seam(*frm).OtherCurveReady() && Seam(*frm).LeftOtherCurveReady(); }, 60'000));
  Key(Qt::Key_K);
  Seam(*frm).NewRunFrom(TRunStart{{0.5, -3.0}, {0.01, 0.005}});
  Key(Qt::Key_P);
  Key(Qt::Key_K);
  ASSERT_EQ(Seam(*frm).CompareMode(), TMode::Models);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Seam(*frm).OtherCurveReady() && Seam(*frm).LeftOtherCurveReady(); }, 60'000));
  QApplication::processEvents();
  TRunRecord half = Record({0.5, -3.0}, {0.01, 0.005});
  half.Seed.reset();
  const auto left = SingleView(KClient.width() / 2, half, 0, true, {.Plot = true});
  half.Model = TPathModel::Exact;
  const auto right = SingleView(KClient.width() - KClient.width() / 2, half, 0, true, {.Plot = true});
  ExpectHalvesAre(*frm, *left, *right);
}

}  // namespace
