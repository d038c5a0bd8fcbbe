#pragma once

// The encoder of each video format with its settings, and the muxer that holds it; shared by
// the writer and the benchmark that measures the encoder alone. Internal to export/: includes
// FFmpeg.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QSize>
#include <memory>

#include "export/VideoFormat.h"

struct TCodecContextFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
using TCodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextFree>;

// The size the encoder codes: width x height, rounded up to even where the format pads odd
// sizes.
QSize CodedSize(TVideoFormat format, int width, int height);
// The pixel format the encoder takes, as its row's TVideoPixels names it.
AVPixelFormat EncoderPixelFormat(TVideoFormat format);

// Opens the format's encoder for frames of codedSize at the videos' frame rate, its inverse
// the time base (a frame's pts counts frames). globalHeader puts the stream headers in extradata,
// as muxers with AVFMT_GLOBALHEADER need. Returns null and the FFmpeg error in *errorCode on
// failure.
TCodecContextPtr OpenVideoEncoder(TVideoFormat format, QSize codedSize, bool globalHeader,
                                  int* errorCode);
