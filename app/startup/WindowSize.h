#pragma once

// The main window's sizes, in logical pixels at 96 dots per inch (Qt scales them on denser
// screens): the client size it opens with, and the smallest outer size it allows. The command
// line's outputs are drawn as a window of a client size, so they share both.

#include <QSize>

#include "common/SizeScale.h"

namespace WindowSize {

inline constexpr QSize DefaultClient{SizeScale::DefaultWidth, SizeScale::DefaultHeight};
inline constexpr QSize MinimumOuter{450, 150};

}  // namespace WindowSize
