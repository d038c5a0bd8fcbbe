#pragma once

// The viridis colour ramp the density view and the GIF palette share: 256 steps from dark
// violet (step 0) to yellow (step 255), as opaque 0xFFRRGGBB values (Qt's QRgb layout).

#include <cstdint>

namespace ColourRamp {

inline constexpr int Steps = 256;

// Step 0..Steps - 1 of the ramp.
std::uint32_t Colour(int step);

}  // namespace ColourRamp
