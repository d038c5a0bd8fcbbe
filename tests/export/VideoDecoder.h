#pragma once

// Reads a video file held in memory back with FFmpeg's demuxers and decoders, for tests.

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

struct TDecodedVideo {
  QString Error;  // empty when the video was read
  int Width = 0;
  int Height = 0;
  // The stream's average frame rate as a fraction (0/0 when the container does not say).
  int RateNumerator = 0;
  int RateDenominator = 0;
  // Each frame as RGB32 (YUV converted with BT.601 limited range) and its time in seconds as
  // a fraction PtsNumerator / PtsDenominator.
  std::vector<QImage> Frames;
  std::vector<std::int64_t> PtsNumerator;
  std::vector<std::int64_t> PtsDenominator;
};

TDecodedVideo DecodeVideo(const std::vector<std::uint8_t>& bytes);
