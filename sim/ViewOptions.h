#pragma once

// How the window shows a run, apart from the run itself: one plain value that the window
// keeps, hands to whatever draws, and derives every picture from. The model knows nothing of
// it; which points a picture shows follows from the cursor and these options alone.

#include <cstdint>

#include "sim/Replay.h"

// While a replay runs, the readout is renewed every this many ticks (about four times a second
// at 30 ms a tick: nobody reads a number that changes 33 times a second), and at its end.
inline constexpr int ReadoutEveryTicks = 8;

struct TViewOptions {
  // The growing trace of every point revealed; off, the single newest point.
  bool Trace = true;
  // The visit density of every point revealed in place of the white marks.
  bool Density = false;
  // The coverage plot over the table's top right corner.
  bool Plot = false;

  // Whether a picture shows every point up to the newest: the trace, or the density view,
  // which counts all of them whatever the trace says.
  bool AllPointsUpToNewest() const { return Trace || Density; }

  friend bool operator==(const TViewOptions&, const TViewOptions&) = default;
};

// The points a picture of the replay shows under these options: none before the first run,
// else every point up to the newest or the newest alone.
inline TShownPoints ShownPoints(const TReplay& replay, const TViewOptions& options) {
  if (replay.State() == TReplayState::NoRun) return {};
  const std::int32_t newest = replay.Newest();
  return {options.AllPointsUpToNewest() ? 0 : newest, newest};
}
