// The video writer when its encode thread cannot be started or throws, as it may short of
// memory or of threads. This test program puts its own pthread_create and avcodec_send_frame
// in front of the system's, to fail on request; each failure must come back as one line from
// the writer, with nothing on stderr and no std::terminate.

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <functional>
#include <new>
#include <pthread.h>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "export/VideoWriter.h"

namespace {

std::atomic<bool> GFailThreadStart{false};
// Thrown by the next frames sent to the encoder, when set.
std::function<void()> GEncodeThrows;

template <typename T>
T Real(const char* name) {
  return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*start)(void*), void* arg) noexcept {
  if (GFailThreadStart) return EAGAIN;
  static const auto real =
      Real<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  return real(thread, attr, start, arg);
}

extern "C" int avcodec_send_frame(AVCodecContext* context, const AVFrame* frame) {
  if (frame && GEncodeThrows) GEncodeThrows();
  static const auto real = Real<int (*)(AVCodecContext*, const AVFrame*)>("avcodec_send_frame");
  return real(context, frame);
}

namespace {

struct FaultCase {
  const char* name;
  bool threadFails;
  std::function<void()> encodeThrows;  // empty: encodes
  const char* error;                   // what the writer says
};

class VideoWriterFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  void TearDown() override {
    GFailThreadStart = false;
    GEncodeThrows = nullptr;
  }
};

// Opens, adds frames and finishes as an export does, stopping at the first failure; returns
// the error.
QString WriteVideo(TVideoFormat format) {
  QImage frame(32, 24, QImage::Format_RGB32);
  frame.fill(Qt::black);
  TVideoWriter writer;
  QString error;
  if (!writer.Open(format, frame.width(), frame.height(), &error)) return error;
  for (int i = 0; i < 12; ++i) {
    frame.setPixel(i, i, 0xFFFFFFFFu);
    if (!writer.AddFrame(frame, &error)) return error;
  }
  if (!writer.Finish(&error)) return error;
  return {};
}

TEST_P(VideoWriterFaults, FailTheVideoWithOneLine) {
  const FaultCase& c = GetParam();
  for (const TVideoFormat format : {TVideoFormat::Mp4, TVideoFormat::Gif}) {
    GFailThreadStart = c.threadFails;
    GEncodeThrows = c.encodeThrows;
    testing::internal::CaptureStderr();
    const QString error = WriteVideo(format);
    GFailThreadStart = false;
    GEncodeThrows = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
    EXPECT_FALSE(error.contains(u'\n')) << error.toStdString();
    if (c.threadFails && format == TVideoFormat::Gif) {
      EXPECT_TRUE(error.contains(QLatin1String("no thread"))) << error.toStdString();
    }
  }
  // Nothing was left behind that spoils the next video.
  EXPECT_EQ(WriteVideo(TVideoFormat::Gif), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, VideoWriterFaults,
    ::testing::Values(
        // The H.264 encoder's own threads fail first; the GIF encoder has none, so it is ours.
        FaultCase{"threadCannotStart", true, nullptr, "Cannot start the video encoder: "},
        FaultCase{"encodeRunsOutOfMemory", false, [] { throw std::bad_alloc(); },
                  "Cannot encode the video: out of memory"},
        FaultCase{"encodeThrowsSomethingElse", false, [] { throw std::runtime_error("x"); },
                  "Cannot encode the video: an unexpected error"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
