#include "export/GifPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "common/MarkColours.h"
#include "render/DensityPicture.h"

namespace {

TEST(GifPaletteTest, HoldsTheGreysAndTheRampOnce) {
  const TGifPalette palette;
  const auto& colours = palette.Colours();
  EXPECT_EQ(std::set<QRgb>(colours.begin(), colours.end()).size(), 256u) << "no colour twice";
  for (QRgb c : colours) EXPECT_EQ(qAlpha(c), 255);
}

// Black, white and every grey up to the readout's grey map to themselves; other greys to a
// grey at most two levels away.
TEST(GifPaletteTest, GreysUpToTheReadoutsAreExact) {
  TGifPalette palette;
  for (int level = 0; level < 256; ++level) {
    const QRgb shown = palette.Colours()[palette.IndexOf(qRgb(level, level, level))];
    EXPECT_EQ(qRed(shown), qGreen(shown));
    EXPECT_EQ(qRed(shown), qBlue(shown));
    if (level <= 140 || level == 255) {
      EXPECT_EQ(qRed(shown), level) << "level " << level;
    } else {
      EXPECT_LE(std::abs(qRed(shown) - level), 2) << "level " << level;
    }
  }
}

// The density picture draws exactly the ramp the palette was made from: every colour it can
// give is the palette's ramp step for the same count.
TEST(GifPaletteTest, RampIsTheDensityPicturesRamp) {
  for (std::uint32_t maxCount : {1u, 2u, 7u, 100u, 65535u, 4000000000u}) {
    for (std::uint32_t count = 1; count <= maxCount && count > 0; count += count / 8 + 1) {
      const double t =
          std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(maxCount));
      const int step = static_cast<int>(std::lround(t * 255));
      EXPECT_EQ(TDensityPicture::Colour(count, maxCount), TGifPalette::RampColour(step))
          << count << " of " << maxCount;
    }
  }
}

// The marked ball's colours come back exactly, and neither is a grey or a colour of the ramp,
// so a mark is never taken for the trace or a density.
TEST(GifPaletteTest, MarksComeBackExactlyAndStandApart) {
  TGifPalette palette;
  for (const QRgb mark : {QRgb{MarkColours::Ball}, QRgb{MarkColours::Start}}) {
    SCOPED_TRACE(std::to_string(mark));
    EXPECT_EQ(palette.Colours()[palette.IndexOf(mark)], mark);
    EXPECT_FALSE(qRed(mark) == qGreen(mark) && qGreen(mark) == qBlue(mark));
    for (int step = 0; step < TGifPalette::RampSteps; ++step)
      EXPECT_NE(TGifPalette::RampColour(step), mark) << "step " << step;
  }
}

// Colours outside the palette take the nearest palette colour, the same way every time, also
// once the cache of mapped colours is full.
TEST(GifPaletteTest, OtherColoursTakeTheNearest) {
  TGifPalette palette;
  std::set<QRgb> mappedByRule;
  for (int level = 0; level < 256; ++level) mappedByRule.insert(qRgb(level, level, level));
  for (int step = 0; step < TGifPalette::RampSteps; ++step) {
    mappedByRule.insert(TGifPalette::RampColour(step));
  }
  auto distance = [](QRgb p, QRgb q) {
    const int dr = qRed(p) - qRed(q), dg = qGreen(p) - qGreen(q), db = qBlue(p) - qBlue(q);
    return dr * dr + dg * dg + db * db;
  };
  std::vector<std::uint8_t> first;
  for (QRgb c = 0xFF000000u; c <= 0xFFFFFFFFu && c >= 0xFF000000u; c += 97) {
    first.push_back(palette.IndexOf(c));
    if (first.size() % 1024 == 0 && !mappedByRule.count(c)) {
      const QRgb shown = palette.Colours()[first.back()];
      for (QRgb q : palette.Colours())
        ASSERT_LE(distance(shown, c), distance(q, c)) << std::hex << c;
    }
  }
  std::size_t i = 0;
  for (QRgb c = 0xFF000000u; c <= 0xFFFFFFFFu && c >= 0xFF000000u; c += 97, ++i) {
    ASSERT_EQ(palette.IndexOf(c), first[i]) << std::hex << c;
  }
}

}  // namespace
