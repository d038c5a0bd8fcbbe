/*
 * Decodes a video held in memory into RGB images and exact frame times through FFmpeg. DecodeVideo
 * wires a TReader into a custom AVIOContext, so the demuxer pulls its bytes through Read and Seek,
 * which share the reader's position. Packets of stream 0 then go to the decoder, and ToImage
 * converts each frame that comes out. The first failing step that is checked puts its text into
 * Error, and the cleanup at the end runs on both paths.
 */
#include "tests/export/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Borrows the bytes, so the vector must outlive the AVIOContext that holds a pointer to this
// reader. Position may lie past the end after a seek; Read then reports end of file.
struct TReader {
  const std::vector<std::uint8_t>* Bytes;
  std::size_t Position = 0;
};

int Read(void* opaque, std::uint8_t* data, int size) {
  auto* reader = static_cast<TReader*>(opaque);
  if (reader->Position >= reader->Bytes->size()) return AVERROR_EOF;
  const std::size_t n =
      std::min(reader->Bytes->size() - reader->Position, static_cast<std::size_t>(size));
  std::memcpy(data, reader->Bytes->data() + reader->Position, n);
  reader->Position += n;
  return static_cast<int>(n);
}

// AVSEEK_SIZE asks for the total size and must not move the position. AVSEEK_FORCE is only a hint
// and is masked off before comparing. With 100 bytes, SEEK_END and offset -10 give position 90.
std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
  auto* reader = static_cast<TReader*>(opaque);
  const auto size = static_cast<std::int64_t>(reader->Bytes->size());
  if (whence & AVSEEK_SIZE) return size;
  std::int64_t base = 0;
  if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) base = static_cast<std::int64_t>(reader->Position);
  if ((whence & ~AVSEEK_FORCE) == SEEK_END) base = size;
  if (base + offset < 0) return AVERROR(EINVAL);
  reader->Position = static_cast<std::size_t>(base + offset);
  return base + offset;
}

QImage ToImage(const AVFrame* frame) {
  QImage image(frame->width, frame->height, QImage::Format_RGB32);
  // Both sizes are equal, so nothing is scaled and only the pixel format changes.
  SwsContext* sws =
      sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                     frame->width, frame->height, AV_PIX_FMT_RGB32,
                     SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  if (!sws) return {};
  std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sws_freeContext(sws);
  // Opaque, as the frames that went in.
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] |= 0xFF000000u;
  }
  return image;
}

// The error text of an FFmpeg call.
QString Text(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(text));
}

}  // namespace

TDecodedVideo DecodeVideo(const std::vector<std::uint8_t>& bytes) {
  TDecodedVideo video;
  TReader reader{&bytes};
  constexpr int BufferSize = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(BufferSize));
  AVIOContext* io = avio_alloc_context(buffer, BufferSize, 0, &reader, &Read, nullptr, &Seek);
  AVFormatContext* format = avformat_alloc_context();
  format->pb = io;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  int result = avformat_open_input(&format, nullptr, nullptr, nullptr);
  if (result < 0) {
    video.Error = Text("open", result);
  } else if ((result = avformat_find_stream_info(format, nullptr)) < 0) {
    video.Error = Text("stream info", result);
  } else {
    AVStream* stream = format->streams[0];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    codec->thread_count = 1;
    if ((result = avcodec_open2(codec, decoder, nullptr)) < 0)
      video.Error = Text("decoder", result);
    video.RateNumerator = stream->avg_frame_rate.num;
    video.RateDenominator = stream->avg_frame_rate.den;
    // Takes out every frame that is ready, since one packet may yield none or several. Times stay
    // fractions to avoid rounding: timestamp 3 in a time base of 1/100 is stored as 3 and 100.
    auto receive = [&]() {
      while (avcodec_receive_frame(codec, frame) >= 0) {
        video.Width = frame->width;
        video.Height = frame->height;
        video.Frames.push_back(ToImage(frame));
        video.PtsNumerator.push_back(frame->best_effort_timestamp * stream->time_base.num);
        video.PtsDenominator.push_back(stream->time_base.den);
        av_frame_unref(frame);
      }
    };
    while (video.Error.isEmpty() && av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == 0) {
        result = avcodec_send_packet(codec, packet);
        if (result < 0) video.Error = Text("decode", result);
      }
      av_packet_unref(packet);
      receive();
    }
    // A null packet starts draining: the decoder hands out the frames it still holds back for
    // reordering.
    avcodec_send_packet(codec, nullptr);
    receive();
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  // Closing the input leaves a caller-supplied AVIOContext alone, so it is freed here. The buffer
  // is taken from io because FFmpeg may have replaced the one allocated above.
  av_freep(&io->buffer);
  avio_context_free(&io);
  return video;
}
