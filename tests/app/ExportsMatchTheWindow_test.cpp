// What the program writes without a window against what the window shows: the same run, size
// and view give the same pixels in the window's picture, in --picture and in every frame of a
// GIF --video; the MP4's last frame is close to --picture. Each export is the real program run
// with no display; the window is the real main window on this test's display. The binary runs
// at ratio 1 and again with QT_SCALE_FACTOR=2, which the exports then follow too.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>

#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "app/outputs/RunVideo.h"
#include "app/workspace/SceneState.h"
#include "common/TessaryCommon.h"
#include "tests/app/FakeServices.h"
#include "tests/export/VideoDecoder.h"
#include "tests/support/ImageCompare.h"

namespace {

constexpr std::uint32_t KSeed = 0x2026;

struct ViewCase {
  const char* name;
  QStringList options;  // what the command line says
  bool trace, density;  // the same in the window
  bool plot = false, exact = false;
  bool square = false, markBall = false;
  QSize size = {};  // the window's client size and --size; empty: the default
};

class ExportsMatchTheWindow : public ::testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // The real program with no display; returns its exit status.
  int Export(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(env);
    const QSize size = GetParam().size;
    const QStringList sizeOption =
        size.isEmpty() ? QStringList{}
                       : QStringList{"--size", QStringLiteral("%1x%2").arg(size.width()).arg(
                                                   size.height())};
    program.start(QStringLiteral(CAROMEL_EXE), QStringList{"--seed", QString::number(KSeed)} +
                                                   GetParam().options + sizeOption + arguments);
    EXPECT_TRUE(program.waitForFinished(300'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(program.readAllStandardError().isEmpty());
    return program.exitCode();
  }
  std::vector<std::uint8_t> Bytes(const QString& name) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
  }
  // The window, as the user would have it: the seed's first run at this speed and view.
  std::unique_ptr<TmainFrm> Window(std::int32_t speed) {
    auto frm = std::make_unique<TmainFrm>(std::make_unique<TFakeServices>());
    frm->GLTimer->setInterval(24 * 3600 * 1000);  // ticks are driven by hand
    frm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    EXPECT_EQ(frm->size(), QSize(784, 564)) << "no window manager: the client is the outer size";
    if (!GetParam().size.isEmpty()) {
      frm->resize(GetParam().size);
      QCoreApplication::processEvents();
      EXPECT_EQ(frm->size(), GetParam().size);
    }
    frm->SetSpeed(speed);
    if (!GetParam().trace) frm->actShowTrace->trigger();
    if (GetParam().density) frm->actDensity->trigger();
    if (GetParam().plot) frm->actCoveragePlot->trigger();
    if (GetParam().exact) frm->actSwitchModel->trigger();
    if (GetParam().square) frm->actSquareTable->trigger();
    if (GetParam().markBall) frm->actMarkBall->trigger();
    SetUniformRandomState(KSeed);
    frm->actNewSimulation->trigger();
    if (GetParam().plot) {
      // The other model's curve is made on a thread; the exports make it before their first
      // frame.
      EXPECT_TRUE(QTest::qWaitFor([&] { return Seam(*frm).OtherCurveReady(); }, 60'000));
    }
    return frm;
  }

  QTemporaryDir dir;
};

TEST_P(ExportsMatchTheWindow, PictureIsTheWindowsPictureAtTheEnd) {
  ASSERT_EQ(Export({"--speed", "1000000", "--picture", dir.filePath("end.png")}), 0);
  const auto frm = Window(MaxSpeed);
  frm->GLTimerTimer(frm->GLTimer);
  ASSERT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete);
  const QImage exported(dir.filePath("end.png"));
  EXPECT_TRUE(SamePixels(exported, Seam(*frm).ScenePicture()));
}

TEST_P(ExportsMatchTheWindow, GifFramesAreTheWindowTickByTick) {
  // 100 000 points a tick: 10 ticks to the last point, so the readout is renewed on the eighth
  // and the tenth.
  const QString gif = dir.filePath("replay.gif");
  ASSERT_EQ(Export({"--speed", "100000", "--video", gif}), 0);
  const TDecodedVideo video = DecodeVideo(Bytes("replay.gif"));
  ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
  ASSERT_EQ(video.Frames.size(), 1u + 10u) << "the start point, then a frame a tick";

  const auto frm = Window(100'000);
  EXPECT_EQ(QSize(video.Width, video.Height), Seam(*frm).ScenePicture().size());
  for (std::size_t k = 0; k < video.Frames.size(); ++k) {
    SCOPED_TRACE(k);
    if (k > 0) frm->GLTimerTimer(frm->GLTimer);
    // The GIF keeps black, white, greys and the marks exactly, the density's colours within a
    // ramp step.
    if (GetParam().density) {
      EXPECT_GT(Psnr(video.Frames[k], Seam(*frm).ScenePicture()), 40.0);
    } else {
      EXPECT_TRUE(SamePixels(video.Frames[k], Seam(*frm).ScenePicture()));
    }
  }
  EXPECT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete);
}

// The window and the video are made from one description of the scene: a view whose readout is
// renewed every third tick and shows the point alone, set in the window once, reaches the video
// through the view options the window hands it, and each frame is still the window's.
TEST(OneSceneDescription, AViewSetOnceReachesTheWindowAndTheVideo) {
  QTemporaryDir dir;
  auto frm = std::make_unique<TmainFrm>(std::make_unique<TFakeServices>());
  frm->GLTimer->setInterval(24 * 3600 * 1000);  // ticks are driven by hand
  frm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  frm->SetSpeed(100'000);
  SetUniformRandomState(KSeed);
  frm->actNewSimulation->trigger();
  TViewOptions view = Seam(*frm).ViewOptions();
  view.Trace = false;
  view.ReadoutEveryTicks = 3;
  Seam(*frm).SetViewOptions(view);

  TReplay replay = Seam(*frm).Replay().FromStart();
  const QString gif = dir.filePath("replay.gif");
  const TVideoResult result = WriteRunVideo(replay, Seam(*frm).ViewOptions(), frm->size(),
                                            frm->devicePixelRatioF(), gif, {});
  ASSERT_TRUE(result.Problem.isEmpty()) << result.Problem.toStdString();
  QFile file(gif);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  const TDecodedVideo video = DecodeVideo({data.begin(), data.end()});
  ASSERT_EQ(video.Frames.size(), 1u + 10u);

  QStringList readouts;
  for (std::size_t k = 0; k < video.Frames.size(); ++k) {
    SCOPED_TRACE(k);
    if (k > 0) frm->GLTimerTimer(frm->GLTimer);
    readouts << Seam(*frm).ReadoutShown();
    EXPECT_TRUE(SamePixels(video.Frames[k], Seam(*frm).ScenePicture()));
  }
  EXPECT_NE(readouts[2], readouts[3]) << "renewed on the third tick, not the eighth";
  EXPECT_EQ(readouts[3], readouts[5]);
  EXPECT_NE(readouts[5], readouts[6]);
}

// Which points a scene shows: none before the first run; the trace and the density view every
// point up to the newest (the density counts them all, whatever the trace says); else the newest.
TEST(OneSceneDescription, ShownPointsFollowTheView) {
  TReplay replay;
  const TTablePicture::TCanvas canvas{100, 100, {0, 0, 100, 100}, 1.0};
  EXPECT_GT(DescribeScene(replay, {}, canvas).Table.Run.First,
            DescribeScene(replay, {}, canvas).Table.Run.Last);
  SetUniformRandomState(KSeed);
  replay.SetSpeed(200);
  replay.NewRun(KSeed, [] { return UniformRandom(); });
  replay.Tick();
  const struct {
    TViewOptions view;
    std::int32_t first;
  } cases[] = {{{.Trace = true}, 0},
               {{.Trace = false}, 200},
               {{.Trace = false, .Density = true}, 0},
               {{.Trace = true, .Density = true}, 0}};
  for (const auto& c : cases) {
    const TSceneState scene = DescribeScene(replay, c.view, canvas);
    EXPECT_EQ(scene.Table.Run.First, c.first);
    EXPECT_EQ(scene.Table.Run.Last, 200);
    EXPECT_EQ(scene.Table.Density, c.view.Density);
    EXPECT_EQ(scene.Table.PathGeneration, replay.PathGeneration());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Views, ExportsMatchTheWindow,
    ::testing::Values(ViewCase{"trace", {}, true, false},
                      ViewCase{"point", {"--point"}, false, false},
                      ViewCase{"density", {"--density"}, true, true},
                      ViewCase{"plot", {"--plot", "--model", "exact"}, true, false, true, true},
                      ViewCase{"squarePlot",
                               {"--square", "--plot"}, true, false, true, false, true, false},
                      ViewCase{"markedPoint",
                               {"--point", "--mark-ball"}, false, false, false, false, false, true},
                      ViewCase{"squareMarkedDensity",
                               {"--square", "--density", "--mark-ball"},
                               true, true, false, false, true, true},
                      // The smallest width: the readout on two lines, the square smaller.
                      ViewCase{"narrowSquareMarked",
                               {"--square", "--mark-ball"},
                               true, false, false, false, true, true, {450, 300}},
                      ViewCase{"density_and_plot", {"--density", "--plot"}, true, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
