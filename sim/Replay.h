#pragma once

// One run of the program: the stored path, the velocity it ended with, the playback cursor,
// the generator state the run was drawn from, and where the replay stands. Plain C++: the
// window ticks it every 30 ms while it is running and hands the scene the points to show.
//
// The path's storage may be shared with replays of the same run (see FromStart), which read it
// on other threads: a run's points never change once it has been integrated. A new run writes
// into the storage only while no other replay holds it, and into new storage otherwise.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/TVector2.h"
#include "common/InclusiveRange.h"
#include "sim/Coverage.h"
#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"
#include "sim/PlaybackCursor.h"

enum class TReplayState {
  NoRun,     // nothing computed yet: the empty table
  Running,   // ticks reveal more of the path
  Paused,    // ticks show the same points until resumed
  Complete,  // the whole path has been revealed
};

// The path points a picture shows: First..Last inclusive, none when First > Last.
using TShownPoints = TInclusiveRange<std::int32_t>;

class TReplay {
 public:
  TReplay();
  // Not copyable: a replay of the same run is made by FromStart, which shares the path.
  TReplay(const TReplay&) = delete;
  TReplay& operator=(const TReplay&) = delete;
  TReplay(TReplay&&) noexcept = default;
  TReplay& operator=(TReplay&&) noexcept = default;

  // A new replay of this run from its first point: the same path (shared, not copied), seed,
  // start velocity and speed, Running (NoRun before the first run). It may be handed to
  // another thread; this replay and the new one are then each used by one thread.
  TReplay FromStart() const;

  // Points in each new run from now on, clamped to MinPathLength..MaxPathLength; PathLength
  // unless set. The current run keeps its own.
  void SetRunLength(std::int32_t length);
  std::int32_t RunLength() const { return FRunLength; }

  // The model new runs follow (the stepped integrator unless set); the current run keeps its
  // own until SwitchModel.
  void SetModel(TPathModel model) { FModel = model; }
  TPathModel Model() const { return FModel; }
  // Follows the current run with the other model: the same start, velocity and number of
  // points, the path made afresh, the cursor, state and speed kept, coverage counted again.
  // Before the first run it only changes the model new runs follow. Throws std::bad_alloc, with
  // nothing changed, when the path needs new storage and cannot get it.
  void SwitchModel();

  // Makes room for a whole path, so that a new run cannot fail half way: in the path's
  // storage, or in new storage when another replay shares it. Throws std::bad_alloc when the
  // memory is not there; nothing has changed then.
  void ReservePath();

  // A new run from any state: start and velocity drawn from random (four draws), the path
  // integrated, the cursor back at the start point, the state Running. seed is the generator
  // state random draws from, kept for the readout. Throws std::bad_alloc, with nothing
  // changed, when the path cannot get its memory. choice replaces drawn values (see
  // IntegratePath).
  void NewRun(std::uint32_t seed, const TRandomSource& random, const TRunChoice& choice = {});

  // One animation tick: a running replay moves on by the speed and completes when it reaches
  // the last point; in every other state nothing changes. Returns whether this tick revealed
  // the last point.
  bool Tick();
  // The index of the newest point revealed; -1 before the first run. Which points a picture
  // shows is the view's choice (see TViewOptions).
  std::int32_t Newest() const;
  // The points a picture shows: none before the first run, else every point up to the newest
  // when allUpToNewest, or the newest alone.
  TShownPoints Shown(bool allUpToNewest) const;

  // Counts the paths this replay has held: renewed whenever the points change (a new run, a
  // switch of model), so whoever draws them knows to start afresh. A replay made by FromStart
  // has its original's.
  std::uint64_t PathGeneration() const { return FPathGeneration; }

  // Pauses a running replay or resumes a paused one; does nothing in the other states.
  void TogglePause();

  // Stepping through a paused or finished replay: to a point (clamped to the path), or by a
  // number of points either way. A finished replay taken back from its last point is paused
  // there; resuming goes on from the point reached. Returns whether the replay moved; in the
  // other states it never does.
  bool StepTo(std::int64_t index);
  bool StepBy(std::int64_t delta);
  // Page Up and Page Down move by this many points: 1 % of the run (of RunLength() before the
  // first), at least 1.
  std::int64_t PageStep() const;

  // Points revealed per tick, clamped to 0..MaxSpeed; applies from the next tick.
  void SetSpeed(std::int32_t value) { FCursor.SetSpeed(value); }
  // Doubles the speed (0 becomes 1) or halves it, within 0..MaxSpeed.
  void DoubleSpeed();
  void HalveSpeed();
  std::uint32_t Speed() const { return FCursor.Speed(); }

  TReplayState State() const { return FState; }
  // Whether ticks move the replay on: the animation timer runs exactly then.
  bool Ticking() const { return FState == TReplayState::Running; }

  // The readout's numbers. Points shown so far counts the start point: 1 right after a new
  // run, the run's length at the end, 0 before the first run.
  std::int64_t PointsShown() const;
  std::uint32_t Seed() const { return FSeed; }
  // The velocity the run started with, and its slope VY/VX as text: a number, "vertical"
  // when VX is 0, "none" for a ball at rest.
  TVector2 StartVelocity() const { return FStartVelocity; }
  std::string SlopeText() const;
  // Cells of the table's 256 x 256 grid that the points shown so far (the trace up to the
  // newest point) have visited, of TCoverage::Cells.
  std::int32_t CellsVisited() const { return FCellsVisited; }
  // How coverage grew up to the newest point: the coverage table's steps up to it
  // (CoverageSteps of the run's length), each with its cells. Empty before the first run.
  std::vector<TCoverageSample> CoverageCurve() const { return FCoverage.Curve(Newest()); }
  // When the points up to the newest first reached each cell they visited.
  TFirstVisits FirstVisits() const { return FCoverage.FirstVisits(Newest()); }
  // "step N of L (P%)   speed S   seed 0xXXXXXXXX   slope K   M   coverage C%", then
  // "   paused" while paused, with L the run's length and M the model's name; before the first run
  // only "speed S". Percentages are cut, not rounded, to one decimal, so 100.0% means all of it.
  std::string ReadoutText() const;

  const std::vector<TVector2>& Path() const { return *FPath; }
  TVector2 Velocity() const { return FVelocity; }
  const TPlaybackCursor& Cursor() const { return FCursor; }

 private:
  std::int32_t LastIndex() const { return static_cast<std::int32_t>(FPath->size()) - 1; }
  void CountCoverage();
  // Whether no other replay holds the path's storage, so that a new run may write into it.
  bool OwnsPath() const;

  // Never null, except in a moved-from replay.
  std::shared_ptr<std::vector<TVector2>> FPath;
  // Storage reserved for the next run while FPath is shared; null otherwise.
  std::shared_ptr<std::vector<TVector2>> FNextPath;
  TVector2 FVelocity;
  TPlaybackCursor FCursor;
  std::uint32_t FSeed = 0;
  TVector2 FStartVelocity;
  TCoverage FCoverage;
  std::int32_t FCellsVisited = 0;
  TReplayState FState = TReplayState::NoRun;
  std::int32_t FRunLength = PathLength;
  TPathModel FModel = TPathModel::Stepped;
  std::uint64_t FPathGeneration = 0;
  // Fills the path, whose first point is the start, by FModel from FStartVelocity.
  void FollowModel();
  // Storage for a new path of FRunLength points: this replay's own, or the reserved one.
  std::vector<TVector2>& TakeStorage();
};
