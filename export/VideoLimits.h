#pragma once

// The largest frames each video format can be made of, known before any work is done. Free of
// FFmpeg's headers, so that the command line can check --size with it.

#include <cstdint>
#include <limits>

#include "export/VideoFormat.h"

namespace VideoLimits {

// The encoder refuses a frame whose rows, with 128 pixels of margin each way at 8 bytes a pixel,
// would reach the largest int in bytes: FFmpeg's av_image_check_size, which every encoder's
// opening applies, takes 8 * (width + 128) * (height + 128) < INT_MAX: at most 268435455 for the
// product. Counted in 64 bits, so that the check itself cannot overflow.
inline constexpr std::int64_t KMaximumPaddedArea = std::numeric_limits<std::int32_t>::max() / 8;
inline constexpr int KMargin = 128;

// A frame's side as the format encodes it: one larger when odd where the format pads odd sizes.
inline std::int64_t CodedSide(TVideoFormat format, int side) {
  return VideoFormatRow(format).PadsOddSizes ? side + side % 2 : side;
}

// Whether a video of frames width x height device pixels (both at least 1) can be encoded.
inline bool Encodable(TVideoFormat format, int width, int height) {
  return (CodedSide(format, width) + KMargin) * (CodedSide(format, height) + KMargin) <=
         KMaximumPaddedArea;
}

}  // namespace VideoLimits
