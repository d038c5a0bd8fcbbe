#include "app/outputs/CornerPanel.h"

#include <algorithm>
#include <cmath>

#include "app/outputs/DensityLegend.h"
#include "common/SizeScale.h"

namespace CornerPanel {

namespace {

// Logical pixels: the panel's width against the table's, its bounds, its height against its
// width, and its inset from the table's corner.
constexpr double KShareOfTable = 0.42;
constexpr int KMinWidth = 200, KMaxWidth = 440;
constexpr double KHeightShare = 0.68;
constexpr int KInset = 6;

// Whether a panel at rect (image coordinates) keeps every point of keep (window coordinates on
// a canvas height rows high) clear by clearance.
bool KeepsClear(const QRect& rect, int height, const std::vector<TVector2>& keep,
                double clearance) {
  for (const TVector2& p : keep) {
    const double y = height - p.Y;
    if (p.X > rect.left() - clearance && p.X < rect.left() + rect.width() + clearance &&
        y > rect.top() - clearance && y < rect.top() + rect.height() + clearance)
      return false;
  }
  return true;
}

bool Inside(const QRect& rect, int width, int height) {
  return rect.left() >= 0 && rect.top() >= 0 && rect.left() + rect.width() <= width &&
         rect.top() + rect.height() <= height;
}

}  // namespace

TPlace PlaceOn(int width, int height, const TableGeometry::TViewport& view, double ratio,
               const TPlaceAsk& ask) {
  using TableGeometry::HalfSize;
  if (!ask.Plot && !ask.Legend) return {};
  const TVector2 low = TableGeometry::WindowPointOf(view, {-HalfSize, -HalfSize});
  const TVector2 high = TableGeometry::WindowPointOf(view, {HalfSize, HalfSize});
  const double tableWidth = (high.X - low.X) / ratio;  // logical pixels
  const double tableHeight = (high.Y - low.Y) / ratio;
  // A share of the table's width, never below what reads nor beyond what is needed.
  const double scale = ask.Scale;
  const int logicalWidth =
      std::clamp(static_cast<int>(tableWidth * KShareOfTable), SizeScale::Scaled(KMinWidth, scale),
                 SizeScale::Scaled(KMaxWidth, scale));
  const int plotHeight = ask.Plot ? static_cast<int>(logicalWidth * KHeightShare) : 0;
  const int legendHeight = ask.Legend ? DensityLegend::Height(logicalWidth, {.Scale = scale}) : 0;
  TPlace place;
  place.PlotHeight = TableGeometry::ToDevice(plotHeight, ratio);
  place.Size = QSize(TableGeometry::ToDevice(logicalWidth, ratio),
                     place.PlotHeight + TableGeometry::ToDevice(legendHeight, ratio));
  const int w = place.Size.width(), h = place.Size.height();
  const int inset = TableGeometry::ToDevice(KInset, ratio);
  // Window x of the walls, and image rows of the top and bottom walls.
  const int leftWall = static_cast<int>(std::ceil(low.X));
  const int rightWall = static_cast<int>(std::floor(high.X));
  const int topWall = height - static_cast<int>(std::ceil(high.Y));
  const int bottomWall = height - static_cast<int>(std::floor(low.Y));
  const auto clear = [&](const QRect& rect, const std::vector<TVector2>& keep) {
    return KeepsClear(rect, height, keep, ask.Clearance);
  };

  // Beside the table, in the free margin at its right.
  const int marginLeft = static_cast<int>(std::ceil(high.X)) + 1;
  if (const int free = width - marginLeft; free >= w + 2 * inset) {
    const QRect beside(marginLeft + (free - w) / 2, topWall + inset, w, h);
    if (Inside(beside, width, height) && clear(beside, ask.KeepClear)) {
      place.TopLeft = beside.topLeft();
      return place;
    }
  }
  // Inside the table: a table too small to hold the smallest shows none.
  if (logicalWidth + 2 * KInset > tableWidth ||
      plotHeight + legendHeight + 2 * KInset > tableHeight) {
    return {};
  }
  const QRect corners[] = {
      {rightWall - inset - w, topWall + inset, w, h},
      {leftWall + inset, topWall + inset, w, h},
      {rightWall - inset - w, bottomWall - inset - h, w, h},
      {leftWall + inset, bottomWall - inset - h, w, h},
  };
  std::vector<TVector2> ball = ask.KeepClear;
  if (ball.size() > 1) ball.resize(1);
  const QRect* chosen = nullptr;
  const std::vector<TVector2>* const keeps[] = {&ask.KeepClear, &ball};
  for (const std::vector<TVector2>* keep : keeps) {
    for (const QRect& corner : corners) {
      if (chosen == nullptr && clear(corner, *keep)) chosen = &corner;
    }
  }
  if (chosen == nullptr) chosen = &corners[0];
  if (!Inside(*chosen, width, height)) return {};
  place.TopLeft = chosen->topLeft();
  return place;
}

TPlace PlaceOn(int width, int height, const TableGeometry::TViewport& view, double ratio,
               bool plot, bool legend) {
  TPlaceAsk ask;
  ask.Plot = plot;
  ask.Legend = legend;
  return PlaceOn(width, height, view, ratio, ask);
}

void Paste(QImage& picture, const QImage& plot, QPoint topLeft) {
  if (plot.isNull() || picture.isNull()) return;
  const int columns = std::min(plot.width(), picture.width() - topLeft.x());
  if (columns <= 0 || topLeft.x() < 0) return;
  for (int r = 0; r < plot.height(); ++r) {
    const int row = topLeft.y() + r;
    if (row < 0 || row >= picture.height()) continue;
    std::copy_n(reinterpret_cast<const QRgb*>(plot.constScanLine(r)), columns,
                reinterpret_cast<QRgb*>(picture.scanLine(row)) + topLeft.x());
  }
}

}  // namespace CornerPanel
