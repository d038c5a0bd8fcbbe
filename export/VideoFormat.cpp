/*
 * Keeps one constant table of the video formats and answers lookups from it: a format's row, the
 * format a file name ends with, and the texts for messages and file dialogs. Rows sit at the index
 * of their enum value, so finding one by format is plain indexing. The other functions walk the
 * table in order, which also sets the order of the names in their texts.
 */
#include "export/VideoFormat.h"

#include <QStringList>
#include <array>

namespace {

// Mp4: the index in front ("fast start"), so that a player can start before the whole file
// has arrived. Gif: loops forever.
constexpr TMuxerOption Mp4Options[] = {{"movflags", "+faststart"}};
constexpr TMuxerOption GifOptions[] = {{"loop", "0"}};

constexpr std::array<TVideoFormatRow, 3> Formats = {{
    {.Format = TVideoFormat::Mp4,
     .Extension = "mp4",
     .Kind = "MP4 videos",
     .EncoderName = "libx264",
     .MuxerName = "mp4",
     .Pixels = TVideoPixels::Yuv420,
     .PadsOddSizes = true,
     .MuxerOptions = Mp4Options,
     .FirstFrameBytesPerPixel = 2.0,
     .FrameBytesPerPixel = 0.005},
    {.Format = TVideoFormat::WebM,
     .Extension = "webm",
     .Kind = "WebM videos",
     .EncoderName = "libvpx-vp9",
     .MuxerName = "webm",
     .Pixels = TVideoPixels::Yuv420,
     .PadsOddSizes = true,
     .MuxerOptions = {},
     .FirstFrameBytesPerPixel = 2.6,
     .FrameBytesPerPixel = 0.005},
    {.Format = TVideoFormat::Gif,
     .Extension = "gif",
     .Kind = "GIF animations",
     .EncoderName = "gif",
     .MuxerName = "gif",
     .Pixels = TVideoPixels::Palette,
     .PadsOddSizes = false,
     .MuxerOptions = GifOptions,
     .FirstFrameBytesPerPixel = 0.35,
     .FrameBytesPerPixel = 0.0012},
}};

// Evaluated at compile time: with Gif (value 2) at index 1, the build stops instead of
// VideoFormatRow returning another format's settings.
constexpr bool InFormatOrder() {
  for (std::size_t i = 0; i < Formats.size(); ++i) {
    if (static_cast<std::size_t>(Formats[i].Format) != i) return false;
  }
  return true;
}
static_assert(InFormatOrder(), "VideoFormatRow indexes the table by format");

}  // namespace

std::span<const TVideoFormatRow> VideoFormats() {
  return Formats;
}

// The index is not range-checked, so format must be one of the enum's values.
const TVideoFormatRow& VideoFormatRow(TVideoFormat format) {
  return Formats[static_cast<std::size_t>(format)];
}

std::optional<TVideoFormat> VideoFormatOfFileName(const QString& fileName) {
  for (const TVideoFormatRow& row : Formats) {
    // The dot is part of the match: "RUN.GIF" is a Gif, "rungif" is not.
    if (fileName.endsWith(QLatin1Char('.') + QLatin1String(row.Extension), Qt::CaseInsensitive))
      return row.Format;
  }
  return std::nullopt;
}

QString VideoExtensionsText() {
  QStringList extensions;
  for (const TVideoFormatRow& row : Formats)
    extensions.append(QLatin1Char('.') + QLatin1String(row.Extension));
  // takeLast needs a non-empty list, which the table's three rows ensure.
  const QString last = extensions.takeLast();
  return extensions.join(QLatin1String(", ")) + QLatin1String(" or ") + last;
}

QString VideoDialogFilter() {
  QStringList filters;
  for (const TVideoFormatRow& row : Formats) {
    filters.append(
        QStringLiteral("%1 (*.%2)").arg(QLatin1String(row.Kind), QLatin1String(row.Extension)));
  }
  return filters.join(QLatin1String(";;"));
}
