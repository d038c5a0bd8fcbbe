#pragma once

// The coverage map in the window: over the whole area above the panel while the workspace shows
// it, each model's map (stepped on the left, exact on the right) drawn as its cells finish, in
// the colours of the map's picture, the current run's cell ringed. Hovering over a cell shows
// its values; a click starts its run. While cells come, a timer of its own renews it and tells
// the window, which shows the progress in the panel. User-interface thread only.

#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "sim/ExactPath.h"

class QTimer;
class TWorkspace;

class TCoverageMapView : public QWidget {
  Q_OBJECT

 public:
  // cellClicked: a click on a cell; progressed: more cells finished since the last renewal.
  TCoverageMapView(const TWorkspace& workspace, QWidget* parent,
                   std::function<void(std::int64_t)> cellClicked, std::function<void()> progressed);

  // Shows or hides the view as the workspace stands, over the area above a panel of a client
  // of width x height; returns the progress for the panel ("Coverage map: 1 234 of 4 096
  // cells"), empty when no map shows.
  QString Follow(int width, int height);
  // The timer's tick: renews the view when cells have finished since, and tells the window.
  void Tick();
  // The cell under a point of the view, in either model's square; none elsewhere.
  std::optional<std::int64_t> CellAt(QPointF point) const;
  // The square a model's cells fill.
  QRectF Square(TPathModel model) const;
  // The cell ringed as the current run's; none when its velocity lies outside the map.
  std::optional<std::int64_t> MarkedCell() const;

  QTimer* Timer = nullptr;  // ticks while cells come

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const TWorkspace& FWorkspace;
  std::function<void(std::int64_t)> FCellClicked;
  std::function<void()> FProgressed;
  std::int64_t FDoneShown = -1;
};

// "1 234": digits in groups of three, a space between, as the panel writes counts.
QString GroupedCount(std::int64_t count);
