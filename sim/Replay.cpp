#include "sim/Replay.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>

#include <sys/mman.h>

namespace {

// Makes room for length points in path. A long path is asked to live on huge pages where the
// system offers them on request: a run of 10^8 points would otherwise spend most of its time
// taking 400 000 page faults, one for every 4 KiB the integrator first writes.
void ReserveRoom(std::vector<TVector2>& path, std::size_t length) {
  if (path.capacity() >= length) return;
  path.reserve(length);
  constexpr std::uintptr_t KHugePage = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(path.data());
  const std::uintptr_t end = begin + path.capacity() * sizeof(TVector2);
  const std::uintptr_t first = (begin + KHugePage - 1) & ~(KHugePage - 1);
  const std::uintptr_t last = end & ~(KHugePage - 1);
  // Advice only: where it is not taken the path lives on ordinary pages.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

TReplay::TReplay() : FPath(std::make_shared<std::vector<TVector2>>()) {}

TReplay TReplay::FromStart() const {
  TReplay replay;
  replay.FPath = FPath;
  replay.FVelocity = FVelocity;
  replay.FSeed = FSeed;
  replay.FStartVelocity = FStartVelocity;
  replay.FRunLength = FRunLength;
  replay.FModel = FModel;
  replay.FPathGeneration = FPathGeneration;
  replay.SetSpeed(static_cast<std::int32_t>(Speed()));
  if (FState != TReplayState::NoRun) {
    replay.FState = TReplayState::Running;
    replay.FCoverage.Reset(FPath->data(), static_cast<std::int32_t>(FPath->size()));
    replay.CountCoverage();
  }
  return replay;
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

void TReplay::ReservePath() {
  const auto length = static_cast<std::size_t>(FRunLength);
  if (OwnsPath()) {
    ReserveRoom(*FPath, length);
  } else if (!FNextPath || FNextPath->capacity() < length) {
    auto next = std::make_shared<std::vector<TVector2>>();
    ReserveRoom(*next, length);
    FNextPath = std::move(next);
  }
}

std::vector<TVector2>& TReplay::TakeStorage() {
  ReservePath();  // the only step that can fail, before anything changes
  // Only this replay hands out its storage, so a path owned at ReservePath is owned still.
  if (!OwnsPath()) FPath = std::move(FNextPath);
  FNextPath.reset();
  return *FPath;
}

void TReplay::NewRun(std::uint32_t seed, const TRandomSource& random, const TRunChoice& choice) {
  std::vector<TVector2>& path = TakeStorage();
  path.resize(static_cast<std::size_t>(FRunLength));
  const TRunStart start = DrawRunStart(random, choice);
  path[0] = start.Point;
  FStartVelocity = start.Velocity;
  FollowModel();
  FSeed = seed;
  FCursor.Reset();
  FState = TReplayState::Running;
  ++FPathGeneration;
  FCoverage.Reset(path.data(), static_cast<std::int32_t>(path.size()));
  CountCoverage();
}

void TReplay::SwitchModel() {
  const TPathModel other = OtherModel(FModel);
  if (FState == TReplayState::NoRun) {
    FModel = other;
    return;
  }
  if (!OwnsPath()) {
    // Another replay reads this path: the new one goes into storage of its own.
    auto fresh = std::make_shared<std::vector<TVector2>>();
    ReserveRoom(*fresh, FPath->size());
    fresh->resize(FPath->size());
    fresh->front() = FPath->front();
    FPath = std::move(fresh);
  }
  FModel = other;
  FollowModel();
  ++FPathGeneration;
  FCoverage.Reset(FPath->data(), static_cast<std::int32_t>(FPath->size()));
  CountCoverage();
}

void TReplay::FollowModel() {
  std::vector<TVector2>& path = *FPath;
  FVelocity = FStartVelocity;
  if (FModel == TPathModel::Exact) {
    ExactPathFrom(path, FStartVelocity);
  } else {
    IntegrateFrom(path, FVelocity);
  }
}

bool TReplay::Tick() {
  if (FState != TReplayState::Running) return false;
  const bool completed = FCursor.Step(LastIndex());
  if (completed) FState = TReplayState::Complete;
  CountCoverage();
  return completed;
}

std::int32_t TReplay::Newest() const {
  if (FState == TReplayState::NoRun) return -1;
  return static_cast<std::int32_t>(FCursor.Pos());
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
  FCellsVisited = FCoverage.CellsVisited(static_cast<std::int32_t>(FCursor.Pos()));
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
  return FCursor.Pos() + 1;
}

std::string TReplay::ReadoutText() const {
  char text[224];
  if (FState == TReplayState::NoRun) {
    std::snprintf(text, sizeof text, "speed %" PRIu32, Speed());
    return text;
  }
  const std::int64_t shown = PointsShown();
  const std::int64_t length = LastIndex() + 1;
  const std::int64_t permille = shown * 1000 / length;
  const std::int64_t coveredPermille = std::int64_t{FCellsVisited} * 1000 / TCoverage::Cells;
  std::snprintf(text, sizeof text,
                "step %" PRId64 " of %" PRId64 " (%" PRId64 ".%" PRId64 "%%)   speed %" PRIu32
                "   seed 0x%08" PRIx32 "   slope %s   %s   coverage %" PRId64 ".%" PRId64 "%%%s",
                shown, length, permille / 10, permille % 10, Speed(), FSeed, SlopeText().c_str(),
                ModelName(FModel), coveredPermille / 10, coveredPermille % 10,
                FState == TReplayState::Paused ? "   paused" : "");
  return text;
}

std::string TReplay::SlopeText() const {
  if (FStartVelocity.X == 0.0) return FStartVelocity.Y == 0.0 ? "none" : "vertical";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", FStartVelocity.Y / FStartVelocity.X);
  return text;
}
