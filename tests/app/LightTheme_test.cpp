// The light theme and the captions: --theme on the command line, light and dark pictures of the
// same run in every view (the table's colours swapped, the density's light colours, the plot and
// the legend light), and the coverage plot's file naming its run in its caption, title and
// description. On Qt's offscreen platform.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "app/outputs/PlotFile.h"
#include "app/outputs/RunCaption.h"
#include "app/outputs/RunVideo.h"
#include "app/startup/CommandLine.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/SceneState.h"
#include "render/DensityPicture.h"
#include "sim/Replay.h"

namespace {

constexpr QRgb KBlack = 0xFF000000u, KWhite = 0xFFFFFFFFu;

TEST(LightThemeCommandLine, TakesLightOrDarkAndRefusesTheRest) {
  const struct {
    const char* name;
    QStringList args;
    bool ok;
    bool light = false;
  } cases[] = {
      {"light", {"--theme", "light"}, true, true},
      {"dark", {"--theme", "dark"}, true, false},
      {"with an equals sign", {"--theme=light"}, true, true},
      {"none: dark", {}, true, false},
      {"another word", {"--theme", "blue"}, false},
      {"capitals", {"--theme", "Light"}, false},
      {"no value", {"--theme"}, false},
      {"twice", {"--theme", "light", "--theme", "dark"}, false},
  };
  for (const auto& c : cases) {
    const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
    EXPECT_EQ(r.Action == TCommandLineAction::Run, c.ok)
        << c.name << ": " << r.Output.toStdString();
    if (c.ok) {
      EXPECT_EQ(r.Options.View.Light, c.light) << c.name;
    } else {
      EXPECT_EQ(r.Output.count(u'\n'), 1) << c.name << ": one line";
    }
  }
}

struct TRun {
  TReplay Replay;
  TRun() {
    Replay.SetRunLength(200'001);
    Replay.NewRun(1, [] { return 0.5; }, {TVector2{0.1, 0.2}, TVector2{0.004, 0.0024721360}});
    Replay.TogglePause();
    Replay.StepTo(150'000);
  }
};

// The scene's rows of a picture of client, as a window of that size lays them out.
QRect SceneRows(QSize client) {
  return SceneLayout::SceneRect(client);
}

TEST(LightThemePictures, SwapTheTablesColoursInEveryView) {
  TRun run;
  const QSize client(784, 564);
  const struct {
    const char* name;
    TViewOptions view;
  } cases[] = {
      {"trace", {}},
      {"point", {.Trace = false}},
      {"square", {.Square = true}},
      {"marked", {.MarkBall = true}},
      {"density", {.Density = true}},
      {"plot", {.Plot = true}},
      {"density and plot", {.Density = true, .Plot = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TViewOptions dark = c.view, light = c.view;
    light.Light = true;
    const QImage a = RunPicture(run.Replay, dark, client, 1.0);
    const QImage b = RunPicture(run.Replay, light, client, 1.0);
    ASSERT_EQ(a.size(), b.size());
    // The corner panel, where it is, is checked apart.
    const QRect scene = SceneRows(client);
    const TTablePicture::TCanvas canvas{
        scene.width(), scene.height(), SceneLayout::SceneViewport(client, 1.0, c.view.Square), 1.0};
    const CornerPanel::TPlace place = DescribeScene(run.Replay, dark, canvas).Plot;
    const QRect panel =
        place.Empty() ? QRect() : QRect(place.TopLeft + scene.topLeft(), place.Size);
    int ink = 0, mismatched = 0;
    double panelDark = 0, panelLight = 0;
    for (int y = scene.top(); y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        if (panel.contains(x, y)) {
          panelDark += qGray(p);
          panelLight += qGray(q);
          continue;
        }
        if (c.view.Density) {
          // The same pixels visited: black on the dark table is white on the light one.
          mismatched += (p == KBlack) != (q == KWhite) ? 1 : 0;
          continue;
        }
        if (p == KWhite) ++ink;
        const QRgb swapped = p == KBlack ? KWhite : p == KWhite ? KBlack : p;
        mismatched += q != swapped ? 1 : 0;
      }
    }
    EXPECT_EQ(mismatched, 0);
    if (!c.view.Density) {
      EXPECT_GT(ink, 0) << "the trace or point shows";
    }
    if (!panel.isEmpty()) {
      const double area = panel.width() * panel.height();
      EXPECT_LT(panelDark / area, 60) << "a dark panel";
      EXPECT_GT(panelLight / area, 200) << "a light panel";
    }
    // The readout's strip: the paper of its theme behind dark or light text.
    EXPECT_EQ(a.pixel(a.width() - 2, 1), KBlack);
    EXPECT_EQ(b.pixel(b.width() - 2, 1), KWhite);
  }
}

TEST(LightThemePictures, DensityColoursReadOnWhite) {
  // The most visited pixels darkest, the least visited lighter, none white or near it.
  const QRgb most = TDensityPicture::Colour(100, 100, true);
  const QRgb least = TDensityPicture::Colour(1, 100, true);
  EXPECT_LT(qGray(most), qGray(least));
  EXPECT_LT(qGray(least), 200);
  EXPECT_EQ(TDensityPicture::Colour(0, 100, true), KWhite);
  EXPECT_EQ(TDensityPicture::Colour(0, 100), KBlack);
  EXPECT_EQ(TDensityPicture::RampColour(TDensityPicture::RampSteps - 1, true),
            TDensityPicture::RampColour(0));
}

TEST(RunCaptionText, SlopeIsAFractionWhenItIsOne) {
  const struct {
    TVector2 velocity;
    const char* slope;
  } cases[] = {
      {{0.004, 0.002}, "1/2"},        {{0.003, -0.002}, "-2/3"},
      {{0.0012, 0.0011}, "11/12"},    {{0.0013, 0.001}, "0.769231"},
      {{0.002, 0.004}, "2"},          {{0.004, 0}, "0"},
      {{0, 0.004}, "vertical"},       {{0.004, 0.0024721359549995797}, "0.618034"},
      {{0.0071, 0.0043}, "0.605634"}, {{0.007, 0.001}, "1/7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SlopeText(c.velocity), QString::fromLatin1(c.slope))
        << c.velocity.X << "," << c.velocity.Y;
  }
}

// The texts, title and description of an SVG document.
struct TSvgText {
  QStringList Texts;
  QString Title, Desc;
};
TSvgText ReadSvg(const QByteArray& svg) {
  QXmlStreamReader xml(svg);
  TSvgText out;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"text")
      out.Texts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    else if (xml.name() == u"title")
      out.Title = xml.readElementText();
    else if (xml.name() == u"desc")
      out.Desc = xml.readElementText();
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return out;
}

TEST(CoveragePlotFileCaption, NamesTheRunInTheCaptionTitleAndDescription) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TReplay replay;
  replay.SetRunLength(20'000);
  replay.NewRun(1, [] { return 0.5; }, {TVector2{0.1, 0.2}, TVector2{0.004, 0.002}});
  const QString caption = RunCaption(replay, QStringLiteral("stepped and exact"));
  EXPECT_EQ(caption, QStringLiteral("start 0.1,0.2   slope 1/2   step length 0.00447214   20000 "
                                    "steps   stepped and exact"));
  for (const bool light : {false, true}) {
    SCOPED_TRACE(light ? "light" : "dark");
    const QString svgName = dir.filePath(light ? "light.svg" : "dark.svg");
    ASSERT_EQ(WriteCoveragePlotFile(replay, svgName, light), QString());
    QFile svg(svgName);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const TSvgText svgText = ReadSvg(svg.readAll());
    EXPECT_TRUE(svgText.Texts.join(u' ').simplified().contains(caption.simplified()))
        << svgText.Texts.join(u'|').toStdString();
    EXPECT_TRUE(svgText.Title.contains(caption)) << svgText.Title.toStdString();
    EXPECT_TRUE(svgText.Desc.contains(caption)) << svgText.Desc.toStdString();

    const QString pngName = dir.filePath(light ? "light.png" : "dark.png");
    ASSERT_EQ(WriteCoveragePlotFile(replay, pngName, light), QString());
    const QImage png(pngName);
    ASSERT_FALSE(png.isNull());
    // The caption's strip below the plot is the panel's colour with text on it.
    const QRgb paper = png.pixel(png.width() - 4, png.height() - 4);
    EXPECT_EQ(qGray(paper) > 128, light);
    int text = 0;
    for (int x = 0; x < png.width() / 2; ++x)
      for (int y = png.height() - 70; y < png.height(); ++y) text += png.pixel(x, y) != paper;
    EXPECT_GT(text, 200) << "the caption is written";
  }
}

}  // namespace
