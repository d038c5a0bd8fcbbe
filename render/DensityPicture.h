#pragma once

// A visit-density picture of path points over the scene's window: how many points fell on
// each device pixel, and the colour that shows each count. Plain data, no OpenGL: the scene
// hands the colours to OpenGL, tests read the counts.
//
// The pixel a point counts for is the one it falls on under the scene's view
// (TableGeometry::PixelOf): the world [-10, 10] x [-10, 10] mapped onto the viewport as
// glViewport and glOrtho map it,
//   x_w = View.X + (x + 10) / 20 * View.Width,  y_w = View.Y + (y + 10) / 20 * View.Height,
// pixel (floor(x_w), floor(y_w)), in window coordinates counted up from the bottom row.
// A point whose pixel lies outside the window counts nowhere.
//
// Colours: a pixel no point fell on is black. A pixel with c visits, when the most visited
// pixel has m, takes the viridis ramp at t = log(1 + c) / log(1 + m), which lies in (0, 1]:
// the most visited pixels are the ramp's yellow end, rarely visited ones its dark violet
// start, never black. The log keeps the many pixels crossed a few times apart from the few
// the ball lingers on. In the light theme a pixel no point fell on is white, and the ramp runs
// the other way over its darker part, so that it reads on white: the most visited pixels dark
// violet, rarely visited ones light green (RampColour).
//
// Counting is incremental: Add counts more points on top of those counted since the last
// Reset, Remove takes some back out. When the most visited count changes, every colour changes with
// it and all are recomputed from the counts; otherwise only the pixels the new points fell on.

#include <QRgb>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/ColourRamp.h"
#include "common/PointSource.h"
#include "common/TVector2.h"
#include "common/TableGeometry.h"
#include "common/InclusiveRange.h"

class TDensityPicture {
 public:
  // The window's size and the viewport within it, in device pixels.
  struct TGeometry {
    int Width = 0;
    int Height = 0;
    TableGeometry::TViewport View;
    friend bool operator==(const TGeometry&, const TGeometry&) = default;
  };
  // Rows of the window, First..Last inclusive, counted up from the bottom row; none when
  // First > Last.
  using TRows = TInclusiveRange<int>;

  // No point counted, every pixel black, for a window of this geometry (negative sizes are
  // taken as 0). Every row counts as changed.
  void Reset(const TGeometry& geometry);
  // Counts points first..last of points (none when first > last; within its size) on top of
  // those counted so far. The forms with an array read points[first..last].
  void Add(const TPointSource& points, std::int32_t first, std::int32_t last);
  void Add(const TVector2* points, std::int32_t first, std::int32_t last) {
    Add(Prefix(points, last), first, last);
  }
  // Counts points first..last like Add, but leaves the colours as they were, out of date, until
  // the next Add, Remove or RefreshColours: for counts kept ready while they are not shown.
  void AddCountsOnly(const TPointSource& points, std::int32_t first, std::int32_t last);
  void AddCountsOnly(const TVector2* points, std::int32_t first, std::int32_t last) {
    AddCountsOnly(Prefix(points, last), first, last);
  }
  // Counts points on the pixel at index (as Counts() lays them out), colours left behind
  // as with AddCountsOnly: for a caller that has the point's pixel at hand already.
  void CountPixel(std::int64_t index, std::uint32_t points = 1) {
    FMaxCount = std::max(FMaxCount, FCounts[static_cast<std::size_t>(index)] += points);
    FColoursBehind = true;
  }
  // Takes counts (laid out as Counts(), of this geometry) and their highest, maxCount, in place
  // of those counted so far; the colours follow at the next Add, Remove or RefreshColours.
  void SetCounts(const std::vector<std::uint32_t>& counts, std::uint32_t maxCount) {
    FCounts = counts;  // the same size: no allocation
    FMaxCount = maxCount;
    FColoursBehind = true;
  }
  // Brings every colour up to date with the counts, when AddCountsOnly left them behind.
  void RefreshColours();
  // Takes points first..last back out of the counts; each must have been counted. The counts
  // are then exactly those of the points still counted, as if only they had been added.
  void Remove(const TPointSource& points, std::int32_t first, std::int32_t last);
  void Remove(const TVector2* points, std::int32_t first, std::int32_t last) {
    Remove(Prefix(points, last), first, last);
  }

  const TGeometry& Geometry() const { return FGeometry; }
  // Width * Height counts, row by row from the window's bottom row up (OpenGL's order): the
  // count of pixel (x, y) is at y * Width + x.
  const std::vector<std::uint32_t>& Counts() const { return FCounts; }
  // The highest count; 0 when no point is counted.
  std::uint32_t MaxCount() const { return FMaxCount; }
  // Colour(count, MaxCount()) of every pixel, laid out as Counts(). Opaque.
  const std::vector<QRgb>& Colours() const { return FColours; }

  // The rows whose colours changed since the last MarkDrawn().
  TRows ChangedRows() const { return FChanged; }
  void MarkDrawn() { FChanged = {}; }

  // The colour of a pixel with count visits when the most visited has maxCount (counts above
  // maxCount are taken as maxCount). Opaque black for 0 visits.
  static QRgb Colour(std::uint32_t count, std::uint32_t maxCount, bool light = false);
  // The viridis ramp the colours come from (ColourRamp): step 0 (dark violet) to
  // RampSteps - 1 (yellow); in the light theme, step s is the ramp's step
  // round((RampSteps - 1 - s) * LightRampTop / (RampSteps - 1)).
  static constexpr int RampSteps = ColourRamp::Steps;
  static constexpr int LightRampTop = 200;
  static QRgb RampColour(int step, bool light = false);
  // The colours of the light theme, or of the dark (the default); the counts stay as they
  // are, the colours follow at the next Add, Remove or RefreshColours.
  void SetLight(bool light) {
    if (light == FLight) return;
    FLight = light;
    FColoursBehind = true;
  }

 private:
  // points[0..last] as a source.
  static TPointSource Prefix(const TVector2* points, std::int32_t last) {
    return {points, static_cast<std::size_t>(std::max(last + 1, 0))};
  }
  // Index into Counts() of the pixel a point counts for, or -1 outside the window.
  std::int64_t PixelOf(const TVector2& point) const;
  QRgb ColourOf(std::uint32_t count) const;
  void BeginTouching();
  void Touch(std::int64_t pixel);
  // The colours of the pixels touched since BeginTouching, or of all of them.
  void Recolour(bool all);
  void RecolourAll();
  void MarkChanged(int row);

  TGeometry FGeometry;
  std::vector<std::uint32_t> FCounts;
  std::vector<QRgb> FColours;
  std::uint32_t FMaxCount = 0;
  // Colour(c, FMaxCount) for the counts c up to a bound: one logarithm per count instead of
  // one per pixel.
  std::vector<QRgb> FColourOfCount;
  // The pixels the points of one Add or Remove fell on, up to a bound; past it FTouchedOverflow
  // is set and every pixel is recoloured.
  std::vector<std::int64_t> FTouched;
  bool FTouchedOverflow = false;
  // AddCountsOnly has changed counts since the colours were last made.
  bool FColoursBehind = false;
  bool FLight = false;
  TRows FChanged;
};
