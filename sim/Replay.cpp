#include "sim/Replay.h"

#include "common/PercentText.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include <chrono>
#include <system_error>
#include <thread>

namespace {

// Points a background maker makes between two looks at its stop token: a millisecond's work
// or a few, so that a newer run waits that long for it to stop. After each piece the maker
// rests as long as the piece took: it takes at most half a core, and the window's frames keep
// their pace even while the path's pages are new to the process and slow to write (the first
// run in a new storage of 1.6 GB).
constexpr std::size_t KMakerPiece = std::size_t{1} << 16;

// Makes points store.Made() .. upTo - 1 (store.Made() >= 1: the start is made) by model,
// going on from velocity, and publishes them; the last piece leaves the path's end velocity.
void MakePoints(TPathStore& store, std::size_t size, TPathModel model, TVector2 startVelocity,
                TVector2& velocity, std::size_t upTo) {
  TVector2* points = store.Data();
  const std::size_t made = store.Made();
  if (upTo <= made) return;
  if (model == TPathModel::Exact) {
    ExactPointsFrom(points[0], startVelocity, static_cast<std::int64_t>(made), points + made,
                    upTo - made);
  } else {
    IntegrateFrom(points + made - 1, upTo - made + 1, velocity);
  }
  if (upTo == size) store.EndVelocity = model == TPathModel::Exact ? startVelocity : velocity;
  store.SetMade(upTo);
}

}  // namespace

TReplay::TReplay() : FPath(std::make_shared<TPathStore>(0)) {}

TReplay TReplay::FromStart() const {
  FPath->WaitForMaker();
  TReplay replay;
  replay.FPath = FPath;
  replay.FStart = FStart;
  replay.FPathSize = FPathSize;
  replay.FComputed = FComputed;
  replay.FVelocity = FVelocity;
  replay.FSeed = FSeed;
  replay.FChosen = FChosen;
  replay.FStartVelocity = FStartVelocity;
  replay.FRunLength = FRunLength;
  replay.FModel = FModel;
  replay.FPathGeneration = FPathGeneration;
  replay.FMaking = FMaking;
  replay.FMadeAtOnce = FMadeAtOnce;
  replay.SetSpeed(static_cast<std::int32_t>(Speed()));
  if (FState != TReplayState::NoRun) {
    replay.FState = TReplayState::Running;
    replay.TakeMade();
    replay.FCoverage.Reset(replay.Path());
    replay.CountCoverage();
  }
  return replay;
}

void TReplay::SetPathMaking(TPathMaking making, std::int32_t madeAtOnce) {
  FMaking = making;
  FMadeAtOnce = std::max(madeAtOnce, 2);
}

bool TReplay::OwnsPath() const {
  if (FPath.use_count() != 1) return false;
  // The last other holder may have let go on another thread just now: its reads of the points
  // must happen before our writes. Its release of the count pairs with this fence.
  std::atomic_thread_fence(std::memory_order_acquire);
  return true;
}

void TReplay::SetRunLength(std::int32_t length) {
  FRunLength = std::clamp(length, MinPathLength, MaxPathLength);
}

TPointSource TReplay::Path() const {
  if (FComputed)
    return ExactPointSource(FStart, FStartVelocity, static_cast<std::size_t>(FPathSize));
  return FPath->Points();
}

void TReplay::ReservePath() {
  const auto length = static_cast<std::size_t>(FRunLength);
  if (FModel == TPathModel::Exact ||
      (OwnsPath() && TPathStore::KeepsFor(FPath->Capacity(), length))) {
    FNextPath.reset();
  } else if (!FNextPath || !TPathStore::KeepsFor(FNextPath->Capacity(), length)) {
    FNextPath.reset();  // a smaller reserve goes before the larger one is asked for
    FNextPath = std::make_shared<TPathStore>(length);
  }
}

TPathStore& TReplay::TakeStorage() {
  ReservePath();  // the only step that can fail, before anything changes
  if (FModel == TPathModel::Exact) {
    // A computed path stores nothing: whatever storage the last run had is given back.
    auto none = std::make_shared<TPathStore>(0);
    FPath = std::move(none);
    return *FPath;
  }
  // Only this replay hands out its storage, so a path owned at ReservePath is owned still.
  if (FNextPath) {
    FPath = std::move(FNextPath);
  } else {
    FPath->StopMaker();
  }
  FNextPath.reset();
  return *FPath;
}

void TReplay::NewRun(std::uint32_t seed, const TRandomSource& random, const TRunChoice& choice) {
  ReservePath();  // the only step that can fail, before the draws
  const TRunStart start = DrawRunStart(random, choice);
  StartRun(start, seed, choice.Start.has_value() && choice.Velocity.has_value());
}

void TReplay::NewRun(const TRunStart& start, std::optional<std::uint32_t> seed) {
  StartRun(start, seed.value_or(0), !seed.has_value());
}

void TReplay::StartRun(const TRunStart& start, std::uint32_t seed, bool chosen) {
  TPathStore& path = TakeStorage();
  FComputed = FModel == TPathModel::Exact;
  FPathSize = FRunLength;
  FStart = start.Point;
  if (!FComputed) {
    path.Resize(static_cast<std::size_t>(FPathSize));
    path.Data()[0] = start.Point;
  }
  FStartVelocity = start.Velocity;
  FSeed = seed;
  FChosen = chosen;
  FCursor.Reset();
  FState = TReplayState::Running;
  MakePath();
  ++FPathGeneration;
  FCoverage.Reset(Path());
  CountCoverage();
}

void TReplay::SwitchModel() {
  const TPathModel other = OtherModel(FModel);
  if (FState == TReplayState::NoRun) {
    FModel = other;
    return;
  }
  const auto size = static_cast<std::size_t>(FPathSize);
  if (other == TPathModel::Exact) {
    // Computed: the stored path is given back (to a replay that still reads it, if any).
    auto none = std::make_shared<TPathStore>(0);
    FPath = std::move(none);
  } else if (!OwnsPath() || !TPathStore::KeepsFor(FPath->Capacity(), size)) {
    // Another replay reads this storage, or there is none fit for the path: it goes into
    // storage of its own.
    auto fresh = std::make_shared<TPathStore>(size);
    FPath = std::move(fresh);
  } else {
    FPath->StopMaker();
  }
  FComputed = other == TPathModel::Exact;
  if (!FComputed) {
    FPath->Resize(size);
    FPath->Data()[0] = FStart;
  }
  FModel = other;
  MakePath();
  ++FPathGeneration;
  FCoverage.Reset(Path());
  CountCoverage();
}

void TReplay::MakePath() {
  if (FComputed) {
    TakeMade();
    return;
  }
  TPathStore& store = *FPath;
  const std::size_t size = store.Size();
  FVelocity = FStartVelocity;
  FMakeVelocity = FStartVelocity;
  store.SetMade(1);
  const auto madeAtOnce = static_cast<std::size_t>(FMadeAtOnce);
  const std::size_t atOnce =
      FMaking == TPathMaking::AtOnce || size <= madeAtOnce
          ? size
          : std::min(madeAtOnce, static_cast<std::size_t>(KFirstPiece));
  MakePoints(store, size, FModel, FStartVelocity, FMakeVelocity, atOnce);
  if (atOnce < size && FMaking == TPathMaking::Background) {
    try {
      store.StartMaker([&store, size, model = FModel, startVelocity = FStartVelocity,
                        velocity = FMakeVelocity](std::stop_token stop) mutable {
        while (!stop.stop_requested() && store.Made() < size) {
          const auto begun = std::chrono::steady_clock::now();
          MakePoints(store, size, model, startVelocity, velocity,
                     std::min(size, store.Made() + KMakerPiece));
          std::this_thread::sleep_for(std::chrono::steady_clock::now() - begun);
        }
      });
    } catch (const std::system_error&) {
      // No thread to spare: the path is made here and now instead.
      MakePoints(store, size, FModel, FStartVelocity, FMakeVelocity, size);
    }
  }
  FMadeSeen = 0;
  TakeMade();
}

void TReplay::TakeMade() {
  if (FComputed) {
    // Every point of a computed path is there from the start.
    FMadeSeen = FPathSize;
    FVelocity = FStartVelocity;
    return;
  }
  FMadeSeen = static_cast<std::int32_t>(FPath->Made());
  if (FMadeSeen == PathSize()) FVelocity = FPath->EndVelocity;
}

void TReplay::Follow() {
  if (FState == TReplayState::NoRun || FMadeSeen == PathSize()) return;
  TakeMade();
  CountCoverage();
}

void TReplay::WaitUntilMade() {
  FPath->WaitForMaker();
  Follow();
}

void TReplay::MakeMore(std::int32_t count) {
  if (FMaking != TPathMaking::OnRequest || !Making() || count <= 0) return;
  const std::size_t size = FPath->Size();
  MakePoints(*FPath, size, FModel, FStartVelocity, FMakeVelocity,
             std::min(size, FPath->Made() + static_cast<std::size_t>(count)));
  Follow();
}

std::int32_t TReplay::MadePermille() const {
  if (FState == TReplayState::NoRun) return 0;
  return static_cast<std::int32_t>(std::int64_t{FMadeSeen} * 1000 / PathSize());
}

bool TReplay::Tick() {
  return Tick(std::numeric_limits<std::int64_t>::max());
}

bool TReplay::Tick(std::int64_t upTo) {
  Follow();
  if (FState != TReplayState::Running) return false;
  // A cursor ahead of the points made waits for them.
  const auto limit = static_cast<std::int32_t>(
      std::min<std::int64_t>(FMadeSeen - 1, std::max<std::int64_t>(upTo, 0)));
  if (limit < LastIndex() && FCursor.Pos() >= limit) return false;
  const bool completed = FCursor.Step(limit) && limit == LastIndex();
  if (completed) FState = TReplayState::Complete;
  CountCoverage();
  return completed;
}

std::int32_t TReplay::Newest() const {
  if (FState == TReplayState::NoRun) return -1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(FCursor.Pos(), FMadeSeen - 1));
}

TShownPoints TReplay::Shown(bool allUpToNewest) const {
  if (FState == TReplayState::NoRun) return {};
  const std::int32_t newest = Newest();
  return {allUpToNewest ? 0 : newest, newest};
}

void TReplay::TogglePause() {
  if (FState == TReplayState::Running) {
    FState = TReplayState::Paused;
  } else if (FState == TReplayState::Paused) {
    FState = TReplayState::Running;
  }
}

bool TReplay::StepTo(std::int64_t index) {
  if (FState != TReplayState::Paused && FState != TReplayState::Complete) return false;
  index = std::clamp<std::int64_t>(index, 0, LastIndex());
  if (index == FCursor.Pos()) return false;
  FCursor.SetPos(index);
  FState = TReplayState::Paused;  // resuming goes on from here, to the end
  CountCoverage();
  return true;
}

std::int64_t TReplay::PageStep() const {
  const std::int64_t length = FState == TReplayState::NoRun ? FRunLength : LastIndex() + 1;
  return std::max<std::int64_t>(1, length / 100);
}

bool TReplay::StepBy(std::int64_t delta) {
  return StepTo(FCursor.Pos() + delta);
}

void TReplay::CountCoverage() {
  FCellsVisited = FCoverage.CellsVisited(Newest());
}

void TReplay::DoubleSpeed() {
  const auto speed = static_cast<std::int32_t>(Speed());
  SetSpeed(speed == 0 ? 1 : (speed >= MaxSpeed / 2 ? MaxSpeed : speed * 2));
}

void TReplay::HalveSpeed() {
  SetSpeed(static_cast<std::int32_t>(Speed() / 2));
}

std::int64_t TReplay::PointsShown() const {
  if (FState == TReplayState::NoRun) return 0;
  return Newest() + 1;
}

std::string TReplay::ReadoutText() const {
  char text[320];
  if (FState == TReplayState::NoRun) {
    std::snprintf(text, sizeof text, "speed %" PRIu32, Speed());
    return text;
  }
  const std::int64_t shown = PointsShown();
  const std::int64_t length = LastIndex() + 1;
  // A drawn run is named by the seed it was drawn from, a chosen one by what was chosen.
  char name[128];
  if (FChosen) {
    std::snprintf(name, sizeof name, "start %.6g,%.6g   velocity %.6g,%.6g", FStart.X, FStart.Y,
                  FStartVelocity.X, FStartVelocity.Y);
  } else {
    std::snprintf(name, sizeof name, "seed 0x%08" PRIx32, FSeed);
  }
  std::snprintf(text, sizeof text,
                "step %" PRId64 " of %" PRId64 " (%s%%)   speed %" PRIu32
                "   %s   slope %s   step length %s   %s   coverage %s%%%s",
                shown, length, PercentText(shown, length).c_str(), Speed(), name,
                SlopeText().c_str(), StepLengthText().c_str(), ModelName(FModel),
                PercentText(FCellsVisited, TCoverage::Cells).c_str(),
                FState == TReplayState::Paused ? "   paused" : "");
  return text;
}

std::string TReplay::MakingText() const {
  if (!Making()) return {};
  const std::int32_t made = MadePermille();
  char text[64];
  std::snprintf(text, sizeof text, "making the %s path %" PRId32 ".%" PRId32 "%%",
                ModelName(FModel), made / 10, made % 10);
  return text;
}

std::string TReplay::StepLengthText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", std::hypot(FStartVelocity.X, FStartVelocity.Y));
  return text;
}

std::string TReplay::SlopeText() const {
  if (FStartVelocity.X == 0.0) return FStartVelocity.Y == 0.0 ? "none" : "vertical";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", FStartVelocity.Y / FStartVelocity.X);
  return text;
}
