#pragma once

// The replay's animation tick in milliseconds: the replay advances once a tick, a video shows
// one frame a tick.
inline constexpr int TickMilliseconds = 30;
