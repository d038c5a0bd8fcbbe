#pragma once

// Frame conversions for the encoders, plain loops over memory (no FFmpeg).

#include <QImage>
#include <cstdint>
#include <span>

class TGifPalette;

// Planes of a YUV 4:2:0 picture of codedWidth x codedHeight (both even), each with its own
// stride in bytes; the chroma planes are half as wide and high.
struct TYuv420Planes {
  std::uint8_t* Y = nullptr;
  std::uint8_t* U = nullptr;
  std::uint8_t* V = nullptr;
  int StrideY = 0;
  int StrideU = 0;
  int StrideV = 0;
  int CodedWidth = 0;
  int CodedHeight = 0;
};

// Converts an opaque RGB32 image to BT.601 limited-range YUV 4:2:0 (Y 16..235, chroma
// 16..240), each chroma sample from the mean of its 2 x 2 pixels. Columns and rows of the
// coded size beyond the image are black. The image must not be larger than the coded size.
void ConvertToYuv420(const QImage& image, const TYuv420Planes& planes);
// The same for a picture given row by row: rows[y] points at row y's width pixels.
void ConvertToYuv420(std::span<const QRgb* const> rows, int width, const TYuv420Planes& planes);

// Maps an RGB32 image onto the palette's indices, row by row (stride in bytes).
void ConvertToPalette(const QImage& image, TGifPalette& palette, std::uint8_t* indices, int stride);
// The same for one row y.
void ConvertRowToPalette(const QImage& image, int y, TGifPalette& palette, std::uint8_t* indices);
