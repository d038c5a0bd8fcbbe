#pragma once

// What the scene shows of a replay where it stands: one description, made from the replay, the
// view options and the canvas, that the window and every export draw from. Both follow it, so
// an export shows the screen's pixels by construction, and a change of what a view shows is
// made here once.

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "app/outputs/CornerPanel.h"
#include "app/outputs/CoveragePlot.h"
#include "app/workspace/ViewOptions.h"
#include "render/TablePicture.h"
#include "sim/Coverage.h"
#include "sim/Replay.h"

struct TSceneState {
  // The table's picture: the path's points (not owned) and their generation, the points shown,
  // trace or density, on the canvas.
  TTablePicture::TState Table;
  // Where the corner panel lies on the canvas: the coverage plot when the view shows it, above
  // the density legend when the view shows the density; empty when neither is shown (or no run
  // yet, or a table too small to hold them).
  CornerPanel::TPlace Plot;
  // The readout's text as it stands (made when asked: a frame that keeps its readout needs
  // none); TReadoutCadence says when a running replay shows it.
  QString Readout() const { return QString::fromStdString(Replay->ReadoutText()); }
  const TReplay* Replay = nullptr;
};

// The scene of replay in view on canvas (device pixels).
TSceneState DescribeScene(const TReplay& replay, const TViewOptions& view,
                          const TTablePicture::TCanvas& canvas);

// The corner panel a scene shows (a null image when it shows none): the coverage plot with the
// other model's first visits, when known, and the density legend for a most visited pixel of
// densityMax visits (the table's picture's, as it stands).
QImage DrawScenePlot(const TSceneState& scene, const TFirstVisits* otherVisits,
                     std::uint32_t densityMax);

// When a running replay's readout and plot are renewed: every view's ReadoutEveryTicks ticks,
// at the tick that ends the run, and at once after anything other than a tick (a command, a
// resize).
class TReadoutCadence {
 public:
  // Whether this change renews them. tick: the change is a tick; ticking: the replay still
  // moves on after it.
  bool Renews(bool tick, bool ticking, const TViewOptions& view) {
    if (tick && ++FTicksSince < view.ReadoutEveryTicks && ticking) return false;
    FTicksSince = 0;
    return true;
  }

 private:
  int FTicksSince = 0;
};
