#pragma once

// The tests' and benchmarks' view into the main window: its workspace, what each side shows
// and the parts of it they drive directly. Nothing of the program uses it.

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSize>
#include <QString>
#include <span>
#include <vector>

#include "app/window/CommandPanel.h"
#include "app/window/Commands.h"
#include "app/window/CoverageMapView.h"
#include "app/window/SideViews.h"
#include "app/window/WindowExports.h"
#include "app/window/mainWin.h"
#include "app/workspace/OtherCurveJob.h"

class TmainFrmSeam {
 public:
  explicit TmainFrmSeam(TmainFrm& window) : W(window) {}

  const TWorkspace& Workspace() const { return W.FWorkspace; }
  const TReplay& Replay() const { return W.FWorkspace.Current(); }
  const TViewOptions& ViewOptions() const { return W.FWorkspace.View(); }
  // Changes how the window shows its runs, as a command would, and refreshes.
  void SetViewOptions(const TViewOptions& view) {
    W.Handle([this, view] { W.FWorkspace.SetView(view); });
  }
  // How the window makes new paths (see TReplay::SetPathMaking), and, when on request, a
  // number of points more made now; the window shows them at its next tick or command.
  void SetPathMaking(TPathMaking making, std::int32_t madeAtOnce) {
    W.FWorkspace.SetPathMaking(making, madeAtOnce);
  }
  void MakeMore(std::int32_t count) { W.FWorkspace.MakeMore(count); }
  // The coverage map made only as ComputeMapCells asks; the view shows them at its next tick.
  void SetMapMaking(TPathMaking making) { W.FWorkspace.SetMapMaking(making); }
  std::int64_t ComputeMapCells(std::int64_t count) { return W.FWorkspace.ComputeMapCells(count); }
  TCoverageMapView& MapView() const { return *W.FMapView; }
  // A run the user chose, as aiming or the New Run dialog starts it.
  void NewRunFrom(const TRunStart& start) {
    W.Handle([this, start] { W.FWorkspace.NewRunFrom(start); });
  }
  // Steps a paused or finished replay to a point, as the stepping keys do.
  void StepTo(std::int64_t index) {
    W.Handle([this, index] { W.FWorkspace.StepTo(index); });
  }
  // Waits for the path being made on the worker; the window shows it at its next tick.
  void WaitUntilMade() { W.FWorkspace.WaitUntilMade(); }
  bool Paused() const { return Replay().State() == TReplayState::Paused; }
  std::uint32_t RunSeed() const { return Replay().Seed(); }
  TPointSource Path() const { return Replay().Path(); }
  // A copy of the run's points, to compare with a later run's.
  std::vector<TVector2> Points() const { return {Path().begin(), Path().end()}; }
  const TPlaybackCursor& Cursor() const { return Replay().Cursor(); }
  // The text of the live readout; the label shows it within a few frames, and at once after a
  // command or at the end of a replay.
  QString ReadoutText() const { return QString::fromStdString(Replay().ReadoutText()); }
  // The text the readout shows now.
  QString ReadoutShown() const { return W.FSides->Made(0)->ReadoutShown; }
  // Whether the coverage plot has the other model's curve of the current run.
  bool OtherCurveReady() const { return CurveReady(0); }
  bool ExportingVideo() const { return W.FExports->Writing(TWindowExports::TKind::Video); }
  bool ExportingPath() const { return W.FExports->Writing(TWindowExports::TKind::Path); }
  // The compare view: its mode, and the left side's replay, readout shown, curve and widgets.
  TmainFrm::TCompareMode CompareMode() const { return W.FWorkspace.Compare(); }
  const TReplay& LeftReplay() const { return W.FWorkspace.Side(1); }
  QString LeftReadoutShown() const {
    return W.FSides->Made(1) ? W.FSides->Made(1)->ReadoutShown : QString();
  }
  bool LeftOtherCurveReady() const { return CurveReady(1); }
  TSceneView* LeftScene() const { return W.FSides->View(1).Scene; }
  QWidget* LeftSceneBox() const { return W.FSides->View(1).Box; }
  QWidget* SceneBox() const { return W.FSides->View(0).Box; }
  QLabel* LeftReadout() const { return W.FSides->View(1).Readout; }
  const std::vector<std::vector<QAction*>>& CommandGroups() const { return W.FCommands->Groups(); }
  QMenu* ContextMenu() const { return W.FCommands->ContextMenu(); }
  TCommandPanel& Panel() const { return *W.FPanel; }
  QString HelpText() const { return W.HelpText(); }
  QSize OuterSize() const { return W.frameGeometry().size(); }
  // What the screen shows above the panel: the sides with their readouts, opaque.
  QImage ScenePicture() { return W.FSides->Picture(W.devicePixelRatioF()); }

 private:
  bool CurveReady(int side) const {
    if (side >= W.FWorkspace.SideCount() || !W.FSides->Made(side)) return false;
    const TReplay& replay = W.FWorkspace.Side(side);
    return !replay.Path().empty() &&
           W.FSides->Made(side)->Curve->Curve(TOtherCurveJob::OtherOf(replay)) != nullptr;
  }

  TmainFrm& W;
};

// The seam of a window: Seam(*frm).Replay().
inline TmainFrmSeam Seam(TmainFrm& window) {
  return TmainFrmSeam(window);
}
