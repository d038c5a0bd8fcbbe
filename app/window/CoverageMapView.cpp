/*
 * Draws the workspace's coverage map as two squares of cells, one per model, and turns hovering
 * and clicks into cells. Follow brings the view in line with the workspace: it shows or hides it,
 * asks for repaints and runs the timer. Tick only reports that more cells have finished;
 * FDoneShown, the count last taken in, moves on in Follow alone. Painting and hit testing both
 * take their geometry from Square, so what is drawn and what is clicked agree.
 */
#include "app/window/CoverageMapView.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "app/outputs/CoverageMapPicture.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/Workspace.h"
#include "sim/Coverage.h"

namespace {

constexpr int KRenewMilliseconds = 100;
constexpr int KMargin = 16;
constexpr int KTitle = 22;    // the models' titles above their squares
constexpr int KCaption = 40;  // the axes' words and the legend below
constexpr int KLegendWidth = 160;
// A cell still on its way: a grey no share of the table is drawn in.
constexpr QRgb KOnItsWay = qRgb(64, 64, 64);

// One pixel per cell, which paintEvent stretches to the square. Image rows run downwards while
// step lengths run upwards, hence the flip: with 64 lengths, index 0 lands in row 63, the lowest.
QImage CellImage(const TCoverageMapState& map, TPathModel model) {
  const TCoverageMapGrid& grid = map.Grid();
  QImage image(grid.Angles, grid.Lengths, QImage::Format_RGB32);
  for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
    const std::optional<TMapCounts> counts = map.Counts(cell);
    const QRgb colour =
        !counts ? KOnItsWay
                : CoverageMapPicture::ShareColour(model == TPathModel::Exact ? counts->Exact
                                                                             : counts->Stepped);
    image.setPixel(grid.AngleIndex(cell), grid.Lengths - 1 - grid.LengthIndex(cell), colour);
  }
  return image;
}

}  // namespace

// Works from the right, so an insertion never shifts the places still to come. 1234 has four
// digits, so a space goes in at 1, giving "1 234". For -123 the place is also 1, but the bound of
// 1 for negative numbers keeps a space from following the sign.
QString GroupedCount(std::int64_t count) {
  QString digits = QString::number(count);
  for (qsizetype at = digits.size() - 3; at > (count < 0 ? 1 : 0); at -= 3)
    digits.insert(at, u' ');
  return digits;
}

// The workspace is kept by reference and must outlive the view. cellClicked must be callable, as a
// click calls it unasked; progressed may be empty.
TCoverageMapView::TCoverageMapView(const TWorkspace& workspace, QWidget* parent,
                                   std::function<void(std::int64_t)> cellClicked,
                                   std::function<void()> progressed)
    : QWidget(parent),
      FWorkspace(workspace),
      FCellClicked(std::move(cellClicked)),
      FProgressed(std::move(progressed)) {
  setObjectName(QStringLiteral("CoverageMap"));
  setAccessibleName(tr("Coverage map"));
  // Qt no longer clears the background, so paintEvent has to fill the whole view itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A plain widget: the sides' scenes (native windows) are hidden while the map is up
  // (TSideViews::SetCovered). A native window of the map's own hid the scenes for good on
  // Wayland, even while the map itself was hidden.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  // Hidden explicitly, so that showing the parent does not bring the view up; Follow does that.
  hide();
  Timer = new QTimer(this);
  Timer->setInterval(KRenewMilliseconds);
  connect(Timer, &QTimer::timeout, this, &TCoverageMapView::Tick);
}

QString TCoverageMapView::Follow(int width, int height) {
  const TCoverageMapState& map = FWorkspace.Map();
  if (!map.Shown()) {
    Timer->stop();
    hide();
    // No count of finished cells is -1, so the next map shown is repainted whatever its count.
    FDoneShown = -1;
    return {};
  }
  // A window lower than the panel gives a height of 0, not a negative one.
  setGeometry(0, 0, width, std::max(0, height - SceneLayout::PanelHeight));
  const TCoverageMapGrid& grid = map.Grid();
  const std::int64_t done = map.Done();
  const QString progress = tr("Coverage map: %1 of %2 cells")
                               .arg(GroupedCount(done), GroupedCount(grid.CellCount()));
  const QString description =
      tr("How much of the table the run from %1, %2 of %3 steps covers for each direction "
         "(%4 to %5 degrees, across) and step length (%6 to %7, up): the stepped model on the "
         "left, the exact billiard on the right. Hover over a cell for its values; a click "
         "starts its run; G or Esc returns to the table. %8.")
          .arg(grid.Start.X)
          .arg(grid.Start.Y)
          .arg(GroupedCount(grid.Steps))
          .arg(grid.AngleFrom)
          .arg(grid.AngleTo)
          .arg(grid.LengthFrom)
          .arg(grid.LengthTo)
          .arg(progress);
  // The description holds the progress, so it changes as cells finish. Comparing first keeps
  // assistive tools from being told of a change when Follow is called with nothing new.
  if (accessibleDescription() != description) {
    setAccessibleDescription(description);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
  }
  if (isHidden()) {
    show();
    raise();
  }
  if (done != FDoneShown) update();
  // Taking in the count also quiets Tick until more cells finish.
  FDoneShown = done;
  if (map.Complete()) {
    // The timer is started only when idle, since start on a running timer begins its interval anew
    // and frequent calls of Follow could put the tick off again and again.
    Timer->stop();
  } else if (!Timer->isActive()) {
    Timer->start();
  }
  return progress;
}

// Leaves FDoneShown alone: until Follow is called, each further tick reports the same progress
// again.
void TCoverageMapView::Tick() {
  if (FWorkspace.Map().Done() != FDoneShown && FProgressed) FProgressed();
}

// The largest side that fits both across and down, with the pair centred in what is left. In a
// view of 1000 x 600, the width allows (1000 - 48) / 2 = 476 and the height 600 - 32 - 22 - 40 =
// 506, so the side is 476. The stepped square starts at x 16, the exact one at 508, both at y 16 +
// 22 + 15 = 53.
QRectF TCoverageMapView::Square(TPathModel model) const {
  const double side =
      std::max(0.0, std::min((width() - 3.0 * KMargin) / 2,
                             height() - 2.0 * KMargin - KTitle - KCaption));
  const double left = (width() - 2 * side - KMargin) / 2;
  const double x = model == TPathModel::Exact ? left + side + KMargin : left;
  return {x, KMargin + KTitle + (height() - 2.0 * KMargin - KTitle - KCaption - side) / 2, side,
          side};
}

// The margin between the squares keeps a point from lying in both. In a view too small for them
// the squares are empty and contain no point.
std::optional<std::int64_t> TCoverageMapView::CellAt(QPointF point) const {
  for (const TPathModel model : {TPathModel::Stepped, TPathModel::Exact}) {
    const QRectF square = Square(model);
    if (!square.contains(point)) continue;
    return FWorkspace.Map().CellAt(point.x() - square.x(), point.y() - square.y(), square.width(),
                                   square.height());
  }
  return std::nullopt;
}

std::optional<std::int64_t> TCoverageMapView::MarkedCell() const {
  if (FWorkspace.Current().State() == TReplayState::NoRun) return std::nullopt;
  return FWorkspace.Map().CellOfVelocity(FWorkspace.Current().StartVelocity());
}

void TCoverageMapView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // Filled even when no map shows, as nothing else clears the view.
  painter.fillRect(rect(), Qt::black);
  const TCoverageMapState& map = FWorkspace.Map();
  if (!map.Shown()) return;
  const TCoverageMapGrid& grid = map.Grid();
  painter.setFont(SceneLayout::ReadoutFont());
  painter.setPen(SceneLayout::ReadoutColour);
  const std::optional<std::int64_t> marked = MarkedCell();
  for (const TPathModel model : {TPathModel::Stepped, TPathModel::Exact}) {
    const QRectF square = Square(model);
    painter.drawText(QRectF(square.x(), square.y() - KTitle, square.width(), KTitle),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     model == TPathModel::Exact ? tr("Exact billiard") : tr("Stepped model"));
    painter.drawImage(square, CellImage(map, model));
    if (!marked) continue;
    const double w = square.width() / grid.Angles;
    const double h = square.height() / grid.Lengths;
    // Rows count up from the bottom edge, matching the flip in CellImage: length index 0 has its
    // top one cell height above the bottom.
    const QRectF cell(square.x() + grid.AngleIndex(*marked) * w,
                      square.bottom() - (grid.LengthIndex(*marked) + 1) * h, w, h);
    // A wide black line under a narrow white one stands out on light and dark cells alike. The
    // ring lies 2 pixels outside the cell, leaving its colour visible.
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(cell.adjusted(-2, -2, 2, 2));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(cell.adjusted(-2, -2, 2, 2));
    // The next square's title and the legend's words are drawn with this pen.
    painter.setPen(SceneLayout::ReadoutColour);
  }
  const QRectF left = Square(TPathModel::Stepped);
  const QRectF right = Square(TPathModel::Exact);
  // The legend at the right under the squares: the share of the table, none to all.
  const QRectF bar(right.right() - KLegendWidth, right.bottom() + 6, KLegendWidth, 8);
  // Dividing by the width less one makes both ends exact: column 0 stands for no cells, column 159
  // for all of them.
  for (int x = 0; x < KLegendWidth; ++x) {
    const auto cells = static_cast<std::int32_t>(std::int64_t{TCoverage::Cells} * x /
                                                 (KLegendWidth - 1));
    painter.fillRect(QRectF(bar.x() + x, bar.y(), 1, bar.height()),
                     QColor(CoverageMapPicture::ShareColour(cells)));
  }
  // The words get 40 - 8 - 8 = 24 pixels. They start 6 + 8 + 2 = 16 below the squares, so they end
  // exactly where the caption's 40 do.
  const QRectF under(bar.x(), bar.bottom() + 2, bar.width(), KCaption - bar.height() - 8);
  painter.drawText(under, Qt::AlignLeft | Qt::AlignTop, tr("0 %"));
  painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop, tr("of the table"));
  painter.drawText(under, Qt::AlignRight | Qt::AlignTop, tr("100 %"));
  painter.drawText(
      QRectF(left.x(), left.bottom() + 4, right.right() - left.x() - KLegendWidth - KMargin,
             KCaption),
      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
      tr("Direction %1° to %2° across, step length %3 to %4 up; start %5, %6, %7 steps. "
         "The current run is ringed. Hover for a cell's values, click to run it; G or Esc "
         "returns.")
          .arg(grid.AngleFrom)
          .arg(grid.AngleTo)
          .arg(grid.LengthFrom)
          .arg(grid.LengthTo)
          .arg(grid.Start.X)
          .arg(grid.Start.Y)
          .arg(GroupedCount(grid.Steps)));
}

bool TCoverageMapView::event(QEvent* event) {
  // Handled here because the text depends on the cell under the pointer. Between cells an earlier
  // tip is taken down rather than left standing.
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (const std::optional<std::int64_t> cell = CellAt(help->pos())) {
      QToolTip::showText(help->globalPos(),
                         QString::fromStdString(FWorkspace.Map().CellText(*cell)), this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

void TCoverageMapView::mousePressEvent(QMouseEvent* event) {
  // The table's aiming underneath never sees it.
  event->accept();
}

// The cell under the release counts, not the one under the press, so sliding off the squares
// before letting go starts nothing.
void TCoverageMapView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  if (const std::optional<std::int64_t> cell = CellAt(event->position())) FCellClicked(*cell);
}
