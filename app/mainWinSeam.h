#pragma once

// The tests' and benchmarks' view into the main window: the state it keeps to itself (the
// replay, the view options, the readout shown, the commands) and the parts of it they drive
// directly. Nothing of the program uses it.

#include <QImage>
#include <QMenu>
#include <QSize>
#include <QString>
#include <span>
#include <vector>

#include "app/Commands.h"
#include "app/OtherCurveJob.h"
#include "app/mainWin.h"

class TmainFrmSeam {
 public:
  explicit TmainFrmSeam(TmainFrm& window) : W(window) {}

  const TReplay& Replay() const { return W.FReplay; }
  const TViewOptions& ViewOptions() const { return W.FView; }
  // Changes how the window shows its run, as a command would, and refreshes.
  void SetViewOptions(const TViewOptions& view) {
    W.Handle([this, view] { W.FView = view; });
  }
  // How the window makes new paths (see TReplay::SetPathMaking), and, when on request, a
  // number of points more made now; the window shows them at its next tick or command.
  void SetPathMaking(TPathMaking making, std::int32_t madeAtOnce) {
    W.FReplay.SetPathMaking(making, madeAtOnce);
  }
  void MakeMore(std::int32_t count) { W.FReplay.MakeMore(count); }
  // A run the user chose, as aiming or the New Run dialog starts it.
  void NewRunFrom(const TRunStart& start) {
    W.Handle([this, start] { W.NewRunFrom(start); });
  }
  // Steps a paused or finished replay to a point, as the stepping keys do.
  void StepTo(std::int64_t index) {
    W.Handle([this, index] { W.StepTo(index); });
  }
  // Waits for the path being made on the worker; the window shows it at its next tick.
  void WaitUntilMade() { W.FReplay.WaitUntilMade(); }
  bool Paused() const { return W.FReplay.State() == TReplayState::Paused; }
  std::uint32_t RunSeed() const { return W.FReplay.Seed(); }
  std::span<const TVector2> Path() const { return W.FReplay.Path(); }
  // A copy of the run's points, to compare with a later run's.
  std::vector<TVector2> Points() const { return {Path().begin(), Path().end()}; }
  const TPlaybackCursor& Cursor() const { return W.FReplay.Cursor(); }
  // The text of the live readout; the label shows it within a few frames, and at once after a
  // command or at the end of a replay.
  QString ReadoutText() const { return QString::fromStdString(W.FReplay.ReadoutText()); }
  // The text the readout shows now.
  QString ReadoutShown() const { return W.FReadoutShown; }
  // Whether the coverage plot has the other model's curve of the current run.
  bool OtherCurveReady() const {
    return !W.FReplay.Path().empty() &&
           W.FOtherCurve->Curve(TOtherCurveJob::OtherOf(W.FReplay)) != nullptr;
  }
  bool ExportingVideo() const { return W.FVideoExport != nullptr; }
  bool ExportingPath() const { return W.FPathExport != nullptr; }
  // The compare view: its mode, and the left side's replay and readout shown.
  TmainFrm::TCompareMode CompareMode() const { return W.FCompare; }
  const TReplay& LeftReplay() const { return W.FLeft; }
  QString LeftReadoutShown() const { return W.FLeftReadoutShown; }
  bool LeftOtherCurveReady() const {
    return W.FLeftCurve && !W.FLeft.Path().empty() &&
           W.FLeftCurve->Curve(TOtherCurveJob::OtherOf(W.FLeft)) != nullptr;
  }
  const std::vector<std::vector<QAction*>>& CommandGroups() const {
    return W.FCommands->Groups();
  }
  QMenu* ContextMenu() const { return W.FCommands->ContextMenu(); }
  QString HelpText() const { return W.HelpText(); }
  QSize OuterSize() const { return W.OuterSize(); }
  // What the screen shows above the panel: the scene with the readout, opaque.
  QImage ScenePicture() { return W.ScenePicture(); }

 private:
  TmainFrm& W;
};

// The seam of a window: Seam(*frm).Replay().
inline TmainFrmSeam Seam(TmainFrm& window) {
  return TmainFrmSeam(window);
}
