#pragma once

// The density view's legend: a colour bar of the ramp the view paints visits with, on the same
// logarithmic scale, from 1 visit at its left end to the most visited pixel's count at its
// right, with the counts written below it. It is stacked below the coverage plot in the scene's
// corner panel (CornerPanel::PlaceOn), so it hides neither the plot nor the readout. Sizes
// are logical pixels; painted without antialiasing, as the plot.

#include <QPainter>
#include <cstdint>
#include <vector>

#include "app/outputs/CoveragePlot.h"

namespace DensityLegend {

// The legend's height for its width.
int Height(int width, const CoveragePlot::TStyle& style = {});

// The marks of the scale when the most visited pixel has maxCount visits: 1, 10, 100, ... up to
// maxCount, labelled as the plot's step axis labels its powers of ten, and maxCount itself
// labelled with its decimal count; none for 0.
std::vector<CoveragePlot::TTick> VisitTicks(std::uint32_t maxCount);
// Where a count lies along the bar, 0 (1 visit) to 1 (maxCount): the density view's colour scale,
// log(1 + count) against log(1 + maxCount), stretched so that 1 visit is the left end. 0 when
// maxCount is 1 or less.
double BarFraction(std::uint32_t count, std::uint32_t maxCount);

// Paints the legend onto painter in a width x height rectangle at the painter's origin, ratio as
// for CoveragePlot::Paint. maxCount 0: the frame and title alone.
void Paint(QPainter& painter, double width, double height, double ratio, std::uint32_t maxCount,
           const CoveragePlot::TStyle& style = {});

}  // namespace DensityLegend
