#pragma once

// The one fixed 256-colour palette of our GIF files, and the mapping of pixels onto it.
//
// The pictures are black with white and grey (140, 140, 140) lines and text, viridis colours
// in the density view, and the two colours of the marked ball. The palette holds:
//   - every grey level from 0 to 144 (the readout's grey and all the antialiased levels of its
//     text on black), then every fifth level from 147 to 252, and white: 168 greys;
//   - every third step of the 256-step viridis ramp (steps 1, 4, ..., 253) and its last step
//     255: 86 colours;
//   - the marks' colours, MarkColours::Ball and MarkColours::Start: 2 colours.
// So black, white, the greys up to 144 and the marks come back exactly, every ramp colour comes
// back as the ramp colour of a step at most one away, any other grey as the nearest kept grey
// (at most two levels away), and any other colour as the nearest palette colour (squared RGB
// distance).
//
// A palette object keeps a cache of the colours it has mapped; it is not thread-safe.

#include <QRgb>
#include <array>
#include <cstdint>
#include <vector>

#include "common/ColourRamp.h"

class TGifPalette {
 public:
  static constexpr int Size = 256;
  static constexpr int RampSteps = ColourRamp::Steps;

  TGifPalette();

  // Opaque colours (0xFFRRGGBB), index by index.
  const std::array<QRgb, Size>& Colours() const { return FColours; }

  // The palette index that shows colour (its alpha is ignored).
  std::uint8_t IndexOf(QRgb colour) {
    const std::uint32_t key = (colour & 0xFFFFFFu) | Occupied;
    std::uint32_t slot = Hash(key);
    while (FKeys[slot] != 0) {
      if (FKeys[slot] == key) return FValues[slot];
      slot = (slot + 1) & (CacheSlots - 1);
    }
    return IndexOfMiss(colour);
  }

  // Maps count pixels (0xAARRGGBB, alpha ignored) to palette indices.
  void MapRow(const QRgb* pixels, int count, std::uint8_t* indices);

  // Step 0..255 of the viridis ramp the density view draws with (opaque).
  static QRgb RampColour(int step) { return ColourRamp::Colour(step); }

 private:
  static constexpr std::uint32_t Occupied = 0xFF000000u;
  // Room for the palette's own mappings (about 600) several times over: small enough to be
  // made for each video in no time and to stay in the processor's cache.
  static constexpr int CacheBits = 12;
  static constexpr std::uint32_t CacheSlots = 1u << CacheBits;
  // Colours mapped by the nearest-colour search are cached until the cache is half full.
  static constexpr std::uint32_t CacheLimit = CacheSlots / 2;

  static std::uint32_t Hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - CacheBits); }
  std::uint8_t IndexOfMiss(QRgb colour);
  std::uint8_t NearestIndex(QRgb colour) const;
  void Remember(QRgb colour, std::uint8_t index);

  std::array<QRgb, Size> FColours{};
  std::vector<std::uint32_t> FKeys;
  std::vector<std::uint8_t> FValues;
  std::uint32_t FCached = 0;
};
