#include "app/outputs/ExportFiles.h"

#include <QImageWriter>
#include <algorithm>
#include <string>

#include "app/outputs/SafeFileWrite.h"
#include "sim/Coverage.h"
#include "sim/PathCsv.h"

QString WritePngFile(const QImage& picture, const QString& fileName) {
  // Encoded in memory first: libpng reports a failed write on stderr by itself.
  return WriteEncodedFileSafely(fileName, [&](QIODevice& device) {
    QImageWriter writer(&device, "png");
    return writer.write(picture);
  });
}

QString WritePathCsvFile(const TPointSource& path, const QString& fileName,
                         const TWriteProgress& progress, std::stop_token stop) {
  // A piece at a time: the text of a long run is several times the size of its path.
  constexpr std::size_t KLinesAPiece = 1 << 16;
  std::string text;
  const auto put = [&](QIODevice& device) {
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
  };
  const auto total = static_cast<std::int64_t>(path.size());
  const auto pieces = [&](QIODevice& device) {
    text = PathCsvHeader();
    if (!put(device)) return false;
    for (std::size_t first = 0; first < path.size(); first += KLinesAPiece) {
      if (stop.stop_requested()) return false;
      text.clear();
      AppendPathCsvLines(path, first, first + KLinesAPiece - 1, text);
      if (!put(device)) return false;
      if (progress)
        progress(std::min(static_cast<std::int64_t>(first + KLinesAPiece), total), total);
    }
    // No point syncing a file that will not be kept.
    return !stop.stop_requested();
  };
  return WriteFileSafely(fileName, pieces, stop);
}

QString WriteCoverageCsvFile(const TPointSource& path, const QString& fileName,
                             const std::function<bool()>& stopAsked) {
  const std::string text =
      FormatCoverageCsv(path, static_cast<std::int32_t>(path.size()), stopAsked);
  return WriteFileSafely(fileName, [&](QIODevice& device) {
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
  });
}
