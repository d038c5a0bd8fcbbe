#pragma once

// How far the replay of a stored path has got. Pure arithmetic, evaluated once per animation
// tick; the owner resets it on a new run and sets its speed.

#include <cstdint>

inline constexpr std::uint32_t DefaultSpeed = 100;
inline constexpr std::int32_t MaxSpeed = 1'000'000;

// The run of path points a frame shows: First..Last inclusive, of those that exist. Nothing
// when First > Last or the path is empty.
struct TAdvanceResult {
  bool Completed = false;
  std::int32_t First = 0;
  std::int32_t Last = 0;
};

class TPlaybackCursor {
 public:
  // FPos := 0.
  void Reset() { FPos = 0; }

  // Points revealed per tick, clamped silently to 0..MaxSpeed. Applies from the next tick.
  void SetSpeed(std::int32_t value);

  // One tick: moves FPos on by the speed, reports completion when FPos reached lastIndex (the
  // path's length - 1, so -1 while it is empty) and clamps FPos to 0..lastIndex, the upper
  // bound last. First is 0 with the trace on, else FPos.
  TAdvanceResult Advance(std::int32_t lastIndex, bool traceOn);
  // The same tick without choosing the points to show: moves FPos on and returns Completed.
  bool Step(std::int32_t lastIndex);

  // The run a frame at the current position shows, without moving on.
  TAdvanceResult Current(bool traceOn) const;

  std::int64_t Pos() const { return FPos; }
  std::uint32_t Speed() const { return FSpeed; }
  // Puts the cursor at a given position, for restoring a state and for tests.
  void SetPos(std::int64_t pos) { FPos = pos; }

 private:
  std::int64_t FPos = 0;
  std::uint32_t FSpeed = DefaultSpeed;
};
