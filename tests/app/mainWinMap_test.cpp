// The coverage map in the window: G shows it over the table, its cells drawn as they finish
// with the progress in the panel, the current run's cell ringed, a cell's values on hover, a
// click running the cell; G again, Esc or a new run return to the table. The cells are made
// only when a test asks, and the view's ticks are driven by hand.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "app/outputs/CoverageMapPicture.h"
#include "app/window/CoverageMapView.h"
#include "tests/app/ActiveWindowTest.h"

namespace {

constexpr std::int32_t KShortRun = 4000;
const TRunStart KRun{{0.1, 0.2}, {0.003, 0.004}};

class WindowMap : public ActiveWindowTest {
 protected:
  void SetUp() override {
    ActiveWindowTest::SetUp();
    Seam(*frm).SetMapMaking(TPathMaking::OnRequest);
    frm->SetRunLength(KShortRun);
    Seam(*frm).NewRunFrom(KRun);
  }
  TCoverageMapView& View() { return Seam(*frm).MapView(); }
  const TCoverageMapState& Map() { return Seam(*frm).Workspace().Map(); }
  QString Progress() {
    const QLabel* label = Seam(*frm).Panel().lblMap;
    return label->isVisible() ? label->text() : QString();
  }
  // The middle of cell in model's square, in the view.
  QPoint CellCentre(std::int64_t cell, TPathModel model) {
    const QRectF square = View().Square(model);
    const TCoverageMapGrid& grid = Map().Grid();
    const double w = square.width() / grid.Angles;
    const double h = square.height() / grid.Lengths;
    return QPointF(square.x() + (grid.AngleIndex(cell) + 0.5) * w,
                   square.bottom() - (grid.LengthIndex(cell) + 0.5) * h)
        .toPoint();
  }
  QRgb Shown(QPoint at) { return View().grab().toImage().pixel(at * View().devicePixelRatioF()); }
};

TEST_F(WindowMap, GShowsTheMapAndItsProgressAsCellsFinish) {
  EXPECT_FALSE(View().isVisible());
  EXPECT_EQ(Progress(), QString());
  Key(Qt::Key_G);
  ASSERT_TRUE(View().isVisible());
  EXPECT_TRUE(frm->actCoverageMap->isChecked());
  EXPECT_EQ(Map().Grid().Start, KRun.Point);
  EXPECT_EQ(Map().Grid().Steps, KShortRun);
  EXPECT_EQ(View().geometry(), QRect(0, 0, frm->width(), frm->height() - TmainFrm::KPanelHeight));
  EXPECT_EQ(Progress(), "Coverage map: 0 of 4 096 cells");
  EXPECT_TRUE(View().Timer->isActive());
  EXPECT_TRUE(View().accessibleName().contains("Coverage map"));
  EXPECT_TRUE(View().accessibleDescription().contains("0 of 4 096 cells"));
  // Nothing finished yet: the cells stand grey.
  const QColor onItsWay(Shown(CellCentre(0, TPathModel::Stepped)));
  EXPECT_EQ(onItsWay.red(), onItsWay.green());
  EXPECT_EQ(onItsWay.green(), onItsWay.blue());

  ASSERT_EQ(Seam(*frm).ComputeMapCells(1234), 1234);
  View().Tick();
  EXPECT_EQ(Progress(), "Coverage map: 1 234 of 4 096 cells");
  EXPECT_TRUE(View().accessibleDescription().contains("1 234 of 4 096 cells"));
  // A finished cell shows each model's share in the picture's colours.
  for (const std::int64_t cell : {std::int64_t{0}, std::int64_t{700}, std::int64_t{1233}}) {
    const TMapCounts counts = *Map().Counts(cell);
    EXPECT_EQ(Shown(CellCentre(cell, TPathModel::Stepped)),
              CoverageMapPicture::ShareColour(counts.Stepped))
        << cell;
    EXPECT_EQ(Shown(CellCentre(cell, TPathModel::Exact)),
              CoverageMapPicture::ShareColour(counts.Exact))
        << cell;
  }
  EXPECT_EQ(Shown(CellCentre(1234, TPathModel::Exact)), onItsWay.rgb());

  Seam(*frm).ComputeMapCells(4096);
  View().Tick();
  EXPECT_EQ(Progress(), "Coverage map: 4 096 of 4 096 cells");
  EXPECT_FALSE(View().Timer->isActive());
  // The replay underneath goes on.
  EXPECT_FALSE(Seam(*frm).Paused());
}

TEST_F(WindowMap, TheCurrentRunsCellIsRingedAndHoverShowsACellsValues) {
  Key(Qt::Key_G);
  Seam(*frm).ComputeMapCells(4096);
  View().Tick();
  const std::optional<std::int64_t> marked = View().MarkedCell();
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked, Map().CellOfVelocity(KRun.Velocity));
  // The ring stands just outside the cell, in both squares.
  for (const TPathModel model : {TPathModel::Stepped, TPathModel::Exact}) {
    const QRectF square = View().Square(model);
    const double w = square.width() / Map().Grid().Angles;
    const QPoint centre = CellCentre(*marked, model);
    const QPoint ring(static_cast<int>(centre.x() - w / 2 - 2), centre.y());
    EXPECT_EQ(Shown(ring), qRgb(255, 255, 255));
  }
  // Another cell has no ring beside it.
  const std::int64_t other = (*marked + 2048) % 4096;
  const QPoint centre = CellCentre(other, TPathModel::Stepped);
  const double w = View().Square(TPathModel::Stepped).width() / Map().Grid().Angles;
  EXPECT_NE(Shown(QPoint(static_cast<int>(centre.x() - w / 2 - 2), centre.y())),
            qRgb(255, 255, 255));

  const QPoint at = CellCentre(other, TPathModel::Exact);
  QHelpEvent hover(QEvent::ToolTip, at, View().mapToGlobal(at));
  QApplication::sendEvent(&View(), &hover);
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(Map().CellText(other)));
  EXPECT_TRUE(QToolTip::text().contains("stepped"));
  QToolTip::hideText();
}

TEST_F(WindowMap, AClickRunsTheCellAndReturnsToTheTable) {
  Key(Qt::Key_G);
  Seam(*frm).ComputeMapCells(10);
  const std::int64_t cell = 30 * 64 + 50;
  const TVector2 velocity = Map().Grid().VelocityOf(cell);
  QTest::mouseClick(&View(), Qt::LeftButton, {}, CellCentre(cell, TPathModel::Exact));
  EXPECT_FALSE(View().isVisible());
  EXPECT_FALSE(frm->actCoverageMap->isChecked());
  EXPECT_EQ(Progress(), QString());
  EXPECT_EQ(Seam(*frm).Replay().StartPoint(), KRun.Point);
  EXPECT_EQ(Seam(*frm).Replay().StartVelocity(), velocity);
  EXPECT_EQ(Seam(*frm).Workspace().History().Size(), 2u);
  EXPECT_TRUE(frm->GLTimer->isActive());
  // The new run's map rings the cell clicked.
  Key(Qt::Key_G);
  EXPECT_EQ(View().MarkedCell(), cell);
}

TEST_F(WindowMap, GAgainEscOrANewRunLeaveItAndANewMapStartsAfresh) {
  struct Leave {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Mods;
  };
  for (const Leave& leave : {Leave{"G", Qt::Key_G, Qt::NoModifier},
                             Leave{"Esc", Qt::Key_Escape, Qt::NoModifier},
                             Leave{"new simulation", Qt::Key_N, Qt::ControlModifier}}) {
    Key(Qt::Key_G);
    ASSERT_TRUE(View().isVisible()) << leave.Name;
    Seam(*frm).ComputeMapCells(25);
    View().Tick();
    EXPECT_EQ(Progress(), "Coverage map: 25 of 4 096 cells") << leave.Name;
    Key(leave.Key, leave.Mods);
    EXPECT_FALSE(View().isVisible()) << leave.Name;
    EXPECT_FALSE(View().Timer->isActive()) << leave.Name;
    EXPECT_FALSE(frm->actCoverageMap->isChecked()) << leave.Name;
    EXPECT_EQ(Progress(), QString()) << leave.Name;
  }
  // The map shown again is made afresh, for the run shown now.
  Key(Qt::Key_G);
  EXPECT_EQ(Progress(), "Coverage map: 0 of 4 096 cells");
  EXPECT_EQ(Map().Grid().Start, Seam(*frm).Replay().StartPoint());
  EXPECT_FALSE(Map().Counts(0));
}

TEST_F(WindowMap, EscStillLeavesFullScreenOnceTheMapIsGone) {
  Key(Qt::Key_F11);
  ASSERT_TRUE(frm->actFullScreen->isChecked());
  Key(Qt::Key_G);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(View().isVisible());
  EXPECT_TRUE(frm->actFullScreen->isChecked());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(frm->actFullScreen->isChecked());
}

}  // namespace
