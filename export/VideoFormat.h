#pragma once

// The video formats we write, one row each: how a file name asks for it, how a file dialog
// names it, and what FFmpeg makes it with. Everything that names, recognises or makes a
// format reads it from here.

#include <QString>
#include <numeric>
#include <optional>
#include <span>

#include "common/Tick.h"

// Every video's frames a second, as a fraction in lowest terms: one frame per tick,
// 1000 / TickMilliseconds.
inline constexpr int VideoFramesPerSecondNumerator = 1000 / std::gcd(1000, TickMilliseconds);
inline constexpr int VideoFramesPerSecondDenominator =
    TickMilliseconds / std::gcd(1000, TickMilliseconds);

enum class TVideoFormat { Mp4, WebM, Gif };

// How the encoder takes its pictures.
enum class TVideoPixels {
  Yuv420,   // planar YUV 4:2:0, chroma halved both ways
  Palette,  // 8-bit indices into TGifPalette
};

// One option given to the muxer as it writes the file's header.
struct TMuxerOption {
  const char* Key;
  const char* Value;
};

struct TVideoFormatRow {
  TVideoFormat Format;
  const char* Extension;    // lower case, without the dot
  const char* Kind;         // the files' kind, as a file dialog's filter names them
  const char* EncoderName;  // FFmpeg's names
  const char* MuxerName;
  TVideoPixels Pixels;
  // An odd width or height is coded one larger: one black column on the right or one black
  // row at the bottom.
  bool PadsOddSizes;
  std::span<const TMuxerOption> MuxerOptions;
  // A rough figure for the size of a file, for a user deciding whether to write it: bytes per
  // pixel of a frame for the first frame, and for each frame after it. Measured on runs of the
  // table in the trace view; the density view and fast replays write more.
  double FirstFrameBytesPerPixel;
  double FrameBytesPerPixel;
};

// Every format, in TVideoFormat's order.
std::span<const TVideoFormatRow> VideoFormats();
const TVideoFormatRow& VideoFormatRow(TVideoFormat format);

// The format a file name asks for by its extension, ".mp4", ".webm" or ".gif" in any case;
// nullopt for any other name.
std::optional<TVideoFormat> VideoFormatOfFileName(const QString& fileName);
// The extensions for a message: ".mp4, .webm or .gif".
QString VideoExtensionsText();
// A file dialog's filter offering each format:
// "MP4 videos (*.mp4);;WebM videos (*.webm);;GIF animations (*.gif)".
QString VideoDialogFilter();
