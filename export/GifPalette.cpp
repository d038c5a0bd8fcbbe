#include "export/GifPalette.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/MarkColours.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

QRgb Grey(int level) {
  return qRgb(level, level, level);
}

constexpr int ExactGreys = 145;  // 0..144
constexpr int CoarseGreyFirst = 147;
constexpr int CoarseGreyStride = 5;
constexpr int CoarseGreyLast = 252;
constexpr QRgb MarkColourList[] = {MarkColours::Ball, MarkColours::Start};
constexpr int RampStride = 3;
constexpr int RampFirst = 1;

#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CAROMEL_SSE2_ROWS 1
// Per mask of eight lanes, eight bytes: 0xFF where the lane's bit is set, in memory order.
constexpr std::array<std::uint64_t, 256> LaneBytes = [] {
  std::array<std::uint64_t, 256> bytes{};
  for (std::size_t mask = 0; mask < bytes.size(); ++mask) {
    for (int lane = 0; lane < 8; ++lane) {
      if (mask & (std::size_t{1} << lane)) bytes[mask] |= std::uint64_t{0xFF} << (8 * lane);
    }
  }
  return bytes;
}();
#endif

// Pictures are mostly runs of two colours (black and white in trace mode, black and a few
// ramp colours in the density view): eight pixels at a time are compared with the last two
// colours seen, and only pixels of other colours are looked up one by one. The comparison
// gives one bit a pixel, and a table turns the bits into the eight indices at once, so that a
// row costs little more than reading it.
void MapRowOfTwoColours(TGifPalette& palette, const QRgb* pixels, int count,
                        std::uint8_t* indices) {
  QRgb a = 0xFF000000u;
  QRgb b = 0xFFFFFFFFu;
  std::uint32_t indexA = palette.IndexOf(a);
  std::uint32_t indexB = palette.IndexOf(b);
  auto mapOne = [&](QRgb p) -> std::uint8_t {
    if (p == a) return static_cast<std::uint8_t>(indexA);
    if (p == b) return static_cast<std::uint8_t>(indexB);
    b = a;
    indexB = indexA;
    a = p;
    indexA = palette.IndexOf(p);
    return static_cast<std::uint8_t>(indexA);
  };
  int i = 0;
#if defined(CAROMEL_SSE2_ROWS)
  constexpr std::uint64_t EachByte = 0x0101010101010101u;
  const auto load = [pixels](int at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + at));
  };
  const auto lanes = [](__m128i equal) { return _mm_movemask_ps(_mm_castsi128_ps(equal)); };
  const auto mapEight = [&](int at) {
    const __m128i low = load(at), high = load(at + 4);
    const __m128i va = _mm_set1_epi32(static_cast<int>(a));
    const __m128i vb = _mm_set1_epi32(static_cast<int>(b));
    const int isA = lanes(_mm_cmpeq_epi32(low, va)) | lanes(_mm_cmpeq_epi32(high, va)) << 4;
    const int isB = lanes(_mm_cmpeq_epi32(low, vb)) | lanes(_mm_cmpeq_epi32(high, vb)) << 4;
    // a and b differ, so every pixel is one or the other here.
    if ((isA | isB) == 0xFF) {
      const std::uint64_t maskA = LaneBytes[static_cast<std::size_t>(isA)];
      const std::uint64_t bytes = (maskA & (indexA * EachByte)) | (~maskA & (indexB * EachByte));
      std::memcpy(indices + at, &bytes, sizeof bytes);
      return;
    }
    for (int k = at; k < at + 8; ++k) indices[k] = mapOne(pixels[k]);
  };
  // Sixteen pixels of the last colour (the background, mostly) are found with fewer steps.
  for (; i + 16 <= count; i += 16) {
    const __m128i va = _mm_set1_epi32(static_cast<int>(a));
    const __m128i allA = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi32(load(i), va), _mm_cmpeq_epi32(load(i + 4), va)),
        _mm_and_si128(_mm_cmpeq_epi32(load(i + 8), va), _mm_cmpeq_epi32(load(i + 12), va)));
    if (lanes(allA) == 0xF) {
      const std::uint64_t bytes = indexA * EachByte;
      std::memcpy(indices + i, &bytes, sizeof bytes);
      std::memcpy(indices + i + 8, &bytes, sizeof bytes);
      continue;
    }
    mapEight(i);
    mapEight(i + 8);
  }
  if (i + 8 <= count) {
    mapEight(i);
    i += 8;
  }
#endif
  for (; i < count; ++i) indices[i] = mapOne(pixels[i]);
}

}  // namespace

TGifPalette::TGifPalette() : FKeys(CacheSlots, 0), FValues(CacheSlots, 0) {
  // Greys first, then the ramp; each index's level or step is kept to map the neighbours.
  std::vector<int> greyLevel;
  std::vector<int> rampStep;
  std::size_t n = 0;
  for (int level = 0; level < ExactGreys; ++level) greyLevel.push_back(level);
  for (int level = CoarseGreyFirst; level <= CoarseGreyLast; level += CoarseGreyStride) {
    greyLevel.push_back(level);
  }
  greyLevel.push_back(255);
  for (int step = RampFirst; step < RampSteps; step += RampStride) rampStep.push_back(step);
  rampStep.push_back(RampSteps - 1);
  for (int level : greyLevel) FColours[n++] = Grey(level);
  const std::size_t firstRamp = n;
  for (int step : rampStep) FColours[n++] = RampColour(step);
  for (QRgb mark : MarkColourList) FColours[n++] = mark;
  Q_ASSERT(n == Size);

  // Every palette colour maps to itself, every grey level to the nearest kept level.
  for (std::size_t i = 0; i < n; ++i) Remember(FColours[i], static_cast<std::uint8_t>(i));
  for (int level = 0; level < 256; ++level) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < greyLevel.size(); ++i) {
      if (std::abs(greyLevel[i] - level) < std::abs(greyLevel[best] - level)) best = i;
    }
    Remember(Grey(level), static_cast<std::uint8_t>(best));
  }
  // Every ramp colour maps to the kept step nearest to the steps that have that colour (two
  // neighbouring steps can round to the same colour).
  for (int step = 0; step < RampSteps; ++step) {
    const QRgb colour = RampColour(step);
    int low = step;
    int high = step;
    while (low > 0 && RampColour(low - 1) == colour) --low;
    while (high + 1 < RampSteps && RampColour(high + 1) == colour) ++high;
    auto distance = [low, high](int kept) {
      return kept < low ? low - kept : kept > high ? kept - high : 0;
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < rampStep.size(); ++i) {
      if (distance(rampStep[i]) < distance(rampStep[best])) best = i;
    }
    Remember(colour, static_cast<std::uint8_t>(firstRamp + best));
  }
}

void TGifPalette::MapRow(const QRgb* pixels, int count, std::uint8_t* indices) {
  MapRowOfTwoColours(*this, pixels, count, indices);
}

std::uint8_t TGifPalette::IndexOfMiss(QRgb colour) {
  const std::uint8_t index = NearestIndex(colour);
  if (FCached < CacheLimit) Remember(colour, index);
  return index;
}

std::uint8_t TGifPalette::NearestIndex(QRgb colour) const {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < Size; ++i) {
    const QRgb c = FColours[static_cast<std::size_t>(i)];
    const int dr = qRed(c) - qRed(colour);
    const int dg = qGreen(c) - qGreen(colour);
    const int db = qBlue(c) - qBlue(colour);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// Keeps the first mapping of a colour: palette colours are remembered before their neighbours.
void TGifPalette::Remember(QRgb colour, std::uint8_t index) {
  const std::uint32_t key = (colour & 0xFFFFFFu) | Occupied;
  std::uint32_t slot = Hash(key);
  while (FKeys[slot] != 0) {
    if (FKeys[slot] == key) return;
    slot = (slot + 1) & (CacheSlots - 1);
  }
  FKeys[slot] = key;
  FValues[slot] = index;
  ++FCached;
}
