#pragma once

// The colours of the marks drawn over the table's picture when the ball is marked, as opaque
// 0xFFRRGGBB values (Qt's QRgb layout). Neither is white, grey or a colour of the density ramp,
// so a mark stands out on the trace and on the density view alike; the GIF palette holds both
// exactly.

#include <cstdint>

namespace MarkColours {

// The ring around the newest point shown: a light red.
inline constexpr std::uint32_t Ball = 0xFFFF4060u;
// The small square on the run's first point: a sky blue.
inline constexpr std::uint32_t Start = 0xFF40A0FFu;

}  // namespace MarkColours
