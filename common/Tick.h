#pragma once

// The replay's animation tick: the window moves a running replay on once every tick, and a
// video of a run has one frame per tick.
inline constexpr int TickMilliseconds = 30;
