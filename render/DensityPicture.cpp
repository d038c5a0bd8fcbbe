#include "render/DensityPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

constexpr QRgb Black = 0xFF000000u;

// Counts up to this get their colour from a table made once per maximum; a maximum far above
// it is rare (a ball crawling across a few pixels) and the few pixels beyond take the log.
constexpr std::uint32_t ColourTableCounts = 1u << 16;

// The viridis ramp in 256 steps, built from its published samples at steps 0, 16, ..., 240
// and 255, straight lines in RGB between them (the ramp bends slowly enough for that to stay
// close to its full table).
constexpr int RampSteps = TDensityPicture::RampSteps;
struct TRampSample {
  int Step;
  QRgb Colour;
};
constexpr TRampSample RampSamples[] = {
    {0, 0x440154},   {16, 0x48186a},  {32, 0x472d7b},  {48, 0x424086},  {64, 0x3b528b},
    {80, 0x33638d},  {96, 0x2c728e},  {112, 0x26828e}, {128, 0x21918c}, {144, 0x1fa088},
    {160, 0x28ae80}, {176, 0x3fbc73}, {192, 0x5ec962}, {208, 0x84d44b}, {224, 0xaddc30},
    {240, 0xd8e219}, {255, 0xfde725},
};

std::array<QRgb, RampSteps> MakeRamp() {
  std::array<QRgb, RampSteps> ramp{};
  for (std::size_t s = 0; s + 1 < std::size(RampSamples); ++s) {
    const TRampSample& a = RampSamples[s];
    const TRampSample& b = RampSamples[s + 1];
    for (int step = a.Step; step <= b.Step; ++step) {
      const double f = static_cast<double>(step - a.Step) / (b.Step - a.Step);
      auto mix = [f](int from, int to) {
        return static_cast<int>(std::lround(from + f * (to - from)));
      };
      ramp[static_cast<std::size_t>(step)] =
          qRgb(mix(qRed(a.Colour), qRed(b.Colour)), mix(qGreen(a.Colour), qGreen(b.Colour)),
               mix(qBlue(a.Colour), qBlue(b.Colour)));
    }
  }
  return ramp;
}

const std::array<QRgb, RampSteps>& Ramp() {
  static const std::array<QRgb, RampSteps> ramp = MakeRamp();
  return ramp;
}

}  // namespace

QRgb TDensityPicture::RampColour(int step) {
  return Ramp()[static_cast<std::size_t>(step)];
}

QRgb TDensityPicture::Colour(std::uint32_t count, std::uint32_t maxCount) {
  if (count == 0 || maxCount == 0) return Black;
  const double t = std::log1p(static_cast<double>(std::min(count, maxCount))) /
                   std::log1p(static_cast<double>(maxCount));
  return Ramp()[static_cast<std::size_t>(std::lround(t * (RampSteps - 1)))];
}

void TDensityPicture::Reset(const TGeometry& geometry) {
  FGeometry = geometry;
  FGeometry.Width = std::max(FGeometry.Width, 0);
  FGeometry.Height = std::max(FGeometry.Height, 0);
  const std::size_t size =
      static_cast<std::size_t>(FGeometry.Width) * static_cast<std::size_t>(FGeometry.Height);
  FCounts.assign(size, 0);
  FColours.assign(size, Black);
  FMaxCount = 0;
  FColourOfCount.assign(1, Black);
  FChanged = {0, FGeometry.Height - 1};
  FColoursBehind = false;
}

std::int64_t TDensityPicture::PixelOf(const TVector2& point) const {
  const std::optional<TableGeometry::TPixel> pixel =
      TableGeometry::PixelOf(FGeometry.View, FGeometry.Width, FGeometry.Height, point);
  if (!pixel) return -1;
  return static_cast<std::int64_t>(pixel->Y) * FGeometry.Width + pixel->X;
}

void TDensityPicture::Add(const TVector2* points, std::int32_t first, std::int32_t last) {
  if (first > last) return;
  const std::uint32_t oldMax = FMaxCount;
  BeginTouching();
  for (std::int32_t i = first; i <= last; ++i) {
    const std::int64_t pixel = PixelOf(points[i]);
    if (pixel < 0) continue;
    const std::uint32_t count = ++FCounts[static_cast<std::size_t>(pixel)];
    FMaxCount = std::max(FMaxCount, count);
    Touch(pixel);
  }
  Recolour(FMaxCount != oldMax);
}

void TDensityPicture::AddCountsOnly(const TVector2* points, std::int32_t first, std::int32_t last) {
  for (std::int32_t i = first; i <= last; ++i) {
    const std::int64_t pixel = PixelOf(points[i]);
    if (pixel < 0) continue;
    FMaxCount = std::max(FMaxCount, ++FCounts[static_cast<std::size_t>(pixel)]);
    FColoursBehind = true;
  }
}

void TDensityPicture::RefreshColours() {
  if (FColoursBehind) RecolourAll();
}

void TDensityPicture::Remove(const TVector2* points, std::int32_t first, std::int32_t last) {
  if (first > last) return;
  bool maxMayDrop = false;
  BeginTouching();
  for (std::int32_t i = first; i <= last; ++i) {
    const std::int64_t pixel = PixelOf(points[i]);
    if (pixel < 0) continue;
    std::uint32_t& count = FCounts[static_cast<std::size_t>(pixel)];
    maxMayDrop = maxMayDrop || count == FMaxCount;
    --count;
    Touch(pixel);
  }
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
  return count < FColourOfCount.size() ? FColourOfCount[count] : Colour(count, FMaxCount);
}

void TDensityPicture::RecolourAll() {
  const std::uint32_t tableCounts = std::min(FMaxCount, ColourTableCounts);
  FColourOfCount.resize(tableCounts + 1);
  for (std::uint32_t c = 0; c <= tableCounts; ++c) FColourOfCount[c] = Colour(c, FMaxCount);
  for (std::size_t i = 0; i < FCounts.size(); ++i) FColours[i] = ColourOf(FCounts[i]);
  FChanged = {0, FGeometry.Height - 1};
  FColoursBehind = false;
}

void TDensityPicture::MarkChanged(int row) {
  if (FChanged.First > FChanged.Last) {
    FChanged = {row, row};
    return;
  }
  FChanged.First = std::min(FChanged.First, row);
  FChanged.Last = std::max(FChanged.Last, row);
}
