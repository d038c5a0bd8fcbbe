// The main window's compare view: a second replay on the left, ticked, paused and stepped with
// the window's own, shown by a second scene and readout laid out as a window of half the width.

#include <QLabel>
#include <algorithm>
#include <limits>
#include <new>

#include "app/OtherCurveJob.h"
#include "app/SceneLayout.h"
#include "app/mainWin.h"
#include "render/SceneView.h"

void TmainFrm::CreateLeftSide() {
  if (LeftScene) return;
  LeftScene = MakeScene(LeftSceneBox);
  LeftSceneBox->hide();

  lblLeftReadout = new QLabel(this);
  lblLeftReadout->setFont(lblReadout->font());
  lblLeftReadout->setPalette(lblReadout->palette());
  lblLeftReadout->setAutoFillBackground(true);
  lblLeftReadout->setAlignment(lblReadout->alignment());
  lblLeftReadout->setTextFormat(Qt::PlainText);
  lblLeftReadout->hide();

  FLeftCurve = new TOtherCurveJob(this);
  connect(FLeftCurve, &TOtherCurveJob::Ready, this, [this] {
    if (Comparing()) PlotOn(DescribeScene(FLeft, FView, LeftScene->Canvas()), *LeftScene, *FLeftCurve);
  });
}

void TmainFrm::ToggleCompare(TCompareMode mode) {
  if (FCompare == mode) {
    LeaveCompare();
    return;
  }
  // Nothing to compare yet, or no run before this one: the action has checked itself, the
  // refresh puts it back, and the beep says there is nothing to show.
  if (FReplay.State() == TReplayState::NoRun ||
      (mode == TCompareMode::PreviousRun && !FHistory.Previous())) {
    FServices->Beep();
    return;
  }
  if (mode == TCompareMode::PreviousRun) TakeRunBefore();
  EnterCompare(mode);
}

void TmainFrm::TakeRunBefore() {
  if (const TRunRecord* previous = FHistory.Previous()) {
    FRunBefore = *previous;
  } else {
    FRunBefore.reset();
  }
}

void TmainFrm::ShowCompare(const TCompareRecord& compare) {
  switch (compare.With) {
    case TCompareWith::Nothing:
      // A single run opens single; its model is the record's.
      if (Comparing()) LeaveCompare(false);
      return;
    case TCompareWith::OtherModel:
      if (FCompare == TCompareMode::Models) {
        RunChanged();
      } else {
        EnterCompare(TCompareMode::Models);
      }
      return;
    case TCompareWith::Run: {
      TRunRecord left;
      left.Start = compare.Start;
      left.Velocity = compare.Velocity;
      left.Steps = compare.Steps;
      left.Model = compare.Model;
      left.Seed = compare.Seed;
      FRunBefore = left;
      if (FCompare == TCompareMode::PreviousRun) {
        RunChanged();
      } else {
        EnterCompare(TCompareMode::PreviousRun);
      }
      return;
    }
  }
}

void TmainFrm::EnterCompare(TCompareMode mode) {
  CreateLeftSide();
  // K again gives back the single view as it was, model included.
  if (mode == TCompareMode::Models) FModelBeforeCompare = FReplay.Model();
  FCompare = mode;
  if (!MakeLeftRun()) {
    LeaveCompare();
    return;
  }
  if (FView.Density) {
    try {
      FServices->ReserveDensity(*LeftScene);
    } catch (const std::bad_alloc&) {
      FView.Density = false;
      Report(FNoMemoryForDensity);
    }
  }
  NameTables();
  LayOut();
  FormResize(this);
}

void TmainFrm::LeaveCompare(bool restoreModel) {
  const bool switchBack = restoreModel && FCompare == TCompareMode::Models &&
                          FReplay.Model() != FModelBeforeCompare;
  FCompare = TCompareMode::Off;
  // The left run's memory goes; its scene lets go of the points first, and takes the next
  // run's points whatever that run's generation.
  if (LeftScene) {
    LeftScene->SetPath(nullptr, 0);
    LeftScene->SetOverlay({}, {});
  }
  FLeft = TReplay();
  FLeftSceneGeneration = std::numeric_limits<std::uint64_t>::max();
  FLeftReadoutShown.clear();
  NameTables();
  LayOut();
  FormResize(this);
  if (!switchBack) return;
  if (FReplay.State() == TReplayState::NoRun) {
    FReplay.SetModel(FModelBeforeCompare);
  } else {
    SwitchModel();
  }
}

bool TmainFrm::MakeLeftRun() {
  TRunRecord run;
  if (FReplay.State() == TReplayState::NoRun) return false;
  if (FCompare == TCompareMode::Models) {
    run = CurrentRun();
    run.Model = TPathModel::Stepped;
  } else {
    if (!FRunBefore) return false;
    run = *FRunBefore;
  }
  FLeft.SetRunLength(run.Steps);
  try {
    FServices->ReservePath(FLeft);
    if (FCompare == TCompareMode::Models && FReplay.Model() == TPathModel::Stepped) {
      FReplay.SwitchModel();
    }
  } catch (const std::bad_alloc&) {
    Report(FNoMemoryForCompare);
    return false;
  }
  FLeft.SetModel(run.Model);
  FLeft.SetSpeed(static_cast<std::int32_t>(FReplay.Speed()));
  FLeft.SetPathMaking(TPathMaking::Background);
  FLeft.NewRun(TRunStart{run.Start, run.Velocity}, run.Seed);
  MatchLeftCursor();
  return true;
}

void TmainFrm::RunChanged() {
  if (Comparing() && !MakeLeftRun()) LeaveCompare();
}

void TmainFrm::MatchLeftCursor() {
  const TReplayState state = FReplay.State();
  const std::int64_t cursor = FReplay.Cursor().Pos();
  // A new left run stands running at its first point.
  if (state == TReplayState::Running && cursor == 0) return;
  FLeft.TogglePause();
  FLeft.StepTo(cursor);
  // Beside a finished run it runs on from there: to its own end, or on beyond a shorter one.
  if (state != TReplayState::Paused) FLeft.TogglePause();
}

void TmainFrm::TickReplays() {
  if (!Comparing()) {
    FReplay.Tick();
    return;
  }
  FReplay.Follow();
  FLeft.Follow();
  std::int64_t upTo = std::numeric_limits<std::int64_t>::max();
  for (const TReplay* replay : {&FReplay, &FLeft}) {
    if (replay->Making()) upTo = std::min<std::int64_t>(upTo, replay->MadeCount() - 1);
  }
  FReplay.Tick(upTo);
  FLeft.Tick(upTo);
}

std::int64_t TmainFrm::SharedCursor() const {
  if (!Comparing()) return FReplay.Cursor().Pos();
  return std::max(FReplay.Cursor().Pos(), FLeft.Cursor().Pos());
}

std::int64_t TmainFrm::LastSharedPoint() const {
  const auto size = [](const TReplay& replay) {
    return static_cast<std::int64_t>(replay.Path().size());
  };
  return (Comparing() ? std::max(size(FReplay), size(FLeft)) : size(FReplay)) - 1;
}

std::int64_t TmainFrm::SharedPageStep() const {
  if (!Comparing()) return FReplay.PageStep();
  return std::max(FReplay.PageStep(), FLeft.PageStep());
}

bool TmainFrm::AnyTicking() const {
  return FReplay.Ticking() || (Comparing() && FLeft.Ticking());
}

bool TmainFrm::AnyPaused() const {
  const auto paused = [](const TReplay& replay) {
    return replay.State() == TReplayState::Paused;
  };
  return paused(FReplay) || (Comparing() && paused(FLeft));
}

bool TmainFrm::AllComplete() const {
  if (FReplay.State() != TReplayState::Complete) return false;
  return !Comparing() || FLeft.State() == TReplayState::Complete ||
         FLeft.State() == TReplayState::NoRun;
}

TSceneState TmainFrm::RefreshLeftScene() {
  if (!Comparing()) return {};
  FLeft.Follow();
  // One speed for both: whatever changed it changed the right one's.
  FLeft.SetSpeed(static_cast<std::int32_t>(FReplay.Speed()));
  return ShowOnScene(*LeftScene, FLeft, FLeftSceneGeneration);
}

void TmainFrm::RefreshLeftReadout(const TSceneState& scene) {
  const QString text = scene.Readout();
  if (FLeftReadoutShown == text) return;
  FLeftReadoutShown = text;
  ShowReadout();
  lblLeftReadout->setAccessibleName(text);
  LeftSceneBox->setAccessibleDescription(TableDescription(FLeft));
}

void TmainFrm::NameTables() {
  switch (FCompare) {
    case TCompareMode::Off:
      SceneBox->setAccessibleName(tr("Table"));
      return;
    case TCompareMode::Models:
      LeftSceneBox->setAccessibleName(tr("Left table: stepped path"));
      SceneBox->setAccessibleName(tr("Right table: exact billiard"));
      return;
    case TCompareMode::PreviousRun:
      LeftSceneBox->setAccessibleName(tr("Left table: previous run"));
      SceneBox->setAccessibleName(tr("Right table: current run"));
      return;
  }
}
