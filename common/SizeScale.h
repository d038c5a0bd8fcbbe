#pragma once

// How the texts and marks over the table grow with the window: one factor from the size of the
// client they are laid out in (the window's, or one side's of a pair, in logical pixels), the
// smaller of its width's and its height's ratio to the default client's, and never below 1.
// Sizes chosen for the default client are multiplied by it, so that at the default size (and
// at any smaller one) they stay exactly what they are, and on a projector's large window they
// read from the back of the room. The window, pictures and videos all use it.

#include <algorithm>
#include <cmath>

namespace SizeScale {

inline constexpr int DefaultWidth = 784;
inline constexpr int DefaultHeight = 564;

// The factor for a client of width x height logical pixels.
inline double Of(int width, int height) {
  return std::max(1.0, std::min(static_cast<double>(width) / DefaultWidth,
                                static_cast<double>(height) / DefaultHeight));
}

// A whole length of the default size (a font's pixels, a mark's side) at scale: rounded to
// the nearest whole, never below the length itself.
inline int Scaled(int length, double scale) {
  return std::max(length, static_cast<int>(std::lround(length * scale)));
}

}  // namespace SizeScale
