#include "sim/Replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

void TReplay::ReservePath() {
  FPath.reserve(PathLength);
}

void TReplay::NewRun(std::uint32_t seed, const TRandomSource& random) {
  ReservePath();  // the only step that can fail, before anything changes
  IntegratePath(FPath, FVelocity, random);
  FSeed = seed;
  FCursor.Reset();
  FState = TReplayState::Running;
}

TTickResult TReplay::Tick(bool traceOn) {
  TTickResult result;
  if (FState == TReplayState::Running) {
    result.JustCompleted = FCursor.Advance(LastIndex(), traceOn).Completed;
    if (result.JustCompleted) FState = TReplayState::Complete;
  }
  result.Shown = Shown(traceOn);
  return result;
}

TShownPoints TReplay::Shown(bool traceOn) const {
  if (FState == TReplayState::NoRun) return {};
  const TAdvanceResult current = FCursor.Current(traceOn);
  return {current.First, current.Last};
}

void TReplay::TogglePause() {
  if (FState == TReplayState::Running) {
    FState = TReplayState::Paused;
  } else if (FState == TReplayState::Paused) {
    FState = TReplayState::Running;
  }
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
  char text[160];
  if (FState == TReplayState::NoRun) {
    std::snprintf(text, sizeof text, "speed %" PRIu32, Speed());
    return text;
  }
  const std::int64_t shown = PointsShown();
  const std::int64_t permille = shown * 1000 / PathLength;
  std::snprintf(text, sizeof text,
                "step %" PRId64 " of %" PRId32 " (%" PRId64 ".%" PRId64 "%%)   speed %" PRIu32
                "   seed 0x%08" PRIx32 "%s",
                shown, PathLength, permille / 10, permille % 10, Speed(), FSeed,
                FState == TReplayState::Paused ? "   paused" : "");
  return text;
}
