/*
 * Carries out the window's commands on one or two replays and keeps the two in step. NewSimulation
 * and NewRunFrom reserve memory, store the old run's record, make the path, add the new record to
 * the history and then let RunChanged remake or drop the left side. The current run leads: model
 * and speed commands change it alone, and MakeLeftRun and Follow bring the left side after it. A
 * std::bad_alloc caught on the way becomes the text in FReport.
 */
#include "app/workspace/Workspace.h"

#include <algorithm>
#include <limits>
#include <new>

#include "app/workspace/NewRunForm.h"
#include "app/workspace/Side.h"
#include "app/window/WindowServices.h"
#include "common/TessaryCommon.h"

TWorkspace::TWorkspace(TWindowServices& services) : FServices(services) {
  Right().SetSpeed(static_cast<std::int32_t>(DefaultSpeed));
  Right().SetPathMaking(FMaking, FMadeAtOnce);
}

// --- What is shown ----------------------------------------------------------------------------

TRunRecord TWorkspace::CurrentRun() const {
  const TReplay& replay = Current();
  TRunRecord run;
  const bool made = replay.State() != TReplayState::NoRun;
  run.Start = replay.StartPoint();
  run.Velocity = replay.StartVelocity();
  run.Steps = made ? static_cast<std::int32_t>(replay.Path().size()) : replay.RunLength();
  run.Model = replay.Model();
  run.Speed = static_cast<std::int32_t>(replay.Speed());
  if (!replay.Chosen()) run.Seed = replay.Seed();
  run.View = FView;
  // How often the readout renews belongs to the window, not to the run, so the record gets the
  // default; ShowRun in turn keeps the window's value.
  run.View.ReadoutEveryTicks = TViewOptions{}.ReadoutEveryTicks;
  // Kept to the last point's index: in a run of 1000 steps a cursor at 1000 is recorded as 999.
  run.Cursor = made ? std::min<std::int64_t>(replay.Cursor().Pos(), run.Steps - 1) : 0;
  run.Paused = replay.State() == TReplayState::Paused;
  if (FCompare == TCompareMode::Models) {
    run.Compare.With = TCompareWith::OtherModel;
  } else if (FCompare == TCompareMode::PreviousRun && FRunBefore) {
    run.Compare = TCompareRecord{TCompareWith::Run, FRunBefore->Start, FRunBefore->Velocity,
                                 FRunBefore->Steps, FRunBefore->Model, FRunBefore->Seed};
  }
  return run;
}

std::int64_t TWorkspace::SharedCursor() const {
  std::int64_t cursor = 0;
  for (int i = 0; i < SideCount(); ++i) cursor = std::max(cursor, Side(i).Cursor().Pos());
  return cursor;
}

std::int64_t TWorkspace::LastSharedPoint() const {
  std::int64_t size = 0;
  for (int i = 0; i < SideCount(); ++i) {
    size = std::max(size, static_cast<std::int64_t>(Side(i).Path().size()));
  }
  return size - 1;
}

std::int64_t TWorkspace::SharedPageStep() const {
  std::int64_t step = 0;
  for (int i = 0; i < SideCount(); ++i) step = std::max(step, Side(i).PageStep());
  return step;
}

bool TWorkspace::AnyTicking() const {
  for (int i = 0; i < SideCount(); ++i) {
    if (Side(i).Ticking()) return true;
  }
  return false;
}

bool TWorkspace::AnyPaused() const {
  for (int i = 0; i < SideCount(); ++i) {
    if (Side(i).State() == TReplayState::Paused) return true;
  }
  return false;
}

bool TWorkspace::AnyMaking() const {
  for (int i = 0; i < SideCount(); ++i) {
    if (Side(i).Making()) return true;
  }
  return false;
}

bool TWorkspace::NeedsTicks() const {
  for (int i = 0; i < SideCount(); ++i) {
    if (Side(i).NeedsTicks()) return true;
  }
  return false;
}

bool TWorkspace::AllComplete() const {
  // The current run itself has to be complete; a left side without a run doesn't hold the answer
  // back.
  if (Current().State() != TReplayState::Complete) return false;
  for (int i = 1; i < SideCount(); ++i) {
    const TReplayState state = Side(i).State();
    if (state != TReplayState::Complete && state != TReplayState::NoRun) return false;
  }
  return true;
}

int TWorkspace::SidesComplete() const {
  int complete = 0;
  for (int i = 0; i < SideCount(); ++i) {
    if (Side(i).State() == TReplayState::Complete) ++complete;
  }
  return complete;
}

// --- Runs -------------------------------------------------------------------------------------

const QString& TWorkspace::NoMemoryForRun() const {
  static const QString keep =
      tr("There is not enough memory for a new simulation.\nThe current one is kept.");
  static const QString none =
      tr("There is not enough memory for a new simulation.\nTry a run of fewer steps.");
  return Current().State() == TReplayState::NoRun ? none : keep;
}

bool TWorkspace::ReservePath(TReplay& replay, const QString& problem) {
  try {
    FServices.ReservePath(replay);
  } catch (const std::bad_alloc&) {
    FReport = problem;
    return false;
  }
  return true;
}

void TWorkspace::NewSimulation() {
  // Memory comes before anything else is touched, so a refusal leaves the run, the history and the
  // next run's choice as they were.
  if (!ReservePath(Right(), NoMemoryForRun())) {
    FUnchanged = true;  // the window goes on showing what it showed
    return;
  }
  KeepCurrentRun();
  // Read before the drawing moves the generator on: this state is the run's seed.
  const std::uint32_t seed = UniformRandomState();
  Right().NewRun(
      seed, [] { return UniformRandom(); }, FNextRunChoice);
  FNextRunChoice = {};
  // Before RunChanged, because AddNewRun refreshes FRunBefore, from which the previous-run view's
  // left side is then remade.
  AddNewRun();
  RunChanged();
}

void TWorkspace::NewRunFrom(const TRunStart& start) {
  if (!ReservePath(Right(), NoMemoryForRun())) {
    FUnchanged = true;
    return;
  }
  KeepCurrentRun();
  Right().NewRun(start);
  FNextRunChoice = {};
  AddNewRun();
  RunChanged();
}

TRunStart TWorkspace::OfferedStart() const {
  return OfferedRun(Current(), FNextRunChoice);
}

bool TWorkspace::ShowRun(const TRunRecord& run) {
  TReplay& replay = Right();
  const std::int32_t length = replay.RunLength();
  // ReservePath gets only the replay, so the new length has to be set on it first; a refusal puts
  // the old one back.
  replay.SetRunLength(run.Steps);
  if (!ReservePath(replay, NoMemoryForRun())) {
    replay.SetRunLength(length);
    FUnchanged = true;
    return false;
  }
  replay.SetModel(run.Model);
  replay.SetSpeed(run.Speed);
  replay.NewRun(TRunStart{run.Start, run.Velocity}, run.Seed);
  FNextRunChoice = {};
  TViewOptions view = run.View;
  view.ReadoutEveryTicks = FView.ReadoutEveryTicks;
  FView = view;
  // The path is made from its start; the cursor goes back where it stood, paused or running
  // on from there (a path still being made shows up to the point made and climbs).
  const std::int64_t cursor = std::clamp<std::int64_t>(run.Cursor, 0, run.Steps - 1);
  // StepTo is for a paused or ended replay and a new run stands running, so it is paused, moved,
  // and resumed unless the record was paused. A record with cursor 5000 and 1000 steps lands on
  // 999.
  if (run.Paused || cursor > 0) {
    replay.TogglePause();
    replay.StepTo(cursor);
    if (!run.Paused) replay.TogglePause();
  }
  return true;
}

bool TWorkspace::OpenRun(const TRunRecord& run) {
  KeepCurrentRun();
  if (!ShowRun(run)) return false;
  AddNewRun();
  TakeRunBefore();
  // ShowCompare takes RunChanged's place here: it enters, remakes or leaves the compare view, and
  // for a pair with its own left run replaces the FRunBefore just taken from the history.
  ShowCompare(run.Compare);
  return true;
}

void TWorkspace::MoveInHistory(bool back) {
  // Stored before the history moves, while its current entry is still this run's, so that coming
  // back finds the cursor where it was left.
  KeepCurrentRun();
  const TRunRecord* run = back ? FHistory.GoBack() : FHistory.GoForward();
  if (!run) return;
  if (!ShowRun(*run)) {
    // The history has moved already; this takes the move back so that it agrees with the run still
    // shown.
    FHistory.Return(back);
    return;
  }
  LeaveMap();
  // In the previous-run view the left side is the run before the right one, wherever that is.
  TakeRunBefore();
  RunChanged();
}

void TWorkspace::KeepCurrentRun() {
  if (Current().State() == TReplayState::NoRun) return;
  FHistory.Update(CurrentRun());
}

void TWorkspace::AddNewRun() {
  LeaveMap();
  FHistory.Add(CurrentRun());
  TakeRunBefore();
}

void TWorkspace::TakeRunBefore() {
  if (const TRunRecord* previous = FHistory.Previous()) {
    FRunBefore = *previous;
  } else {
    // In the previous-run view this makes the next MakeLeftRun fail, and the view goes single.
    FRunBefore.reset();
  }
}

// --- The replay -------------------------------------------------------------------------------

void TWorkspace::Follow() {
  for (int i = 0; i < SideCount(); ++i) FSides[static_cast<std::size_t>(i)].Follow();
  // One speed for both: whatever changed it changed the current run's.
  if (Comparing()) Left().SetSpeed(static_cast<std::int32_t>(Current().Speed()));
}

void TWorkspace::Tick() {
  if (!Comparing()) {
    Right().Tick();
    return;
  }
  Follow();
  // A side still being made limits both to its last made point: with 4000 points made on one and
  // 6000 on the other, neither passes index 3999. A finished path sets no limit.
  std::int64_t upTo = std::numeric_limits<std::int64_t>::max();
  for (const TReplay& replay : FSides) {
    if (replay.Making()) upTo = std::min<std::int64_t>(upTo, replay.MadeCount() - 1);
  }
  for (TReplay& replay : FSides) replay.Tick(upTo);
}

void TWorkspace::TogglePause() {
  // Every side pauses when any runs, and all resume; a side at its end stays complete.
  const bool running = AnyTicking();
  for (int i = 0; i < SideCount(); ++i) {
    TReplay& replay = FSides[static_cast<std::size_t>(i)];
    // With one side running and one paused, only the running one is toggled, so both end paused;
    // with none running, each is toggled.
    if (!Comparing() || replay.Ticking() == running) replay.TogglePause();
  }
}

void TWorkspace::SetSpeed(std::int32_t speed) {
  Right().SetSpeed(speed);
}

void TWorkspace::DoubleSpeed() {
  Right().DoubleSpeed();
}

void TWorkspace::HalveSpeed() {
  Right().HalveSpeed();
}

void TWorkspace::StepTo(std::int64_t index) {
  for (int i = 0; i < SideCount(); ++i) FSides[static_cast<std::size_t>(i)].StepTo(index);
}

void TWorkspace::SwitchModel() {
  // In the models' view the sides are the two models already.
  if (FCompare == TCompareMode::Models) return;
  try {
    Right().SwitchModel();
  } catch (const std::bad_alloc&) {
    FReport = tr(
        "There is not enough memory to follow the run with the other model.\nThe current path "
        "is kept.");
  }
}

void TWorkspace::SetView(const TViewOptions& view) {
  FView = view;
}

// --- The compare view -------------------------------------------------------------------------

void TWorkspace::ToggleCompare(TCompareMode mode) {
  if (FCompare == mode) {
    LeaveCompare();
    return;
  }
  // Nothing to compare yet, or no run before this one: a beep says there is nothing to show.
  if (Current().State() == TReplayState::NoRun ||
      (mode == TCompareMode::PreviousRun && !FHistory.Previous())) {
    FServices.Beep();
    return;
  }
  // A run file's pair may have put its own left run in FRunBefore; this command asks for the
  // history's.
  if (mode == TCompareMode::PreviousRun) TakeRunBefore();
  EnterCompare(mode);
}

void TWorkspace::ShowCompare(const TCompareRecord& compare) {
  switch (compare.With) {
    case TCompareWith::Nothing:
      // A single run opens single, in its own model.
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
      TRunRecord pair = CurrentRun();
      pair.Compare = compare;
      FRunBefore = SideRuns(pair).front();
      if (FCompare == TCompareMode::PreviousRun) {
        RunChanged();
      } else {
        EnterCompare(TCompareMode::PreviousRun);
      }
      return;
    }
  }
}

void TWorkspace::EnterCompare(TCompareMode mode) {
  // K again gives back the single view as it was, model included.
  if (mode == TCompareMode::Models && FCompare != TCompareMode::Models) {
    FModelBeforeCompare = Current().Model();
  }
  FCompare = mode;
  if (!MakeLeftRun()) LeaveCompare();
}

void TWorkspace::LeaveCompare(bool restoreModel) {
  // Worked out while FCompare still tells the mode, but carried out after it is Off, since
  // SwitchModel does nothing in the models' view.
  const bool switchBack = restoreModel && FCompare == TCompareMode::Models &&
                          Current().Model() != FModelBeforeCompare;
  FCompare = TCompareMode::Off;
  // The left run's memory goes.
  Left() = TReplay();
  // A fresh replay's generation can repeat one already seen, so this count keeps PathKey
  // different: generation 1 gives (1 << 32) ^ 1 before and (2 << 32) ^ 1 after.
  ++FResets[1];
  if (switchBack) SwitchModel();
}

void TWorkspace::RunChanged() {
  // The request is cleared whether or not it is followed, so it holds for one run change only.
  // EnterCompare makes the left side itself, hence the return.
  if (const TCompareMode asked = std::exchange(FCompareWhenRun, TCompareMode::Off);
      asked != TCompareMode::Off && !Comparing() && Current().State() != TReplayState::NoRun) {
    EnterCompare(asked);
    return;
  }
  if (Comparing() && !MakeLeftRun()) LeaveCompare();
}

bool TWorkspace::MakeLeftRun() {
  if (Current().State() == TReplayState::NoRun) return false;
  TRunRecord record = CurrentRun();
  if (FCompare == TCompareMode::PreviousRun) {
    if (!FRunBefore) return false;
    record.Compare = TCompareRecord{TCompareWith::Run, FRunBefore->Start, FRunBefore->Velocity,
                                    FRunBefore->Steps, FRunBefore->Model, FRunBefore->Seed};
  }
  const std::vector<TRunRecord> sides = SideRuns(record);
  TRunRecord left = sides.front();
  left.Speed = static_cast<std::int32_t>(Current().Speed());
  Left().SetRunLength(left.Steps);
  const QString noMemory =
      tr("There is not enough memory for a second run beside this one.\nThe single view is "
         "kept.");
  if (!ReservePath(Left(), noMemory)) return false;
  // They differ only in the models' view, where the right side has to be exact. Done after the
  // left side's memory is granted, so that a refusal there leaves the current run's model alone.
  if (sides.back().Model != Current().Model()) {
    try {
      Right().SwitchModel();
    } catch (const std::bad_alloc&) {
      FReport = noMemory;
      return false;
    }
  }
  // Set again because LeaveCompare replaces the left replay with a fresh one, and before
  // StartSide, which starts the path.
  Left().SetPathMaking(FMaking, FMadeAtOnce);
  StartSide(Left(), left);
  MatchLeftCursor();
  return true;
}

void TWorkspace::MatchLeftCursor() {
  const TReplayState state = Current().State();
  const std::int64_t cursor = Current().Cursor().Pos();
  // A new left run stands running at its first point.
  if (state == TReplayState::Running && cursor == 0) return;
  // Paused first so that it can be stepped: a current run paused at 500 leaves the left paused at
  // 500, one running at 500 sets it going again from there.
  Left().TogglePause();
  Left().StepTo(cursor);
  // Beside a finished run it runs on from there: to its own end, or on beyond a shorter one.
  if (state != TReplayState::Paused) Left().TogglePause();
}

// --- The coverage map -------------------------------------------------------------------------

void TWorkspace::ToggleMap() {
  if (MapShown()) {
    LeaveMap();
  } else {
    ShowMap();
  }
}

void TWorkspace::ShowMap() {
  if (Current().State() == TReplayState::NoRun) {
    FServices.Beep();
    return;
  }
  TCoverageMapGrid grid;
  grid.Start = Current().StartPoint();
  grid.Steps = Current().RunLength();
  if (FMapMaking == TPathMaking::Background) {
    FMap.Start(grid);
  } else {
    FMap.Prepare(grid);
  }
}

void TWorkspace::StartMapCell(std::int64_t cell) {
  // A click off the grid, or after the map has gone, does nothing and leaves no message.
  if (!MapShown() || cell < 0 || cell >= FMap.Grid().CellCount()) return;
  // The new run leaves the map (AddNewRun); refused, it changed nothing and the map stays.
  NewRunFrom(FMap.CellRun(cell));
}
