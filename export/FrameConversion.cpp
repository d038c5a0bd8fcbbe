#include "export/FrameConversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "export/GifPalette.h"

namespace {

// BT.601 limited range in 16-bit fixed point.
constexpr int YR = 16829, YG = 33039, YB = 6416;
constexpr int UR = -9714, UG = -19070, UB = 28784;
constexpr int VR = 28784, VG = -24103, VB = -4681;
constexpr int YOffset = (16 << 16) + (1 << 15);
// Chroma comes from the sum of four pixels: two more bits to shift out.
constexpr int COffset = (128 << 18) + (1 << 17);

inline int R(QRgb p) {
  return static_cast<int>((p >> 16) & 0xFF);
}
inline int G(QRgb p) {
  return static_cast<int>((p >> 8) & 0xFF);
}
inline int B(QRgb p) {
  return static_cast<int>(p & 0xFF);
}

inline std::uint8_t Luma(QRgb p) {
  return static_cast<std::uint8_t>((YR * R(p) + YG * G(p) + YB * B(p) + YOffset) >> 16);
}

// The loops below are written so that the compiler vectorises them; where the processor has
// AVX2 a second copy uses it (eight pixels at a time with 32-bit multiplies).
#if defined(__x86_64__) && defined(__GNUC__)
#define CAROMEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CAROMEL_VECTOR_CLONES
#endif

CAROMEL_VECTOR_CLONES
void ConvertLumaRow(const QRgb* pixels, int width, std::uint8_t* luma) {
  for (int x = 0; x < width; ++x) luma[x] = Luma(pixels[x]);
}

// Chroma of pairs 2 x 2 pixels, from two rows of 2 * pairs pixels.
CAROMEL_VECTOR_CLONES
void ConvertChromaRow(const QRgb* top, const QRgb* bottom, int pairs, std::uint8_t* u,
                      std::uint8_t* v) {
  for (int i = 0; i < pairs; ++i) {
    const QRgb a = top[2 * i], b = top[2 * i + 1], c = bottom[2 * i], d = bottom[2 * i + 1];
    const int r = R(a) + R(b) + R(c) + R(d);
    const int g = G(a) + G(b) + G(c) + G(d);
    const int bl = B(a) + B(b) + B(c) + B(d);
    u[i] = static_cast<std::uint8_t>((UR * r + UG * g + UB * bl + COffset) >> 18);
    v[i] = static_cast<std::uint8_t>((VR * r + VG * g + VB * bl + COffset) >> 18);
  }
}

// One pair of rows, both width pixels long (the second may be a black row), into one pair of
// luma rows and one row of each chroma plane. An odd last column is paired with black.
void ConvertRowPair(const QRgb* top, const QRgb* bottom, int width, std::uint8_t* yTop,
                    std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v) {
  const int pairs = width / 2;
  ConvertLumaRow(top, width, yTop);
  ConvertLumaRow(bottom, width, yBottom);
  ConvertChromaRow(top, bottom, pairs, u, v);
  if (width % 2) {
    constexpr QRgb black = 0xFF000000u;
    const QRgb lastTop[2] = {top[width - 1], black};
    const QRgb lastBottom[2] = {bottom[width - 1], black};
    yTop[width] = Luma(black);
    yBottom[width] = Luma(black);
    ConvertChromaRow(lastTop, lastBottom, 1, u + pairs, v + pairs);
  }
}

}  // namespace

void ConvertToYuv420(const QImage& image, const TYuv420Planes& planes) {
  std::vector<const QRgb*> rows(static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    rows[static_cast<std::size_t>(y)] = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  ConvertToYuv420(rows, image.width(), planes);
}

void ConvertToYuv420(std::span<const QRgb* const> rows, int width, const TYuv420Planes& planes) {
  const int height = static_cast<int>(rows.size());
  const int chromaWidth = planes.CodedWidth / 2;
  const int usedChroma = (width + 1) / 2;
  std::vector<QRgb> blackRow;
  if (height % 2) blackRow.assign(static_cast<std::size_t>(width), 0xFF000000u);
  for (int y = 0; y < planes.CodedHeight; y += 2) {
    std::uint8_t* yTop = planes.Y + static_cast<std::ptrdiff_t>(y) * planes.StrideY;
    std::uint8_t* yBottom = yTop + planes.StrideY;
    std::uint8_t* u = planes.U + static_cast<std::ptrdiff_t>(y / 2) * planes.StrideU;
    std::uint8_t* v = planes.V + static_cast<std::ptrdiff_t>(y / 2) * planes.StrideV;
    if (y < height) {
      const QRgb* top = rows[static_cast<std::size_t>(y)];
      const QRgb* bottom = y + 1 < height ? rows[static_cast<std::size_t>(y) + 1] : blackRow.data();
      ConvertRowPair(top, bottom, width, yTop, yBottom, u, v);
    } else {
      std::memset(yTop, 16, static_cast<std::size_t>(planes.CodedWidth));
      std::memset(yBottom, 16, static_cast<std::size_t>(planes.CodedWidth));
      std::memset(u, 128, static_cast<std::size_t>(chromaWidth));
      std::memset(v, 128, static_cast<std::size_t>(chromaWidth));
      continue;
    }
    // The padding columns right of the image's last pair.
    const int usedLuma = 2 * usedChroma;
    std::memset(yTop + usedLuma, 16, static_cast<std::size_t>(planes.CodedWidth - usedLuma));
    std::memset(yBottom + usedLuma, 16, static_cast<std::size_t>(planes.CodedWidth - usedLuma));
    std::memset(u + usedChroma, 128, static_cast<std::size_t>(chromaWidth - usedChroma));
    std::memset(v + usedChroma, 128, static_cast<std::size_t>(chromaWidth - usedChroma));
  }
}

void ConvertToPalette(const QImage& image, TGifPalette& palette, std::uint8_t* indices,
                      int stride) {
  for (int y = 0; y < image.height(); ++y)
    ConvertRowToPalette(image, y, palette, indices + static_cast<std::ptrdiff_t>(y) * stride);
}

void ConvertRowToPalette(const QImage& image, int y, TGifPalette& palette, std::uint8_t* indices) {
  palette.MapRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), indices);
}
