/*
 * Turns path points into a count for each pixel and the counts into colours on a logarithmic
 * scale. Reset sizes the buffers and must come before any counting. Add and Remove change the
 * counts, note the touched pixels, then recolour either those or the whole picture. AddCountsOnly
 * raises a flag instead, which the next recolouring answers with a full pass. Changed rows gather
 * until the caller marks them drawn.
 */
#include "render/DensityPicture.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/ColourRamp.h"

namespace {

constexpr QRgb Black = 0xFF000000u;
constexpr QRgb White = 0xFFFFFFFFu;

// Counts up to this get their colour from a table made once per maximum; a maximum far above
// it is rare (a ball crawling across a few pixels) and the few pixels beyond take the log.
constexpr std::uint32_t ColourTableCounts = 1u << 16;

}  // namespace

QRgb TDensityPicture::RampColour(int step, bool light) {
  if (!light) return ColourRamp::Colour(step);
  // Light steps run backwards: step 0 gives ramp step LightRampTop, the last step gives 0.
  return ColourRamp::Colour(
      static_cast<int>(std::lround((RampSteps - 1 - step) * LightRampTop / (RampSteps - 1.0))));
}

QRgb TDensityPicture::Colour(std::uint32_t count, std::uint32_t maxCount, bool light) {
  // Also keeps a zero maximum from making the division below 0 / 0.
  if (count == 0 || maxCount == 0) return light ? White : Black;
  // With a maximum of 3, a count of 1 gives log 2 / log 4 = 0.5, the middle of the ramp.
  const double t = std::log1p(static_cast<double>(std::min(count, maxCount))) /
                   std::log1p(static_cast<double>(maxCount));
  return RampColour(static_cast<int>(std::lround(t * (RampSteps - 1))), light);
}

void TDensityPicture::Reset(const TGeometry& geometry) {
  FGeometry = geometry;
  // Clamped before the casts below, where a negative size would become a huge one.
  FGeometry.Width = std::max(FGeometry.Width, 0);
  FGeometry.Height = std::max(FGeometry.Height, 0);
  const std::size_t size =
      static_cast<std::size_t>(FGeometry.Width) * static_cast<std::size_t>(FGeometry.Height);
  FCounts.assign(size, 0);
  FColours.assign(size, FLight ? White : Black);
  FMaxCount = 0;
  FColourOfCount.assign(1, FLight ? White : Black);
  // A height of 0 gives 0..-1, which is the empty range.
  FChanged = {0, FGeometry.Height - 1};
  FColoursBehind = false;
}

std::int64_t TDensityPicture::PixelOf(const TVector2& point) const {
  const std::optional<TableGeometry::TPixel> pixel =
      TableGeometry::PixelOf(FGeometry.View, FGeometry.Width, FGeometry.Height, point);
  if (!pixel) return -1;
  // Widened before multiplying, so a large picture's index does not overflow int.
  return static_cast<std::int64_t>(pixel->Y) * FGeometry.Width + pixel->X;
}

void TDensityPicture::Add(const TPointSource& points, std::int32_t first, std::int32_t last) {
  if (first > last) return;
  const std::uint32_t oldMax = FMaxCount;
  BeginTouching();
  points.ForEachBlock(first, last, [this](const TVector2* block, std::int64_t, std::int64_t n) {
    for (std::int64_t j = 0; j < n; ++j) {
      const std::int64_t pixel = PixelOf(block[j]);
      if (pixel < 0) continue;
      const std::uint32_t count = ++FCounts[static_cast<std::size_t>(pixel)];
      FMaxCount = std::max(FMaxCount, count);
      Touch(pixel);
    }
  });
  // A new maximum changes the divisor behind every nonzero count's colour, so touched pixels alone
  // would not do.
  Recolour(FMaxCount != oldMax);
}

void TDensityPicture::AddCountsOnly(const TPointSource& points, std::int32_t first,
                                    std::int32_t last) {
  points.ForEachBlock(first, last, [this](const TVector2* block, std::int64_t, std::int64_t n) {
    for (std::int64_t j = 0; j < n; ++j) {
      const std::int64_t pixel = PixelOf(block[j]);
      if (pixel < 0) continue;
      FMaxCount = std::max(FMaxCount, ++FCounts[static_cast<std::size_t>(pixel)]);
      FColoursBehind = true;
    }
  });
}

void TDensityPicture::RefreshColours() {
  if (FColoursBehind) RecolourAll();
}

void TDensityPicture::Remove(const TPointSource& points, std::int32_t first, std::int32_t last) {
  if (first > last) return;
  bool maxMayDrop = false;
  BeginTouching();
  points.ForEachBlock(first, last, [&](const TVector2* block, std::int64_t, std::int64_t n) {
    for (std::int64_t j = 0; j < n; ++j) {
      const std::int64_t pixel = PixelOf(block[j]);
      if (pixel < 0) continue;
      std::uint32_t& count = FCounts[static_cast<std::size_t>(pixel)];
      // Tested before the decrement. The maximum can drop only if a pixel holding it loses a
      // point, so other removals skip the scan of all counts. With counts 5, 5 and 2, taking one
      // from a 5 scans but still finds 5.
      maxMayDrop = maxMayDrop || count == FMaxCount;
      --count;
      Touch(pixel);
    }
  });
  const std::uint32_t oldMax = FMaxCount;
  if (maxMayDrop)
    FMaxCount = FCounts.empty() ? 0 : *std::max_element(FCounts.begin(), FCounts.end());
  Recolour(FMaxCount != oldMax);
}

void TDensityPicture::BeginTouching() {
  FTouched.clear();
  FTouchedOverflow = false;
}

void TDensityPicture::Touch(std::int64_t pixel) {
  if (FTouchedOverflow) return;
  // Past a quarter of the pixels, colouring every pixel costs no more than colouring these:
  // the list stays bounded by the picture, however many points one call counts.
  if (FTouched.size() >= FCounts.size() / 4) {
    FTouchedOverflow = true;
    FTouched.clear();
    return;
  }
  FTouched.push_back(pixel);
}

void TDensityPicture::Recolour(bool all) {
  // When colours are behind, the list misses pixels counted earlier and the table may belong to an
  // older maximum.
  if (all || FTouchedOverflow || FColoursBehind) {
    RecolourAll();
    return;
  }
  for (const std::int64_t pixel : FTouched) {
    const auto at = static_cast<std::size_t>(pixel);
    FColours[at] = ColourOf(FCounts[at]);
    MarkChanged(static_cast<int>(pixel / FGeometry.Width));
  }
}

QRgb TDensityPicture::ColourOf(std::uint32_t count) const {
  // The table is valid only for the maximum and theme of the last RecolourAll; counts beyond it
  // are computed directly.
  return count < FColourOfCount.size() ? FColourOfCount[count] : Colour(count, FMaxCount, FLight);
}

void TDensityPicture::RecolourAll() {
  const std::uint32_t tableCounts = std::min(FMaxCount, ColourTableCounts);
  FColourOfCount.resize(tableCounts + 1);
  for (std::uint32_t c = 0; c <= tableCounts; ++c)
    FColourOfCount[c] = Colour(c, FMaxCount, FLight);
  for (std::size_t i = 0; i < FCounts.size(); ++i) FColours[i] = ColourOf(FCounts[i]);
  FChanged = {0, FGeometry.Height - 1};
  FColoursBehind = false;
}

void TDensityPicture::MarkChanged(int row) {
  if (FChanged.First > FChanged.Last) {
    FChanged = {row, row};
    return;
  }
  // One range covers all changes: rows 3 and 9 give 3..9, unchanged rows between included.
  FChanged.First = std::min(FChanged.First, row);
  FChanged.Last = std::max(FChanged.Last, row);
}
