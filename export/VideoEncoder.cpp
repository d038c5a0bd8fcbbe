#include "export/VideoEncoder.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

// Encoders run with a fixed number of threads: x264 and libvpx give different bytes for
// different thread counts, and "auto" would follow the machine's cores.
constexpr int EncoderThreads = 2;

void SetBt601LimitedRange(AVCodecContext* codec) {
  codec->color_range = AVCOL_RANGE_MPEG;
  codec->colorspace = AVCOL_SPC_SMPTE170M;
  codec->color_primaries = AVCOL_PRI_SMPTE170M;
  codec->color_trc = AVCOL_TRC_SMPTE170M;
}

// H.264 for pictures of thin white lines and single coloured pixels on black. "superfast"
// keeps fine lines better than the slower "veryfast", whose psychovisual tuning trades them for
// texture. A whole million-point trace is the hardest picture: CRF 16 left it at 38 dB PSNR
// from the screen, CRF 12 at 40.6 dB, CRF 8 at 42 dB, still about 500 frames a second on two
// cores at 784 x 564.
int ConfigureH264(AVCodecContext* codec) {
  codec->profile = FF_PROFILE_H264_HIGH;
  SetBt601LimitedRange(codec);
  int result = av_opt_set(codec->priv_data, "preset", "superfast", 0);
  if (result >= 0) result = av_opt_set(codec->priv_data, "crf", "8", 0);
  return result;
}

// VP9 at libvpx's real-time settings, the fastest speed, rows encoded in parallel; quality
// from a constant quantiser target (no bit rate).
int ConfigureVp9(AVCodecContext* codec) {
  SetBt601LimitedRange(codec);
  codec->bit_rate = 0;
  int result = av_opt_set(codec->priv_data, "deadline", "realtime", 0);
  if (result >= 0) result = av_opt_set_int(codec->priv_data, "cpu-used", 8, 0);
  if (result >= 0) result = av_opt_set_int(codec->priv_data, "row-mt", 1, 0);
  if (result >= 0) result = av_opt_set_int(codec->priv_data, "crf", 20, 0);
  if (result >= 0) result = av_opt_set_int(codec->priv_data, "lag-in-frames", 0, 0);
  return result;
}

// Each encoder's own settings; the GIF encoder has none to set.
int Configure(TVideoFormat format, AVCodecContext* codec) {
  switch (format) {
    case TVideoFormat::Mp4:
      return ConfigureH264(codec);
    case TVideoFormat::WebM:
      return ConfigureVp9(codec);
    case TVideoFormat::Gif:
      return 0;
  }
  return 0;
}

}  // namespace

QSize CodedSize(TVideoFormat format, int width, int height) {
  if (!VideoFormatRow(format).PadsOddSizes) return {width, height};
  return {width + width % 2, height + height % 2};
}

AVPixelFormat EncoderPixelFormat(TVideoFormat format) {
  switch (VideoFormatRow(format).Pixels) {
    case TVideoPixels::Yuv420:
      return AV_PIX_FMT_YUV420P;
    case TVideoPixels::Palette:
      return AV_PIX_FMT_PAL8;
  }
  return AV_PIX_FMT_NONE;
}

TCodecContextPtr OpenVideoEncoder(TVideoFormat format, QSize codedSize, bool globalHeader,
                                  int* errorCode) {
  *errorCode = 0;
  const AVCodec* encoder = avcodec_find_encoder_by_name(VideoFormatRow(format).EncoderName);
  if (!encoder) {
    *errorCode = AVERROR_ENCODER_NOT_FOUND;
    return nullptr;
  }
  TCodecContextPtr codec(avcodec_alloc_context3(encoder));
  if (!codec) {
    *errorCode = AVERROR(ENOMEM);
    return nullptr;
  }
  codec->width = codedSize.width();
  codec->height = codedSize.height();
  codec->pix_fmt = EncoderPixelFormat(format);
  codec->time_base = {VideoFramesPerSecondDenominator, VideoFramesPerSecondNumerator};
  codec->framerate = {VideoFramesPerSecondNumerator, VideoFramesPerSecondDenominator};
  codec->sample_aspect_ratio = {1, 1};
  codec->thread_count = EncoderThreads;
  codec->flags |= AV_CODEC_FLAG_BITEXACT;
  if (globalHeader) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  int result = Configure(format, codec.get());
  if (result >= 0) result = avcodec_open2(codec.get(), encoder, nullptr);
  if (result < 0) {
    *errorCode = result;
    return nullptr;
  }
  return codec;
}
