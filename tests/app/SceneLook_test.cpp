// How the texts and marks over the table grow with the window, and where the corner panel
// stands so that the ball and the start stay in sight: the one rule in a table of sizes, the
// fonts it gives, and pictures whose ring and start mark the panel never covers. On Qt's
// offscreen platform.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

#include "app/outputs/CoveragePlot.h"
#include "app/outputs/RunVideo.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/SceneState.h"
#include "common/MarkColours.h"
#include "render/TablePicture.h"
#include "sim/Replay.h"

namespace {

TEST(SceneTextSize, FontsFollowTheOneRuleAndStayAtTheDefaultSize) {
  const struct {
    const char* name;
    QSize client;
    int readoutPixels;
  } cases[] = {
      {"default", {784, 564}, 11},       {"smaller", {500, 300}, 11},
      {"wide and low", {2400, 564}, 11}, {"twice", {1568, 1128}, 22},
      {"projector", {1560, 1120}, 22},   {"full HD", {1920, 1080}, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double scale = SceneLayout::ScaleOf(c.client);
    EXPECT_EQ(SceneLayout::ReadoutFont(scale).pixelSize(), c.readoutPixels);
    // The panel's font: the default size's for the panel's width at that size, times the scale.
    EXPECT_EQ(CoveragePlot::PanelFont(263 * scale, scale).pixelSize(), c.readoutPixels);
    // The strip holds at least a line of the grown font.
    EXPECT_GE(SceneLayout::ReadoutRect(c.client).height(),
              QFontMetrics(SceneLayout::ReadoutFont(scale)).height());
  }
  // A plot file keeps its own size's font.
  EXPECT_EQ(CoveragePlot::PanelFont(640).pixelSize(), 16);
}

TEST(SceneTextSize, RingAndStartMarkGrowWithTheWindow) {
  for (const double ratio : {1.0, 2.0}) {
    EXPECT_DOUBLE_EQ(TTablePicture::RingOuterRadius(ratio, 2.0),
                     2 * TTablePicture::RingOuterRadius(ratio));
    EXPECT_EQ(TTablePicture::StartMarkSize(ratio), 2 * TTablePicture::PointSize(ratio));
    EXPECT_EQ(TTablePicture::StartMarkSize(ratio, 2.0), 4 * TTablePicture::PointSize(ratio));
  }
}

// A short straight run from start to ball, stopped at its end.
struct TBallRun {
  TReplay Replay;
  TBallRun(TVector2 start, TVector2 ball) {
    constexpr int KSteps = 1000;
    Replay.SetRunLength(KSteps + 1);
    Replay.NewRun(1, [] { return 0.5; },
                  {start, TVector2{(ball.X - start.X) / KSteps, (ball.Y - start.Y) / KSteps}});
    Replay.TogglePause();
    Replay.StepTo(KSteps);
  }
};

int Count(const QImage& picture, QRgb colour) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) n += line[x] == colour ? 1 : 0;
  }
  return n;
}

TEST(ScenePanelPlace, NeverCoversTheBallOrTheStart) {
  const struct {
    const char* name;
    TVector2 start, ball;
  } runs[] = {
      {"ball top right", {-6, -6}, {6, 6}},
      {"ball in the top right corner", {-7, 7.5}, {7.9, 7.9}},
      {"ball top right, start top left", {-6, 6}, {6, 6.5}},
      {"ball top left, start top right", {6.5, 6}, {-6, 6}},
      {"start top right, ball bottom left", {6, 6}, {-6, -6}},
      {"ball in the middle", {0.2, 0.1}, {0, 0}},
  };
  const struct {
    const char* name;
    QSize client;
    bool square;
  } sizes[] = {
      {"default", {784, 564}, false},           {"default square", {784, 564}, true},
      {"projector square", {1560, 1120}, true}, {"full HD", {1920, 1080}, false},
      {"full HD square", {1920, 1080}, true},
  };
  for (const auto& size : sizes) {
    for (const bool density : {false, true}) {
      for (const auto& run : runs) {
        SCOPED_TRACE(std::string(size.name) + (density ? ", density, " : ", ") + run.name);
        TBallRun ball(run.start, run.ball);
        TViewOptions view{.Density = density, .Square = size.square, .MarkBall = true};
        const QImage bare = RunPicture(ball.Replay, view, size.client, 1.0);
        view.Plot = true;
        const QImage withPlot = RunPicture(ball.Replay, view, size.client, 1.0);
        ASSERT_GT(Count(bare, MarkColours::Ball), 0);
        ASSERT_GT(Count(bare, MarkColours::Start), 0);
        EXPECT_EQ(Count(withPlot, MarkColours::Ball), Count(bare, MarkColours::Ball));
        EXPECT_EQ(Count(withPlot, MarkColours::Start), Count(bare, MarkColours::Start));
        EXPECT_NE(withPlot, bare) << "the panel is shown";
      }
    }
  }
}

TEST(ScenePanelPlace, StandsBesideASquareTableWhenTheMarginHoldsIt) {
  const struct {
    const char* name;
    QSize client;
    bool beside;
  } cases[] = {
      {"full HD", {1920, 1080}, true},
      {"wide", {1400, 564}, true},
      {"default", {784, 564}, false},
      {"projector", {1560, 1120}, false},
  };
  TBallRun ball({-6, -6}, {6, 6});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect scene = SceneLayout::SceneRect(c.client);
    const TTablePicture::TCanvas canvas{scene.width(), scene.height(),
                                        SceneLayout::SceneViewport(c.client, 1.0, true), 1.0,
                                        SceneLayout::ScaleOf(c.client)};
    const CornerPanel::TPlace place =
        DescribeScene(ball.Replay, {.Plot = true, .Square = true}, canvas).Plot;
    ASSERT_FALSE(place.Empty());
    const QRectF table = SceneLayout::TableRect(canvas.View, canvas.Height);
    EXPECT_EQ(place.TopLeft.x() > table.right(), c.beside);
    EXPECT_LE(place.TopLeft.x() + place.Size.width(), canvas.Width);
  }
}

}  // namespace
