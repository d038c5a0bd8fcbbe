#pragma once

// What the window shows, without a widget: its sides (one run, or two side by side), the cursor,
// speed and view they share, the compare mode and the runs made so far. Every command of the
// window is a function here; the window forwards its commands, then shows the sides. Tests drive
// it directly.
//
// Side 0 is always the current run; side 1, while the compare view shows, the run beside it on
// the left (SideRuns makes the pair from the current run's record). A command that fails leaves
// a message (TakeReport) and, when it changed nothing at all, says so (TakeUnchanged).
// User-interface thread only.

#include <QCoreApplication>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "app/runs/RunHistory.h"
#include "app/runs/RunRecord.h"
#include "app/workspace/CoverageMapState.h"
#include "app/workspace/ViewOptions.h"
#include "sim/Replay.h"

class TWindowServices;

class TWorkspace {
  Q_DECLARE_TR_FUNCTIONS(TWorkspace)

 public:
  // The compare view: off; the current run with the exact billiard beside itself in the stepped
  // model (Models); the run before it in the history beside it (PreviousRun).
  enum class TCompareMode { Off, Models, PreviousRun };

  // services: memory reservation and the beep.
  explicit TWorkspace(TWindowServices& services);

  // --- What is shown ----------------------------------------------------------------------------
  // The sides shown: 1, or 2 in the compare view. Side(0) is the current run.
  int SideCount() const { return Comparing() ? 2 : 1; }
  const TReplay& Side(int index) const { return FSides[static_cast<std::size_t>(index)]; }
  const TReplay& Current() const { return FSides[0]; }
  // Names side index's path as it stands: it changes whenever the side's points do (a new run, a
  // model switched, the side made again after it went), so that a view holding the points knows
  // when to take them again.
  std::uint64_t PathKey(int index) const {
    const auto i = static_cast<std::size_t>(index);
    return (FResets[i] << 32) ^ FSides[i].PathGeneration();
  }
  const TViewOptions& View() const { return FView; }
  TCompareMode Compare() const { return FCompare; }
  bool Comparing() const { return FCompare != TCompareMode::Off; }
  const TRunHistory& History() const { return FHistory; }
  // The current run as it can be kept and made again (see TRunRecord), with its pair; before
  // the first run, the settings the next run would take.
  TRunRecord CurrentRun() const;
  // Where the shared cursor stands: the further of the sides (a shorter run stops at its end).
  std::int64_t SharedCursor() const;
  // The stepping keys' reach: the longer run's last point, and 1 % of it.
  std::int64_t LastSharedPoint() const;
  std::int64_t SharedPageStep() const;
  // Whether any side moves on with the ticks, stands paused, is being made; whether all ended.
  bool AnyTicking() const;
  bool AnyPaused() const;
  bool AnyMaking() const;
  bool NeedsTicks() const;
  bool AllComplete() const;
  // Sides shown complete now (the readouts renew when one ends).
  int SidesComplete() const;

  // --- Settings before the first run ------------------------------------------------------------
  void SetNextRunChoice(const TRunChoice& choice) { FNextRunChoice = choice; }
  void SetRunLength(std::int32_t length) { FSides[0].SetRunLength(length); }
  void SetModel(TPathModel model) { FSides[0].SetModel(model); }
  // Every side makes its paths this way.
  void SetPathMaking(TPathMaking making, std::int32_t madeAtOnce = TReplay::KMadeAtOnce) {
    FMaking = making;
    FMadeAtOnce = madeAtOnce;
    for (TReplay& side : FSides) side.SetPathMaking(making, madeAtOnce);
  }
  // Made on request: count points more of every side's path still being made.
  void MakeMore(std::int32_t count) {
    for (TReplay& side : FSides) {
      if (side.Making()) side.MakeMore(count);
    }
  }
  void WaitUntilMade() { FSides[0].WaitUntilMade(); }

  // --- Commands ---------------------------------------------------------------------------------
  // A new run drawn from the program's random generator (or the next run's choice).
  void NewSimulation();
  // A new run from a start the user chose; the model, length, speed and view kept.
  void NewRunFrom(const TRunStart& start);
  // The start a New Run dialog offers: the current run's, or the next run's choice.
  TRunStart OfferedStart() const;
  // Shows a run kept in a file or given on the command line as a new run in the history, as
  // its record says: a single run single, a pair as a pair.
  bool OpenRun(const TRunRecord& run);
  // Back or forward among the runs made, each made again from its record.
  void GoBack() { MoveInHistory(true); }
  void GoForward() { MoveInHistory(false); }
  // One tick: the sides move on together, neither beyond the points the other has made.
  void Tick();
  // Lets the sides take the points made since (the picture and the readout follow one count).
  void Follow();
  void TogglePause();
  void SetSpeed(std::int32_t speed);
  void DoubleSpeed();
  void HalveSpeed();
  // While paused (or ended): the shared cursor by delta, or to index, on every side.
  void StepBy(std::int64_t delta) { StepTo(SharedCursor() + delta); }
  void StepTo(std::int64_t index);
  // The current run with the other model, the cursor kept (nothing in the models' view).
  void SwitchModel();
  // The view the sides share.
  void SetView(const TViewOptions& view);
  // K and Shift+K: the compare view in mode, or the single view again when it shows in mode.
  // Without a run, or a run before this one for PreviousRun, it beeps and nothing changes.
  void ToggleCompare(TCompareMode mode);
  // The compare view a run's record asks for, beside the current run (the command line's pair).
  void ShowPair(const TCompareRecord& compare) { ShowCompare(compare); }
  // The compare view in mode as soon as a run shows: the command line asked for it before the
  // first run.
  void CompareOnceARunShows(TCompareMode mode) { FCompareWhenRun = mode; }

  // --- The coverage map ------------------------------------------------------------------------
  // The map of the current run's start and length over the whole area above the panel: which
  // directions and step lengths fill the table. It is made in the background, cell by cell;
  // a new run (of any kind) leaves it.
  const TCoverageMapState& Map() const { return FMap; }
  bool MapShown() const { return FMap.Shown(); }
  // G: the map of the current run, or the table again while it shows. Without a run it beeps.
  void ToggleMap();
  // A new map of the current run, cancelling the one on its way.
  void ShowMap();
  void LeaveMap() { FMap.Cancel(); }
  // A click on cell: its run as a new run in the history, and the table again. Refused for
  // memory, the map stays.
  void StartMapCell(std::int64_t cell);
  // The map's cells on a pool of threads (Background), or only as ComputeMapCells asks (any
  // other): for tests and a caller that drives the work itself.
  void SetMapMaking(TPathMaking making) { FMapMaking = making; }
  std::int64_t ComputeMapCells(std::int64_t count) { return FMap.ComputeSome(count); }

  // The message a command left, once; empty when none.
  QString TakeReport() { return std::exchange(FReport, {}); }
  // Whether the last command changed nothing at all (a new run refused for memory), once.
  bool TakeUnchanged() { return std::exchange(FUnchanged, false); }
  // Whether the last command changed nothing at all, without taking the answer.
  bool ChangedNothing() const { return FUnchanged; }

 private:
  TReplay& Right() { return FSides[0]; }
  TReplay& Left() { return FSides[1]; }
  bool ReservePath(TReplay& replay, const QString& problem);
  // Makes run on the current side, its cursor where it stood. False (and a message) when there
  // is no memory for it; nothing changed then.
  bool ShowRun(const TRunRecord& run);
  void MoveInHistory(bool back);
  // Keeps the current run's record in the history before a run replaces it; the new run's
  // once made.
  void KeepCurrentRun();
  void AddNewRun();
  // The current run has been replaced: the left side follows it (or the view goes single).
  void RunChanged();
  void EnterCompare(TCompareMode mode);
  // restoreModel: leaving the models' view, the current run takes back its model.
  void LeaveCompare(bool restoreModel = true);
  // The compare view a run's record asks for.
  void ShowCompare(const TCompareRecord& compare);
  // The run before the current one in the history becomes PreviousRun's left run.
  void TakeRunBefore();
  // The left side made afresh for the mode, its cursor and state the right's. False when there
  // is none to make or no memory (said).
  bool MakeLeftRun();
  void MatchLeftCursor();
  const QString& NoMemoryForRun() const;

  TWindowServices& FServices;
  // Current run first; the left run second while comparing. Never moved: scenes hold their
  // points.
  std::array<TReplay, 2> FSides;
  std::array<std::uint64_t, 2> FResets{};
  TViewOptions FView;
  TCompareMode FCompare = TCompareMode::Off;
  TCompareMode FCompareWhenRun = TCompareMode::Off;
  // How the sides' paths are made: a long path on a worker while the replay starts at once.
  TPathMaking FMaking = TPathMaking::Background;
  std::int32_t FMadeAtOnce = TReplay::KMadeAtOnce;
  // PreviousRun's left run: the run before the current one, or a run file's.
  std::optional<TRunRecord> FRunBefore;
  // The current run's model when the models' view was entered.
  TPathModel FModelBeforeCompare = TPathModel::Stepped;
  TRunHistory FHistory;
  TRunChoice FNextRunChoice;
  QString FReport;
  bool FUnchanged = false;
  TPathMaking FMapMaking = TPathMaking::Background;
  TCoverageMapState FMap;  // last: its threads stop before the rest goes
};
