#include "app/Exports.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>
#include <string>

#include "app/CommandLine.h"
#include "app/SafeFileWrite.h"
#include "common/TessaryCommon.h"
#include "sim/PathCsv.h"
#include "sim/Replay.h"

QString WritePngFile(const QImage& picture, const QString& fileName) {
  return WriteFileSafely(fileName, [&](QIODevice& device) {
    QImageWriter writer(&device, "png");
    return writer.write(picture);
  });
}

QString WritePathCsvFile(const std::vector<TVector2>& path, const QString& fileName) {
  std::string text;
  FormatPathCsv(path, text);
  return WriteFileSafely(fileName, [&](QIODevice& device) {
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
  });
}

namespace {

bool Report(const QString& problem) {
  if (problem.isEmpty()) return true;
  std::fprintf(stderr, "caromel: %s\n", problem.toLocal8Bit().constData());
  return false;
}

}  // namespace

int WriteRunOutputs(const TCommandLine& options, const char* programPath) {
  // The offscreen platform draws text and pictures with no display at all.
  int argc = 3;
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  char* argv[] = {const_cast<char*>(programPath), platformOption, platform, nullptr};
  // Only errors reach stderr: Qt's remarks on the environment are not the user's business here.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
  });
  QGuiApplication app(argc, argv);

  // The run the window's first "New Simulation" would make.
  TReplay replay;
  replay.SetSpeed(options.Speed.value_or(static_cast<std::int32_t>(DefaultSpeed)));
  replay.NewRun(
      UniformRandomState(), [] { return UniformRandom(); }, options.FirstRun);

  if (!options.Csv.isEmpty() && !Report(WritePathCsvFile(replay.Path(), options.Csv))) return 1;
  if (!options.Picture.isEmpty() || !options.Video.isEmpty()) {
    Report(QStringLiteral("pictures and videos cannot be written without a window yet"));
    return 1;
  }
  return 0;
}
