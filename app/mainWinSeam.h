#pragma once

// The tests' and benchmarks' view into the main window: the state it keeps to itself (the
// replay, the view options, the readout shown, the commands) and the parts of it they drive
// directly. Nothing of the program uses it.

#include <QImage>
#include <QMenu>
#include <QSize>
#include <QString>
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
  bool Paused() const { return W.FReplay.State() == TReplayState::Paused; }
  std::uint32_t RunSeed() const { return W.FReplay.Seed(); }
  const std::vector<TVector2>& Path() const { return W.FReplay.Path(); }
  const TPlaybackCursor& Cursor() const { return W.FReplay.Cursor(); }
  // The text of the live readout; the label shows it within a few frames, and at once after a
  // command or at the end of a replay.
  QString ReadoutText() const { return QString::fromStdString(W.FReplay.ReadoutText()); }
  // The text the readout shows now.
  QString ReadoutShown() const { return W.FReadoutShown; }
  // Whether the coverage plot has the other model's curve of the current run.
  bool OtherCurveReady() const {
    return W.FOtherCurve->Curve(W.FReplay.PathGeneration()) != nullptr;
  }
  bool ExportingVideo() const { return W.FVideoExport != nullptr; }
  bool ExportingPath() const { return W.FPathExport != nullptr; }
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
