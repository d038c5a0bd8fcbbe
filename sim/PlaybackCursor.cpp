/*
 * Advances a replay position by the speed on each tick, holds it within the path, and derives from
 * it the points to show.
 */
#include "sim/PlaybackCursor.h"

#include <cassert>

#include "common/TessaryCommon.h"

void TPlaybackCursor::SetSpeed(std::int32_t value) {
  // Clamped while still signed, so a negative value becomes 0 instead of wrapping.
  FSpeed = static_cast<std::uint32_t>(Clamp(value, 0, MaxSpeed));
}

TAdvanceResult TPlaybackCursor::Advance(std::int32_t lastIndex, bool traceOn) {
  const bool completed = Step(lastIndex);
  TAdvanceResult result = Current(traceOn);
  result.Completed = completed;
  return result;
}

bool TPlaybackCursor::Step(std::int32_t lastIndex) {
  FPos += static_cast<std::int64_t>(FSpeed);
  // From 200 at speed 100 with lastIndex 250, the sum 300 completes and is cut to 250; further
  // calls there report completion again.
  const bool completed = FPos >= lastIndex;
  // FPos stays within a few million, so the clamp fits 32 bits.
  assert(FPos <= 0x7FFF'FFFF && FPos >= -1);
  FPos = Clamp(static_cast<std::int32_t>(FPos), 0, lastIndex);
  return completed;
}

TAdvanceResult TPlaybackCursor::Current(bool traceOn) const {
  const auto pos = static_cast<std::int32_t>(FPos);
  return {false, traceOn ? 0 : pos, pos};
}
