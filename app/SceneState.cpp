#include "app/SceneState.h"

TSceneState DescribeScene(const TReplay& replay, const TViewOptions& view,
                          const TTablePicture::TCanvas& canvas) {
  TSceneState scene;
  const TShownPoints shown = replay.Shown(view.AllPointsUpToNewest());
  scene.Table = {.Canvas = canvas,
                 .Points = replay.Path().data(),
                 .PathGeneration = replay.PathGeneration(),
                 .Run = shown,
                 .Density = view.Density,
                 .MarkBall = view.MarkBall};
  if (view.Plot && replay.State() != TReplayState::NoRun)
    scene.Plot = CoveragePlot::PlaceOn(canvas.Width, canvas.Height, canvas.View, canvas.Ratio);
  scene.Replay = &replay;
  return scene;
}

QImage DrawScenePlot(const TSceneState& scene, const std::vector<TCoverageSample>* otherCurve) {
  if (scene.Plot.Empty()) return {};
  return CoveragePlot::DrawReplay(scene.Plot.Size, scene.Table.Canvas.Ratio, *scene.Replay,
                                  otherCurve);
}
