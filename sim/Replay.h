#pragma once

// One run of the program: its points (stored for the stepped model, computed from the closed
// form for the exact one, which stores nothing), the velocity it ended with, the playback cursor,
// the generator state the run was drawn from, and where the replay stands. Plain C++: the
// window ticks it every 30 ms while it is running and hands the scene the points to show.
//
// The path's storage may be shared with replays of the same run (see FromStart), which read it
// on other threads: a run's points never change once they have been made. A new run writes
// into the storage only while no other replay holds it, and into new storage otherwise.
//
// A long path can be made in the background (SetPathMaking): the first piece at once, the rest
// on a worker thread while the replay goes on. The replay then shows only points already made:
// the newest point is the cursor or the last point made, whichever comes first, and a running
// replay waits for the points it needs. Everything the replay answers (newest point, readout,
// coverage) describes the same count of made points, taken by Follow, until the next Follow.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/TVector2.h"
#include "common/InclusiveRange.h"
#include "common/PointSource.h"
#include "sim/Coverage.h"
#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"
#include "sim/PathStore.h"
#include "sim/PlaybackCursor.h"

enum class TReplayState {
  NoRun,     // nothing computed yet: the empty table
  Running,   // ticks reveal more of the path
  Paused,    // ticks show the same points until resumed
  Complete,  // the whole path has been revealed
};

// The path points a picture shows: First..Last inclusive, none when First > Last.
using TShownPoints = TInclusiveRange<std::int32_t>;

// How a new path is made: all of it before NewRun or SwitchModel returns; its first piece then,
// the rest on a worker thread; or its first piece then, the rest only as MakeMore asks (so that
// a test can stand anywhere in the making).
enum class TPathMaking { AtOnce, Background, OnRequest };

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
  // another thread; this replay and the new one are then each used by one thread. Waits for a
  // path being made in the background to be complete.
  TReplay FromStart() const;

  // How new paths are made from now on (AtOnce unless set). With the others, a path of at most
  // madeAtOnce points is still made at once (a few milliseconds' work), and a longer one has
  // its first KFirstPiece points made at once, or madeAtOnce when that is fewer (at least 2).
  // A path being made goes on as it was.
  void SetPathMaking(TPathMaking making, std::int32_t madeAtOnce = KMadeAtOnce);
  static constexpr std::int32_t KMadeAtOnce = 1 << 20;
  static constexpr std::int32_t KFirstPiece = 1 << 16;
  // Takes the count of points made so far: from here to the next Follow, everything this
  // replay answers describes that many. Tick follows by itself.
  void Follow();
  // Whether the current run's path is still being made (as of the last Follow), and how much of
  // it is made, in thousandths, cut.
  bool Making() const { return FState != TReplayState::NoRun && FMadeSeen < PathSize(); }
  std::int32_t MadePermille() const;
  // Points of the current run's path made, as of the last Follow; 0 before the first run.
  std::int32_t MadeCount() const { return FState == TReplayState::NoRun ? 0 : FMadeSeen; }
  // Waits for a path being made on the worker to be complete, then follows.
  void WaitUntilMade();
  // With OnRequest: makes up to count more points of a path being made, on this thread, and
  // follows.
  void MakeMore(std::int32_t count);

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
  // A new run from a known start and velocity, as NewRun otherwise. With a seed it is a drawn
  // run made again (the readout names its seed); without, a run the user chose (the readout
  // names its start and velocity).
  void NewRun(const TRunStart& start, std::optional<std::uint32_t> seed = std::nullopt);

  // One animation tick: follows the making, then a running replay moves on by the speed (up to
  // the last point made) and completes when it reaches the last point; in every other state
  // nothing moves. Returns whether this tick revealed the last point.
  bool Tick();
  // The same tick, the cursor moving on no further than upTo (0 or more): two replays shown
  // side by side keep one cursor when each is held to the points the other has made.
  bool Tick(std::int64_t upTo);
  // The index of the newest point revealed: the cursor, or the last point made when the cursor
  // is beyond it; -1 before the first run. Which points a picture shows is the view's choice
  // (see TViewOptions).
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
  // Whether ticks move the replay on.
  bool Ticking() const { return FState == TReplayState::Running; }
  // Whether ticks change what the replay shows: it moves on, or its path is being made. The
  // animation timer runs exactly then.
  bool NeedsTicks() const { return Ticking() || Making(); }

  // The readout's numbers. Points shown so far counts the start point: 1 right after a new
  // run, the run's length at the end, 0 before the first run.
  std::int64_t PointsShown() const;
  std::uint32_t Seed() const { return FSeed; }
  // Whether the current run's start and velocity were chosen (both of them) rather than drawn:
  // the readout then names them in place of the seed.
  bool Chosen() const { return FChosen; }
  // The current run's first point; the origin before the first run.
  TVector2 StartPoint() const { return FState == TReplayState::NoRun ? TVector2{} : FStart; }
  // The velocity the run started with, and its slope VY/VX as text: a number, "vertical"
  // when VX is 0, "none" for a ball at rest.
  TVector2 StartVelocity() const { return FStartVelocity; }
  std::string SlopeText() const;
  // The length of a step, |velocity| in table units, as the readout writes it (6 significant
  // digits): what decides how the stepped model's band smears a closed orbit.
  std::string StepLengthText() const;
  // Cells of the table's 256 x 256 grid that the points shown so far (the trace up to the
  // newest point) have visited, of TCoverage::Cells.
  std::int32_t CellsVisited() const { return FCellsVisited; }
  // How coverage grew up to the newest point: the coverage table's steps up to it
  // (CoverageSteps of the run's length), each with its cells. Empty before the first run.
  std::vector<TCoverageSample> CoverageCurve() const { return FCoverage.Curve(Newest()); }
  // When the points up to the newest first reached each cell they visited.
  TFirstVisits FirstVisits() const { return FCoverage.FirstVisits(Newest()); }
  // The same without a copy, with the first visits of points beyond the newest when it has
  // stepped back (TCoverage::FirstVisitsSeen): what a plot up to the newest point reads.
  const TFirstVisits& FirstVisitsSeen() const { return FCoverage.FirstVisitsSeen(); }
  // "step N of L (P%)   speed S   seed 0xXXXXXXXX   slope K   step length D   M   coverage C%",
  // then "   paused" while paused, with L the run's length, D the velocity's length and M the
  // model's name; before the first run only "speed S". Percentages follow PercentText (nearest
  // tenth; "< 0.1" and "> 99.9" short of none and all), so 100.0% means all of it. A chosen
  // run shows "start X,Y   velocity VX,VY" (6 significant digits) in place of the seed.
  std::string ReadoutText() const;
  // "making the M path Q%" while the path is being made (Q cut to one decimal), else empty.
  std::string MakingText() const;

  // The run's points, made or not: only those up to the newest are safe to read while the path
  // is being made. The stepped model's are stored (in storage that stays while a replay holds
  // it); the exact model's are computed and cost no storage. Empty before the first run.
  TPointSource Path() const;
  // Points of room the current run's storage holds: 0 for a computed run.
  std::size_t StoredCapacity() const { return FPath->Capacity(); }
  // The velocity the path ends with (as of the last Follow: the start velocity until made).
  TVector2 Velocity() const { return FVelocity; }
  const TPlaybackCursor& Cursor() const { return FCursor; }

 private:
  std::int32_t PathSize() const { return FPathSize; }
  std::int32_t LastIndex() const { return PathSize() - 1; }
  void CountCoverage();
  // Whether no other replay holds the path's storage, so that a new run may write into it.
  bool OwnsPath() const;

  // The stepped path's storage, empty for a computed one. Never null, except in a moved-from
  // replay.
  std::shared_ptr<TPathStore> FPath;
  // The current run's first point and number of points, and whether its points are computed.
  TVector2 FStart;
  std::int32_t FPathSize = 0;
  bool FComputed = false;
  // Storage reserved for the next run while FPath is shared or too small; null otherwise.
  std::shared_ptr<TPathStore> FNextPath;
  TPathMaking FMaking = TPathMaking::AtOnce;
  std::int32_t FMadeAtOnce = KMadeAtOnce;
  // Points of the path made, as of the last Follow.
  std::int32_t FMadeSeen = 0;
  // The stepped path's velocity where OnRequest making stands.
  TVector2 FMakeVelocity;
  TVector2 FVelocity;
  TPlaybackCursor FCursor;
  std::uint32_t FSeed = 0;
  bool FChosen = false;
  TVector2 FStartVelocity;
  TCoverage FCoverage;
  std::int32_t FCellsVisited = 0;
  TReplayState FState = TReplayState::NoRun;
  std::int32_t FRunLength = PathLength;
  TPathModel FModel = TPathModel::Stepped;
  std::uint64_t FPathGeneration = 0;
  // Makes the path, whose first point is the start, by FModel from FStartVelocity: at once, or
  // its first piece and the rest as FMaking says.
  void MakePath();
  // Starts a run from start on new storage: everything NewRun does after the draws.
  void StartRun(const TRunStart& start, std::uint32_t seed, bool chosen);
  // Takes the count of points made (and the end velocity once all are), nothing else.
  void TakeMade();
  // Storage for a new path of FRunLength points: this replay's own (its making stopped), or
  // the reserved one.
  TPathStore& TakeStorage();
};
