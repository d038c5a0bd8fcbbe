#pragma once

// What the window shows of each side of the workspace: its scene, its readout above it and its
// coverage plot over it, with the other model's curve asked of a job of its own. One side or
// two, made and shown the same way; side 0, the current run, on the right. The sides' scenes
// share one native OpenGL window over all of them, so that a pair costs one context and one
// swap a frame, as one side does. Sides are placed by SceneLayout::SideRect, as every picture and
// video of them is. User-interface thread only.

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/workspace/SceneState.h"

class QLabel;
class QWidget;
class TOtherCurveJob;
class TReplay;
class TSceneView;
class TSceneWindow;
class TWorkspace;

class TSideViews : public QObject {
  Q_OBJECT

 public:
  struct TSideView {
    TSceneView* Scene = nullptr;
    // Where the scene lies on the window, and what a screen reader names and describes as the
    // table: the shared scene window shows through it.
    QWidget* Box = nullptr;
    QLabel* Readout = nullptr;
    TOtherCurveJob* Curve = nullptr;
    // The workspace's key of the points the scene holds (TWorkspace::PathKey).
    std::uint64_t PathKey = std::numeric_limits<std::uint64_t>::max();
    QString ReadoutShown;
    CornerPanel::TPlace PlotPlace;  // where the scene's corner panel stands; empty: none
  };

  // The views are children of window, over the area above its panel.
  TSideViews(const TWorkspace& workspace, QWidget& window);
  ~TSideViews() override;

  // The view of side index, made the first time it is asked for.
  TSideView& View(int index);
  const TSideView* Made(int index) const;
  // Where side index lies on the window.
  QRect SideRect(int index) const;
  // Places every side the workspace has, hides the others.
  void LayOut();
  // On: something of the window's own stands over the sides (the coverage map), and their
  // scenes, native windows that no widget can cover, are hidden meanwhile.
  void SetCovered(bool covered);
  // Each side's scene takes the view a window of its size would have, frame: the window
  // manager's frame around the client.
  void FollowSize(QSize frame);
  // The scenes show the sides' replays in the current view (their points, density, marks); a
  // side no longer shown lets go of its points. Returns each shown side's scene.
  std::vector<TSceneState> ShowScenes();
  // The plots and the readouts follow scenes (from ShowScenes).
  void ShowTexts(const std::vector<TSceneState>& scenes);
  // While the current side is aimed, its readout shows aim instead of the run's; empty: the run's.
  void SetAimReadout(const QString& aim);
  // A note after the current side's readout on the screen (not in pictures) until the next
  // command: where a click fell. Empty: none.
  void SetNote(const QString& note);
  // The tables' accessible names follow the compare mode.
  void NameTables();
  // What the screen shows above the panel: the sides with their readouts, opaque.
  QImage Picture(double ratio);

 signals:
  // A scene could not get the memory for the density view, or to draw its picture.
  void DensityOutOfMemory();
  void PictureOutOfMemory();

 private:
  void PlotOn(int index, const TSceneState& scene);
  // The panel follows the scene's place for it: moved as it stands where it can be, else drawn.
  void PlotAt(int index, const TSceneState& scene);
  void ShowReadouts();
  QString ReadoutOnScreen(int index) const;
  QString ReadoutInPicture(int index) const;

  const TWorkspace& FWorkspace;
  QWidget& FWindow;
  // The one native window of every side's scene, and the box that holds it.
  TSceneWindow* FScenes = nullptr;
  QWidget* FScenesBox = nullptr;
  std::vector<TSideView> FViews;
  QString FAimReadout;
  QString FNote;
  bool FCovered = false;
};
