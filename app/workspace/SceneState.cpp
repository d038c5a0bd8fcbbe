#include "app/workspace/SceneState.h"

#include <QPainter>
#include <utility>

#include "app/outputs/DensityLegend.h"

TSceneState DescribeScene(const TReplay& replay, const TViewOptions& view,
                          const TTablePicture::TCanvas& canvas) {
  TSceneState scene;
  const TShownPoints shown = replay.Shown(view.AllPointsUpToNewest());
  scene.Table = {.Canvas = canvas,
                 .Points = replay.Path(),
                 .PathGeneration = replay.PathGeneration(),
                 .Run = shown,
                 .Density = view.Density,
                 .MarkBall = view.MarkBall};
  if ((view.Plot || view.Density) && replay.State() != TReplayState::NoRun) {
    CornerPanel::TPlaceAsk ask;
    ask.Plot = view.Plot;
    ask.Legend = view.Density;
    ask.Scale = canvas.Scale;
    const TPointSource points = replay.Path();
    if (shown.First <= shown.Last && shown.Last >= 0 &&
        static_cast<std::size_t>(shown.Last) < points.size()) {
      // The ball and the start stay in sight with the ball's ring around them.
      ask.KeepClear = {TableGeometry::WindowPointOf(canvas.View, points[shown.Last]),
                       TableGeometry::WindowPointOf(canvas.View, points[0])};
      ask.Clearance = TTablePicture::RingOuterRadius(canvas.Ratio, canvas.Scale) + canvas.Ratio;
    }
    scene.Plot = CornerPanel::PlaceOn(canvas.Width, canvas.Height, canvas.View, canvas.Ratio, ask);
  }
  scene.Replay = &replay;
  return scene;
}

namespace {

// The plot's background changes only with the panel and the run's length, while its curves are
// renewed a few times a second: it is painted once and kept, one for each thread that draws.
struct TPlotBackground {
  QSize Size;
  double Ratio = 0;
  double Scale = 0;
  bool Light = false;
  std::int64_t RunLength = 0;
  QImage Image;
};

const QImage& PlotBackground(QSize size, double ratio, std::int64_t runLength,
                             const CoveragePlot::TStyle& style) {
  thread_local TPlotBackground kept;
  if (kept.Image.isNull() || kept.Size != size || kept.Ratio != ratio ||
      kept.Scale != style.Scale || kept.Light != style.Light || kept.RunLength != runLength) {
    kept = {};  // a failed painting below leaves nothing half made behind
    QImage image(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    QPainter painter(&image);
    CoveragePlot::PaintBackground(painter, size.width() / ratio, size.height() / ratio, ratio,
                                  runLength, style);
    painter.end();
    kept = {size, ratio, style.Scale, style.Light, runLength, std::move(image)};
  }
  return kept.Image;
}

}  // namespace

QImage DrawScenePlot(const TSceneState& scene, const TFirstVisits* otherVisits,
                     std::uint32_t densityMax) {
  if (scene.Plot.Empty()) return {};
  const double ratio = scene.Table.Canvas.Ratio;
  const CoveragePlot::TStyle style{.Scale = scene.Table.Canvas.Scale,
                                   .Light = scene.Table.Canvas.Light};
  const double width = scene.Plot.Size.width() / ratio;
  const double plotHeight = scene.Plot.PlotHeight / ratio;
  QImage image(scene.Plot.Size, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  // The plot's background covers its rows whole; the legend's are painted on black.
  if (scene.Plot.PlotHeight <= 0 || scene.Plot.Size.height() > scene.Plot.PlotHeight)
    image.fill(Qt::black);
  // A renewal a few times a second reads the replay's own first visits, never a copy.
  const TFirstVisits& own = scene.Replay->FirstVisitsSeen();
  const CoveragePlot::TData data = CoveragePlot::ReplayData(*scene.Replay, own, otherVisits);
  if (scene.Plot.PlotHeight > 0) {
    CornerPanel::Paste(image,
                        PlotBackground(QSize(scene.Plot.Size.width(), scene.Plot.PlotHeight),
                                       ratio, data.RunLength, style),
                        QPoint(0, 0));
  }
  QPainter painter(&image);
  if (scene.Plot.PlotHeight > 0)
    CoveragePlot::PaintRun(painter, width, plotHeight, ratio, data, style);
  if (scene.Plot.Size.height() > scene.Plot.PlotHeight) {
    painter.translate(0, plotHeight);
    DensityLegend::Paint(painter, width, scene.Plot.Size.height() / ratio - plotHeight, ratio,
                         densityMax, style);
  }
  return image;
}
