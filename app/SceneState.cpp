/*
 * Gathers a replay and the view options into one scene description, and paints the plot and
 * density legend that description calls for into a single image. The description holds the
 * replay's address rather than a copy, and drawing reads the first visits through it, so the
 * replay must outlive the scene.
 */
#include "app/SceneState.h"

#include <QPainter>

#include "app/DensityLegend.h"

TSceneState DescribeScene(const TReplay& replay, const TViewOptions& view,
                          const TTablePicture::TCanvas& canvas) {
  TSceneState scene;
  const TShownPoints shown = replay.Shown(view.AllPointsUpToNewest());
  scene.Table = {.Canvas = canvas,
                 .Points = replay.Path().data(),
                 .PathGeneration = replay.PathGeneration(),
                 .Run = shown,
                 .Density = view.Density};
  // With both options off, or with no run, Plot keeps its initial value.
  if ((view.Plot || view.Density) && replay.State() != TReplayState::NoRun) {
    scene.Plot = CoveragePlot::PlaceOn(canvas.Width, canvas.Height, canvas.View, canvas.Ratio,
                                       view.Plot, view.Density);
  }
  scene.Replay = &replay;
  return scene;
}

QImage DrawScenePlot(const TSceneState& scene, const TFirstVisits* otherVisits,
                     std::uint32_t densityMax) {
  // An empty placement yields a null image, so callers must check before drawing it.
  if (scene.Plot.Empty()) return {};
  const double ratio = scene.Table.Canvas.Ratio;
  QImage image(scene.Plot.Size, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  // A new QImage's pixels are uninitialised, so they are filled before painting.
  image.fill(Qt::black);
  QPainter painter(&image);
  const double width = scene.Plot.Size.width() / ratio;
  const double plotHeight = scene.Plot.PlotHeight / ratio;
  if (scene.Plot.PlotHeight > 0) {
    const TFirstVisits own = scene.Replay->FirstVisits();
    CoveragePlot::Paint(painter, width, plotHeight, ratio,
                        CoveragePlot::ReplayData(*scene.Replay, own, otherVisits));
  }
  // The legend takes the height left below the plot: at ratio 2, a size 240 high with PlotHeight
  // 200 moves the painter down 100 and leaves 20 for the legend. With PlotHeight 0 it fills the
  // image.
  if (scene.Plot.Size.height() > scene.Plot.PlotHeight) {
    painter.translate(0, plotHeight);
    DensityLegend::Paint(painter, width, scene.Plot.Size.height() / ratio - plotHeight, ratio,
                         densityMax);
  }
  return image;
}
