// The coverage plot and the density legend as they are drawn: their axes, the values at the
// cursor against the coverage table, both curves where they coincide, the plot on its own as
// SVG, and the legend in the density view's pictures. On Qt's offscreen platform.

#include "app/outputs/CoveragePlot.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <QXmlStreamReader>
#include <numeric>

#include "app/outputs/DensityLegend.h"
#include "app/outputs/RunVideo.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/SceneState.h"
#include "common/ColourRamp.h"
#include "sim/ExactPath.h"
#include "sim/Replay.h"

namespace {

QString Labels(const std::vector<CoveragePlot::TTick>& ticks) {
  QStringList labels;
  for (const CoveragePlot::TTick& t : ticks) {
    if (!t.Label.isEmpty()) labels << t.Label;
  }
  return labels.join(u' ');
}

// The texts of an SVG document, in order; fails the test when it is not well-formed XML.
QStringList SvgTexts(const QByteArray& svg) {
  QXmlStreamReader xml(svg);
  QStringList texts;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text") {
      texts << xml.readElementText();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return texts;
}

QByteArray PlotSvg(const CoveragePlot::TData& data) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(500, 320));
  svg.setViewBox(QRect(0, 0, 500, 320));
  QPainter painter(&svg);
  CoveragePlot::Paint(painter, 500, 320, 1.0, data);
  painter.end();
  return buffer.data();
}

// A run of 300 001 points whose cursor stands at step, its own model's first visits up to
// there and the other model's over the whole run.
struct TRun {
  TReplay Replay;
  TFirstVisits Own, Other;
};
void MakeRun(TRun& run, TPathModel model, std::int64_t step) {
  run.Replay.SetRunLength(300'001);
  run.Replay.SetModel(model);
  run.Replay.NewRun(1, [] { return 0.25; }, {TVector2{0.1, 0.2}, TVector2{0.004, 0.0024721360}});
  run.Replay.TogglePause();
  run.Replay.StepTo(step - 1);
  run.Own = run.Replay.FirstVisits();
  run.Other = ModelFirstVisits(OtherModel(model), {0.1, 0.2}, {0.004, 0.0024721360}, 300'001);
}

// Cells the first `step` points of a model's run visit, counted on its whole path.
std::int32_t CellsOfPath(TPathModel model, std::int64_t step) {
  std::vector<TVector2> path;
  if (model == TPathModel::Exact) {
    path.resize(300'001);
    path[0] = {0.1, 0.2};
    ExactPathFrom(path, {0.004, 0.0024721360});
  } else {
    TVector2 velocity;
    IntegratePath(path, velocity, [] { return 0.5; }, {TVector2{0.1, 0.2}, TVector2{0.004, 0.0024721360}},
                  300'001);
  }
  TCoverage coverage;
  coverage.Reset(path.data(), static_cast<std::int32_t>(path.size()));
  return coverage.CellsVisited(static_cast<std::int32_t>(step - 1));
}

TEST(CoveragePlotAxes, StepAxisHasItsDecadesUpToTheRunsLength) {
  const struct {
    const char* name;
    std::int64_t length;
    const char* labels;
    double lastMark;
  } cases[] = {
      {"two points", 2, "1 2", 2},
      {"five", 5, "1 5", 5},
      {"ten", 10, "1 10", 10},
      {"ninety-nine", 99, "1 10", 90},
      {"a million", 1'000'000, "1 10 100 10³ 10⁴ 10⁵ 10⁶", 1e6},
      {"three hundred thousand and one", 300'001, "1 10 100 10³ 10⁴ 10⁵", 3e5},
      {"odd length", 1'234'567, "1 10 100 10³ 10⁴ 10⁵ 10⁶", 1e6},
      {"the longest run", 100'000'000, "1 10 100 10³ 10⁴ 10⁵ 10⁶ 10⁷ 10⁸", 1e8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CoveragePlot::TTick> ticks = CoveragePlot::StepTicks(c.length);
    EXPECT_EQ(Labels(ticks).toStdString(), c.labels);
    EXPECT_EQ(ticks.front().Value, 1);
    EXPECT_EQ(ticks.back().Value, c.lastMark);
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      EXPECT_LT(ticks[i - 1].Value, ticks[i].Value) << "ascending, one mark a value";
      // Marks at 1..9 times a power of ten.
      const double decade = std::pow(10.0, std::floor(std::log10(ticks[i].Value) + 1e-9));
      EXPECT_EQ(std::fmod(ticks[i].Value, decade), 0) << ticks[i].Value;
    }
  }
  EXPECT_EQ(Labels(CoveragePlot::PercentTicks()), QStringLiteral("0 % 50 % 100 %"));
}

TEST(CoveragePlotAxes, PercentIsRoundedToOneDecimalAsTheReadoutShowsIt) {
  const struct {
    std::int32_t cells;
    const char* text;
  } cases[] = {
      {0, "0.0 %"},       {1, "< 0.1 %"},     {66, "0.1 %"},        {1'527, "2.3 %"},
      {48'942, "74.7 %"}, {32'768, "50.0 %"}, {65'535, "> 99.9 %"}, {TCoverage::Cells, "100.0 %"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CoveragePlot::PercentText(c.cells).toStdString(), c.text) << c.cells;
  }
}

TEST(DensityLegendScale, RunsFromOneVisitToTheMostVisited) {
  const struct {
    std::uint32_t maxCount;
    const char* labels;
  } cases[] = {{0, ""}, {1, "1"}, {8, "1 8"}, {10, "1 10"}, {108, "1 10 100 108"},
               {1000, "1 10 100 1000"}, {54'321, "1 10 100 10³ 10⁴ 54321"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxCount);
    EXPECT_EQ(Labels(DensityLegend::VisitTicks(c.maxCount)).toStdString(), c.labels);
    if (c.maxCount < 2) continue;
    EXPECT_EQ(DensityLegend::BarFraction(1, c.maxCount), 0);
    EXPECT_EQ(DensityLegend::BarFraction(c.maxCount, c.maxCount), 1);
    // The picture's own scale: where a count's colour lies on the ramp, from 1 visit's colour.
    const double low = std::log1p(1.0) / std::log1p(c.maxCount);
    const std::uint32_t mid = c.maxCount / 2;
    EXPECT_NEAR(low + (1 - low) * DensityLegend::BarFraction(mid, c.maxCount),
                std::log1p(mid) / std::log1p(c.maxCount), 1e-12);
  }
}

// The values beside the cursor are the coverage table's at the cursor, for both models, at
// steps the table does not list too; the run's own is the readout's.
TEST(CoveragePlotCursor, ValuesAreTheCoverageOfBothModelsAtTheCursor) {
  for (const TPathModel model : {TPathModel::Stepped, TPathModel::Exact}) {
    for (const std::int64_t step : {1, 137, 123'457, 300'001}) {
      SCOPED_TRACE(std::string(ModelName(model)) + " at " + std::to_string(step));
      TRun run;
      MakeRun(run, model, step);
      ASSERT_EQ(run.Replay.PointsShown(), step);
      const QStringList texts =
          SvgTexts(PlotSvg(CoveragePlot::ReplayData(run.Replay, run.Own, &run.Other)));
      const QString own = CoveragePlot::PercentText(run.Replay.CellsVisited());
      EXPECT_TRUE(QString::fromStdString(run.Replay.ReadoutText())
                      .contains(QStringLiteral("coverage ") +
                                QString(own).replace(QStringLiteral(" %"), QStringLiteral("%"))));
      for (const TPathModel m : {TPathModel::Stepped, TPathModel::Exact}) {
        const QString value = QStringLiteral("%1 %2").arg(
            QLatin1String(ModelName(m)), CoveragePlot::PercentText(CellsOfPath(m, step)));
        EXPECT_TRUE(texts.contains(value)) << value.toStdString() << " in "
                                           << texts.join(u'|').toStdString();
      }
      EXPECT_TRUE(texts.contains(QStringLiteral("%1 %2").arg(QLatin1String(ModelName(model)), own)));
    }
  }
}

// The plot on its own is a well-formed SVG whose axes, title and legend are text, the legend
// in a fixed order whichever model ran.
TEST(CoveragePlotSvg, AxesAndLegendAreText) {
  for (const TPathModel model : {TPathModel::Exact, TPathModel::Stepped}) {
    TRun run;
    MakeRun(run, model, 300'001);
    const QStringList texts =
        SvgTexts(PlotSvg(CoveragePlot::ReplayData(run.Replay, run.Own, &run.Other)));
    for (const char* label :
         {"1", "10", "100", "10³", "10⁴", "10⁵", "0 %", "50 %", "100 %", "steps (log)"}) {
      EXPECT_TRUE(texts.contains(QString::fromUtf8(label))) << label;
    }
    const qsizetype stepped = texts.indexOf(QStringLiteral("stepped"));
    const qsizetype exact = texts.indexOf(QStringLiteral("exact"));
    ASSERT_GE(stepped, 0);
    EXPECT_EQ(exact, stepped + 1) << "stepped, then exact";
  }
}

// Where the two curves are the same, both still show: pixels of each model's colour inside
// the plotting area, at ratio 1 and 2.
TEST(CoveragePlotCurves, BothShowWhereTheyCoincide) {
  TFirstVisits same;
  same.Points.resize(TCoverage::Cells);
  std::iota(same.Points.begin(), same.Points.end(), 0);  // a new cell every point
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const CoveragePlot::TData data{
        .RunLength = 1'000'000, .Step = 700'000, .Stepped = &same, .Exact = &same};
    const QImage plot = CoveragePlot::Draw(QSize(300, 200) * ratio, ratio, data);
    const QRectF area = CoveragePlot::PlotArea(300, 200, data.RunLength);
    int white = 0, yellow = 0;
    for (int y = static_cast<int>(area.top() * ratio) + 1; y < area.bottom() * ratio - 1; ++y) {
      for (int x = static_cast<int>(area.left() * ratio) + 1; x < area.right() * ratio - 1; ++x) {
        const QRgb p = plot.pixel(x, y);
        white += p == CoveragePlot::CurveColour(TPathModel::Stepped) ? 1 : 0;
        yellow += p == CoveragePlot::CurveColour(TPathModel::Exact) ? 1 : 0;
      }
    }
    EXPECT_GT(white, 40 * ratio);
    EXPECT_GT(yellow, 40 * ratio);
  }
}

// The density view's pictures carry the legend's colour bar in the table's corner, below the
// plot when it is shown too; other views carry none.
TEST(DensityLegendPicture, BarIsInTheDensityViewsCorner) {
  TRun run;
  MakeRun(run, TPathModel::Stepped, 300'001);
  const QSize client(784, 564);
  const struct {
    const char* name;
    TViewOptions view;
  } cases[] = {{"density", {.Density = true}},
               {"density and plot", {.Density = true, .Plot = true}},
               {"trace and plot", {.Plot = true}}};
  for (const double ratio : {1.0, 2.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(ratio));
      const QImage picture = RunPicture(run.Replay, c.view, client, ratio);
      const QRect scene = SceneLayout::SceneRect(client);
      const TTablePicture::TCanvas canvas{
          TableGeometry::ToDevice(scene.width(), ratio),
          TableGeometry::ToDevice(scene.height(), ratio),
          TableGeometry::ViewportOf(client.width(), client.height(), SceneLayout::PanelHeight,
                                    ratio),
          ratio};
      const CornerPanel::TPlace place = DescribeScene(run.Replay, c.view, canvas).Plot;
      ASSERT_FALSE(place.Empty());
      // The ramp's colours in the panel's rows below the plot: the bar.
      const int top = TableGeometry::ToDevice(scene.top(), ratio) + place.TopLeft.y();
      int ramp = 0;
      for (int y = top + place.PlotHeight; y < top + place.Size.height(); ++y) {
        for (int x = place.TopLeft.x(); x < place.TopLeft.x() + place.Size.width(); ++x) {
          const QColor p = picture.pixelColor(x, y);
          ramp += p.red() != p.green() || p.green() != p.blue() ? 1 : 0;
        }
      }
      if (c.view.Density) {
        EXPECT_GT(place.Size.height(), place.PlotHeight);
        EXPECT_GT(ramp, 100 * ratio * ratio) << "a bar of the ramp's colours";
      } else {
        EXPECT_EQ(place.Size.height(), place.PlotHeight);
      }
    }
  }
}

}  // namespace
