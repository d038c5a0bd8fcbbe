#include "app/outputs/PlotFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include "app/outputs/CoveragePlot.h"
#include "app/outputs/SafeFileWrite.h"
#include "sim/Replay.h"

namespace {

// Logical pixels: wide enough for every label of a run of 10^8 steps at the plot's largest
// font, in the plot's own proportions.
constexpr int KWidth = 640, KHeight = 420;
constexpr double KPngRatio = 2;

bool EncodeSvg(QIODevice& device, const CoveragePlot::TData& data) {
  QSvgGenerator svg;
  svg.setOutputDevice(&device);
  svg.setSize(QSize(KWidth, KHeight));
  svg.setViewBox(QRect(0, 0, KWidth, KHeight));
  svg.setTitle(QStringLiteral("Coverage of the table against the step"));
  svg.setDescription(QStringLiteral("Made by Caromel"));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  CoveragePlot::Paint(painter, KWidth, KHeight, 1.0, data);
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
  own.CellsVisited(count - 1);
  TBothModels both;
  TFirstVisits& ownVisits = replay.Model() == TPathModel::Exact ? both.Exact : both.Stepped;
  TFirstVisits& otherVisits = replay.Model() == TPathModel::Exact ? both.Stepped : both.Exact;
  ownVisits = own.FirstVisits(count - 1);
  if (count > 0) {
    otherVisits = ModelFirstVisits(OtherModel(replay.Model()), replay.Path().front(),
                                   replay.StartVelocity(), count);
  }
  return both;
}

QString WriteCoveragePlotFile(const TReplay& replay, const QString& fileName) {
  const TBothModels both = BothModelsOfRun(replay);
  CoveragePlot::TData data;
  data.RunLength = static_cast<std::int64_t>(replay.Path().size());
  data.Step = data.RunLength;
  data.Stepped = &both.Stepped;
  data.Exact = &both.Exact;
  if (QFileInfo(fileName).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
    return WriteEncodedFileSafely(fileName,
                                  [&](QIODevice& device) { return EncodeSvg(device, data); });
  }
  const QImage picture = CoveragePlot::Draw(QSize(KWidth, KHeight) * KPngRatio, KPngRatio, data);
  return WriteEncodedFileSafely(fileName, [&](QIODevice& device) {
    QImageWriter writer(&device, "png");
    return writer.write(picture);
  });
}
