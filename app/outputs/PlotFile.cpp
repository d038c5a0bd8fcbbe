/*
 * Turns a replay into a finished plot file. WriteCoveragePlotFile gathers both models' first
 * visits and the caption into one TPlotFile, then picks the encoder from the file name's
 * extension. The SVG and PNG branches share PaintPlotFile, so they differ only in paint device and
 * pixel ratio. Encoding happens inside the callback given to WriteEncodedFileSafely, whose result
 * is returned as it comes.
 */
#include "app/outputs/PlotFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include "app/outputs/CoveragePlot.h"
#include "app/outputs/RunCaption.h"
#include "app/outputs/SafeFileWrite.h"
#include "sim/Replay.h"

namespace {

// Logical pixels: wide enough for every label of a run of 10^8 steps at the plot's largest
// font, in the plot's own proportions.
// The plot, then the caption's strip below it: room for two lines.
constexpr int KWidth = 640, KPlotHeight = 420, KCaptionHeight = 40, KCaptionFont = 13;
constexpr int KHeight = KPlotHeight + KCaptionHeight;
constexpr double KPngRatio = 2;

struct TPlotFile {
  CoveragePlot::TData Data;
  CoveragePlot::TStyle Style;
  QString Caption;
};

// Moves the painter's origin down by the plot's height and leaves it there, so the caption, drawn
// from its own zero, fills logical rows 420 to 459.
void PaintPlotFile(QPainter& painter, double ratio, const TPlotFile& plot) {
  CoveragePlot::Paint(painter, KWidth, KPlotHeight, ratio, plot.Data, plot.Style);
  painter.translate(0, KPlotHeight);
  CoveragePlot::PaintCaption(painter, KWidth, KCaptionHeight, plot.Caption, KCaptionFont,
                             plot.Style);
}

bool EncodeSvg(QIODevice& device, const TPlotFile& plot) {
  QSvgGenerator svg;
  svg.setOutputDevice(&device);
  svg.setSize(QSize(KWidth, KHeight));
  svg.setViewBox(QRect(0, 0, KWidth, KHeight));
  svg.setTitle(QStringLiteral("Coverage of the table against the step: %1").arg(plot.Caption));
  svg.setDescription(
      QStringLiteral("How much of the table (percent of a 256 x 256 grid's cells) the run has "
                     "visited against the step, for both models. %1. Made by Caromel.")
          .arg(plot.Caption));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  PaintPlotFile(painter, 1.0, plot);
  return painter.end();
}

}  // namespace

QStringList CoveragePlotExtensions() {
  return {QStringLiteral("svg"), QStringLiteral("png")};
}

TBothModels BothModelsOfRun(const TReplay& replay) {
  const auto count = static_cast<std::int32_t>(replay.Path().size());
  TCoverage own;
  own.Reset(replay.Path());
  // The count is dropped: the call is there to bring the coverage up to the path's last index
  // before its first visits are read.
  own.CellsVisited(count - 1);
  TBothModels both;
  TFirstVisits& ownVisits = replay.Model() == TPathModel::Exact ? both.Exact : both.Stepped;
  TFirstVisits& otherVisits = replay.Model() == TPathModel::Exact ? both.Stepped : both.Exact;
  ownVisits = own.FirstVisits(count - 1);
  // An empty path has no front() to start the other model from, so its visits stay default-made.
  if (count > 0) {
    otherVisits = ModelFirstVisits(OtherModel(replay.Model()), replay.Path().front(),
                                   replay.StartVelocity(), count);
  }
  return both;
}

QString WriteCoveragePlotFile(const TReplay& replay, const QString& fileName, bool light) {
  const TBothModels both = BothModelsOfRun(replay);
  TPlotFile plot;
  plot.Style.Light = light;
  plot.Caption = RunCaption(replay, QStringLiteral("stepped and exact"));
  CoveragePlot::TData& data = plot.Data;
  data.RunLength = static_cast<std::int64_t>(replay.Path().size());
  data.Step = data.RunLength;
  // Data only points into both, which must therefore outlive the painting.
  data.Stepped = &both.Stepped;
  data.Exact = &both.Exact;
  // Any other suffix, or none, gets PNG content.
  if (QFileInfo(fileName).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
    return WriteEncodedFileSafely(fileName,
                                  [&](QIODevice& device) { return EncodeSvg(device, plot); });
  }
  // 640 x 460 logical pixels become 1280 x 920 real ones; the device pixel ratio lets the painting
  // keep logical coordinates.
  QImage picture(QSize(KWidth, KHeight) * KPngRatio, QImage::Format_RGB32);
  picture.setDevicePixelRatio(KPngRatio);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  PaintPlotFile(painter, KPngRatio, plot);
  // The painter must let go of the picture before it is encoded.
  painter.end();
  return WriteEncodedFileSafely(fileName, [&](QIODevice& device) {
    QImageWriter writer(&device, "png");
    return writer.write(picture);
  });
}
