#pragma once

// One aim with the mouse, from the press to the release: the press on the table sets the start,
// a drag sets the direction (the speed kept; Shift snaps it to a small slope), the release says
// which run to start. A press that moves less than Aiming::DragDistance is a click: its run
// keeps the velocity (the window starts it only for Ctrl+click). While it lasts, the gesture says what the readout shows and what
// the scene previews: the exact billiard's first wall hits from the start, with an arrow along
// the aimed direction while dragging. The window feeds it its mouse and keys; it changes
// nothing itself. Positions are the main window's logical pixels.

#include <QPointF>
#include <QString>
#include <optional>

#include "app/window/Aiming.h"
#include "common/TVector2.h"
#include "render/SceneView.h"
#include "sim/PathIntegrator.h"

class TAimGesture {
 public:
  // A press at position: starts an aim there when it lies on the table (Aiming::StartAt) and
  // returns whether it did. runVelocity: the current run's, none before the first run.
  bool Press(const Aiming::TSceneFrame& frame, QPointF position,
             std::optional<TVector2> runVelocity);
  // The pointer at position, snapping or not.
  void Move(const Aiming::TSceneFrame& frame, QPointF position, bool snap);
  // Shift pressed or let go with the pointer where it is.
  void SetSnap(const Aiming::TSceneFrame& frame, bool snap);
  // The release at position: the run to start; the aim ends.
  TRunStart Release(const Aiming::TSceneFrame& frame, QPointF position, bool snap);
  // Ends the aim with nothing started.
  void Cancel() { FActive = false; }

  bool Active() const { return FActive; }
  // Whether the pointer lies DragDistance or more from the press: a drag rather than a click.
  bool Dragging() const;
  // The run a release would start now: from the start with the aimed velocity while dragging,
  // else with the run's velocity (Aiming::DefaultVelocity before the first run).
  TRunStart Aimed() const;
  // Whether the aimed velocity was scaled down into the valid range.
  bool Scaled() const { return Dragging() && FAim.Scaled; }
  // The readout while aiming: the start, the velocity and its slope (as a fraction where it is
  // a small one), whether it was scaled down to fit, and how to finish.
  QString ReadoutText() const;
  // The preview on the canvas: the path's first Aiming::PreviewWallHits wall hits from the
  // start, and while dragging an arrow from the start along the aimed direction, as long as
  // the drag.
  TSceneView::TMarks Preview(const TTablePicture::TCanvas& canvas) const;

 private:
  void Aim(const Aiming::TSceneFrame& frame);

  bool FActive = false;
  TVector2 FStart;
  QPointF FPressedAt;
  QPointF FPointer;
  bool FSnap = false;
  // What a click keeps, and the step length a drag aims with.
  TVector2 FClickVelocity;
  double FSpeed = Aiming::DefaultSpeed;
  Aiming::TAimedVelocity FAim;
  // Where the arrow ends on the canvas (image coordinates).
  QPointF FArrowTip;
};
