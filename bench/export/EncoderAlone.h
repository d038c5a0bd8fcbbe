#pragma once

// The baseline of the video benchmarks: the program's encoder with the program's settings,
// alone, fed frames already converted to its pixel format and held in memory.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "export/FrameConversion.h"
#include "export/GifPalette.h"
#include "export/VideoEncoder.h"
#include "export/VideoWriter.h"

struct TFrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;

// One RGB32 picture in the encoder's pixel format, at the coded (padded) size.
inline TFramePtr ConvertedFrame(TVideoFormat format, const QImage& picture, TGifPalette& palette,
                                std::int64_t pts) {
  const QSize coded = CodedSize(format, picture.width(), picture.height());
  TFramePtr frame(av_frame_alloc());
  frame->format = EncoderPixelFormat(format);
  frame->width = coded.width();
  frame->height = coded.height();
  if (av_frame_get_buffer(frame.get(), 0) < 0) std::abort();
  if (format == TVideoFormat::Gif) {
    ConvertToPalette(picture, palette, frame->data[0], frame->linesize[0]);
    std::memcpy(frame->data[1], palette.Colours().data(), TGifPalette::Size * sizeof(QRgb));
  } else {
    ConvertToYuv420(picture, {frame->data[0], frame->data[1], frame->data[2], frame->linesize[0],
                              frame->linesize[1], frame->linesize[2], coded.width(),
                              coded.height()});
  }
  frame->pts = pts;
  return frame;
}

// The encoder alone over the frames, packets dropped; returns the bytes it made.
inline std::size_t EncodeAlone(TVideoFormat format, const std::vector<TFramePtr>& frames) {
  int error = 0;
  const QSize coded(frames.front()->width, frames.front()->height);
  TCodecContextPtr codec = OpenVideoEncoder(format, coded, format != TVideoFormat::Gif, &error);
  if (!codec) std::abort();
  AVPacket* packet = av_packet_alloc();
  std::size_t bytes = 0;
  auto drain = [&] {
    while (avcodec_receive_packet(codec.get(), packet) >= 0) {
      bytes += static_cast<std::size_t>(packet->size);
      av_packet_unref(packet);
    }
  };
  for (const TFramePtr& frame : frames) {
    if (avcodec_send_frame(codec.get(), frame.get()) < 0) std::abort();
    drain();
  }
  avcodec_send_frame(codec.get(), nullptr);
  drain();
  av_packet_free(&packet);
  return bytes;
}
