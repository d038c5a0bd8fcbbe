// The compare view of the models (K) against the pair written without a window
// (--compare models): the window's picture at the end of the run is --picture, every frame of a
// GIF --video is the window after as many ticks, and the window's own Export Video writes that
// GIF's frames. Each export is the real program run with no display; the window is the real
// main window on this test's display, its client odd so that its halves differ by a column. The
// binary runs at ratio 1 and again with QT_SCALE_FACTOR=2, which the exports then follow too.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/workspace/SceneLayout.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "render/SceneView.h"
#include "common/TessaryCommon.h"
#include "sim/PlaybackCursor.h"
#include "tests/app/FakeServices.h"
#include "tests/app/ProgramWithoutDisplay.h"
#include "tests/export/VideoDecoder.h"
#include "tests/support/ImageCompare.h"

namespace {

constexpr std::uint32_t KSeed = 0x2026;
constexpr QSize KClient{901, 451};
// 100 000 points a tick: the start point, then ten ticks to the last point.
constexpr std::int32_t KSpeed = 100'000;
constexpr std::size_t KFrames = 1 + 10;

struct ViewCase {
  const char* name;
  QStringList options;                          // what the command line says
  bool trace, density, plot, square, markBall;  // the same in the window
};

class CompareMatchesTheWindow : public ::testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // The real program with no display, the window's seed, size and view: true when it wrote.
  bool Export(const QStringList& arguments) {
    const TProgramEnd end = RunWithoutDisplay(
        QStringList{"--seed", QString::number(KSeed), "--size",
                    QStringLiteral("%1x%2").arg(KClient.width()).arg(KClient.height()), "--compare",
                    "models"} +
        GetParam().options + arguments);
    EXPECT_TRUE(end.Errors.isEmpty()) << end.Errors.toStdString();
    return end.Normal && end.ExitCode == 0;
  }
  TDecodedVideo Decode(const QString& name) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray data = file.readAll();
    return DecodeVideo({data.begin(), data.end()});
  }
  // The window as the user would have it: the seed's first run at this speed and view, then K.
  std::unique_ptr<TmainFrm> Window(std::int32_t speed) {
    auto services = std::make_unique<TFakeServices>();
    fake = services.get();
    auto frm = std::make_unique<TmainFrm>(std::move(services));
    frm->GLTimer->setInterval(24 * 3600 * 1000);  // ticks are driven by hand
    frm->resize(KClient);
    frm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    EXPECT_EQ(frm->size(), KClient) << "no window manager: the client is the outer size";
    frm->SetSpeed(speed);
    const ViewCase& c = GetParam();
    if (!c.trace) frm->actShowTrace->trigger();
    if (c.density) frm->actDensity->trigger();
    if (c.plot) frm->actCoveragePlot->trigger();
    if (c.square) frm->actSquareTable->trigger();
    if (c.markBall) frm->actMarkBall->trigger();
    SetUniformRandomState(KSeed);
    frm->actNewSimulation->trigger();
    frm->actCompare->trigger();
    EXPECT_EQ(Seam(*frm).CompareMode(), TmainFrm::TCompareMode::Models);
    EXPECT_EQ(Seam(*frm).LeftReplay().Model(), TPathModel::Stepped);
    EXPECT_EQ(Seam(*frm).Replay().Model(), TPathModel::Exact);
    if (c.plot) {
      // Each side's other curve is made on a thread; the exports make them before their first
      // frame.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return Seam(*frm).OtherCurveReady() && Seam(*frm).LeftOtherCurveReady(); },
          60'000));
    }
    return frm;
  }
  // Whether a GIF frame is the window's picture: black, white, greys and the marks exactly, the
  // density's colours within a ramp step.
  ::testing::AssertionResult IsTheWindow(const QImage& frame, TmainFrm& frm) {
    const QImage window = Seam(frm).ScenePicture();
    if (!GetParam().density) {
      if (SamePixels(frame, window)) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "the pixels differ";
    }
    const double psnr = Psnr(frame, window);
    if (psnr > 40.0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "PSNR " << psnr;
  }

  QTemporaryDir dir;
  TFakeServices* fake = nullptr;  // owned by the window
};

TEST_P(CompareMatchesTheWindow, PictureIsTheWindowsPictureAtTheEnd) {
  ASSERT_TRUE(Export({"--speed", "1000000", "--picture", dir.filePath("end.png")}));
  const auto frm = Window(MaxSpeed);
  frm->GLTimerTimer(frm->GLTimer);
  ASSERT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete);
  ASSERT_EQ(Seam(*frm).LeftReplay().State(), TReplayState::Complete);
  const QImage exported(dir.filePath("end.png"));
  EXPECT_TRUE(SamePixels(exported, Seam(*frm).ScenePicture()));
}

TEST_P(CompareMatchesTheWindow, GifFramesAreTheWindowTickByTick) {
  ASSERT_TRUE(Export({"--speed", QString::number(KSpeed), "--video", dir.filePath("pair.gif")}));
  const TDecodedVideo video = Decode("pair.gif");
  ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
  ASSERT_EQ(video.Frames.size(), KFrames) << "the start point, then a frame a tick";

  const auto frm = Window(KSpeed);
  EXPECT_EQ(QSize(video.Width, video.Height), Seam(*frm).ScenePicture().size());
  for (std::size_t k = 0; k < video.Frames.size(); ++k) {
    SCOPED_TRACE(k);
    if (k > 0) frm->GLTimerTimer(frm->GLTimer);
    EXPECT_TRUE(IsTheWindow(video.Frames[k], *frm));
  }
  EXPECT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete);
  EXPECT_EQ(Seam(*frm).LeftReplay().State(), TReplayState::Complete);
}

// Export Video in the compare view writes the pair from its start, wherever the window stands:
// the frames --compare models --video writes.
TEST_P(CompareMatchesTheWindow, ExportVideoWritesThePairsGif) {
  ASSERT_TRUE(Export({"--speed", QString::number(KSpeed), "--video", dir.filePath("pair.gif")}));
  const TDecodedVideo pair = Decode("pair.gif");
  ASSERT_TRUE(pair.Error.isEmpty()) << pair.Error.toStdString();

  const auto frm = Window(KSpeed);
  frm->GLTimerTimer(frm->GLTimer);
  frm->GLTimerTimer(frm->GLTimer);
  fake->SaveAs = dir.filePath("window.gif");
  frm->actExportVideo->trigger();
  EXPECT_EQ(fake->Progress.Total, static_cast<qint64>(KFrames));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Seam(*frm).ExportingVideo(); }, 120'000));
  EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();

  const TDecodedVideo video = Decode("window.gif");
  ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
  ASSERT_EQ(video.Frames.size(), pair.Frames.size());
  EXPECT_EQ(QSize(video.Width, video.Height), Seam(*frm).ScenePicture().size());
  for (std::size_t k = 0; k < video.Frames.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(SamePixels(video.Frames[k], pair.Frames[k]));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Views, CompareMatchesTheWindow,
    ::testing::Values(
        ViewCase{"trace", {}, true, false, false, false, false},
        ViewCase{"density_and_plot", {"--density", "--plot"}, true, true, true, false, false},
        ViewCase{"square_marked", {"--square", "--mark-ball"}, true, false, false, true, true},
        ViewCase{"point", {"--point"}, false, false, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The window's compare view against --compare models --picture of one chosen run (slope 1/2)
// at the window's size, in every view: the same picture, and each half shows its whole table
// below its readout (the top wall on the half's scene, under the readout's strip).
struct SizeCase {
  const char* name;
  QSize client;
  bool square, plot, trace, density;
};

class CompareLayout : public ::testing::TestWithParam<SizeCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QTemporaryDir dir;
};

TEST_P(CompareLayout, WindowIsThePictureAndNoReadoutCoversItsTable) {
  const SizeCase& c = GetParam();
  QStringList options{"--start", "0.5,-3", "--velocity", "0.002,0.001", "--steps", "200000",
                      "--speed", "1000000", "--size",
                      QStringLiteral("%1x%2").arg(c.client.width()).arg(c.client.height()),
                      "--compare", "models", "--picture", dir.filePath("pair.png")};
  if (c.square) options << "--square";
  if (c.plot) options << "--plot";
  if (!c.trace) options << "--point";
  if (c.density) options << "--density";
  const TProgramEnd end = RunWithoutDisplay(options);
  ASSERT_TRUE(end.Normal && end.ExitCode == 0) << end.Errors.toStdString();

  auto frm = std::make_unique<TmainFrm>(std::make_unique<TFakeServices>());
  frm->GLTimer->setInterval(24 * 3600 * 1000);  // ticks are driven by hand
  frm->resize(c.client);
  frm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  ASSERT_EQ(frm->size(), c.client);
  TRunRecord run;
  run.Start = {0.5, -3};
  run.Velocity = {0.002, 0.001};
  run.Steps = 200'000;
  run.Speed = MaxSpeed;
  run.View = {.Trace = c.trace, .Density = c.density, .Plot = c.plot, .Square = c.square};
  frm->OpenRun(run);
  frm->actCompare->trigger();
  ASSERT_EQ(Seam(*frm).CompareMode(), TmainFrm::TCompareMode::Models);
  frm->GLTimerTimer(frm->GLTimer);
  ASSERT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete);
  ASSERT_EQ(Seam(*frm).LeftReplay().State(), TReplayState::Complete);
  if (c.plot) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Seam(*frm).OtherCurveReady() && Seam(*frm).LeftOtherCurveReady(); },
        60'000));
  }
  const QImage window = Seam(*frm).ScenePicture();
  const QImage exported(dir.filePath("pair.png"));
  if (c.density) {
    EXPECT_GT(Psnr(exported, window), 40.0);
  } else {
    EXPECT_TRUE(SamePixels(exported, window));
  }
  for (TSceneView* scene : {Seam(*frm).LeftScene(), frm->Scene}) {
    const TTablePicture::TCanvas canvas = scene->Canvas();
    const QRectF table = SceneLayout::TableRect(canvas.View, canvas.Height);
    EXPECT_GE(table.top(), 0.0) << "the top wall lies on the scene, below the readout";
    EXPECT_LE(table.bottom(), canvas.Height) << "the bottom wall lies on the scene";
    EXPECT_GT(table.height(), 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CompareLayout,
    ::testing::Values(SizeCase{"default_stretched_plot", {784, 564}, false, true, true, false},
                      SizeCase{"default_stretched", {784, 564}, false, false, true, false},
                      SizeCase{"default_square_plot", {784, 564}, true, true, true, false},
                      SizeCase{"default_point_density", {784, 564}, false, true, false, true},
                      SizeCase{"smallest_stretched", {450, 150}, false, false, true, false},
                      SizeCase{"smallest_square", {450, 150}, true, false, true, false},
                      SizeCase{"wide_low_plot", {1201, 301}, false, true, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
