#include "export/VideoWriter.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <string>

#include "export/GifPalette.h"
#include "tests/export/VideoDecoder.h"
#include "tests/support/ImageCompare.h"

namespace {

constexpr QRgb Black = 0xFF000000u;
constexpr QRgb White = 0xFFFFFFFFu;
constexpr QRgb ReadoutGrey = 0xFF8C8C8Cu;

const char* Name(TVideoFormat format) {
  switch (format) {
    case TVideoFormat::Mp4:
      return "mp4";
    case TVideoFormat::WebM:
      return "webm";
    case TVideoFormat::Gif:
      return "gif";
  }
  return "";
}

// A replay in trace mode: a white trace grows on black, a grey readout line with antialiased
// text at the top changes now and then, and a table outline in grey.
std::vector<QImage> TraceFrames(int width, int height, int count) {
  std::vector<QImage> frames;
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Black);
  std::uint32_t seed = 12345;
  auto next = [&seed](int bound) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(bound));
  };
  int x = width / 2;
  int y = height / 2;
  for (int frame = 0; frame < count; ++frame) {
    for (int i = 0; i < 20; ++i) {
      x = std::clamp(x + next(3) - 1, 0, width - 1);
      y = std::clamp(y + next(3) - 1, 10, height - 1);
      picture.setPixel(x, y, White);
    }
    for (int i = 0; i < width; ++i) picture.setPixel(i, height - 1, ReadoutGrey);
    // The readout's antialiased text, new every eight frames: every grey level from black up
    // to the readout's grey.
    for (int i = 0; i < std::min(width, 141); ++i) {
      const int level = (i + frame / 8) % 141;
      picture.setPixel(i, i % 8, qRgb(level, level, level));
    }
    frames.push_back(picture.copy());
  }
  return frames;
}

struct TWritten {
  bool Ok = false;
  QString Error;
  std::vector<std::uint8_t> Bytes;
};

TWritten Write(TVideoFormat format, const std::vector<QImage>& frames) {
  TWritten written;
  TVideoWriter writer;
  written.Ok = writer.Open(format, frames.front().width(), frames.front().height(), &written.Error);
  for (const QImage& frame : frames) {
    if (written.Ok) written.Ok = writer.AddFrame(frame, &written.Error);
  }
  if (written.Ok) written.Ok = writer.Finish(&written.Error);
  written.Bytes = writer.Bytes();
  return written;
}

std::size_t FindBox(const std::vector<std::uint8_t>& bytes, const char* type) {
  const std::string text(bytes.begin(), bytes.end());
  return text.find(type);
}

TEST(VideoWriterTest, FormatOfFileName) {
  const struct {
    const char* Name;
    std::optional<TVideoFormat> Format;
  } cases[] = {
      {"run.mp4", TVideoFormat::Mp4},
      {"RUN.MP4", TVideoFormat::Mp4},
      {"a/b.c/run.webm", TVideoFormat::WebM},
      {"run.WebM", TVideoFormat::WebM},
      {"run.gif", TVideoFormat::Gif},
      {".gif", TVideoFormat::Gif},
      {"run.avi", std::nullopt},
      {"run.mp4.txt", std::nullopt},
      {"run", std::nullopt},
      {"mp4", std::nullopt},
      {"run.gifs", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TVideoWriter::FormatOfFileName(QString::fromUtf8(c.Name)), c.Format) << c.Name;
  }
}

class VideoWriterFormatTest : public testing::TestWithParam<TVideoFormat> {};

// Every format decodes to as many frames as went in, of the frames' size, at one frame per
// 3/100 s, and the same frames give the same bytes again.
TEST_P(VideoWriterFormatTest, DecodesToTheFramesAtTheTickRateAndRepeatsItsBytes) {
  const std::vector<QImage> frames = TraceFrames(64, 48, 40);
  const TWritten first = Write(GetParam(), frames);
  ASSERT_TRUE(first.Ok) << first.Error.toStdString();
  const TDecodedVideo video = DecodeVideo(first.Bytes);
  ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
  ASSERT_EQ(video.Frames.size(), frames.size());
  EXPECT_EQ(video.Width, 64);
  EXPECT_EQ(video.Height, 48);
  for (std::size_t k = 0; k < video.Frames.size(); ++k) {
    // pts / den == k * 3 / 100
    EXPECT_EQ(video.PtsNumerator[k] * 100,
              static_cast<std::int64_t>(k) * 3 * video.PtsDenominator[k])
        << "frame " << k;
  }
  if (GetParam() != TVideoFormat::Gif) {
    EXPECT_EQ(video.RateNumerator * 3, video.RateDenominator * 100);
    EXPECT_GT(video.RateNumerator, 0);
  }
  EXPECT_GE(Psnr(video.Frames.back(), frames.back()), 40);

  const TWritten second = Write(GetParam(), frames);
  ASSERT_TRUE(second.Ok);
  EXPECT_TRUE(first.Bytes == second.Bytes);
}

// An odd width or height is padded by a black column on the right and a black row at the
// bottom for the 4:2:0 formats; a GIF keeps the frames' size.
TEST_P(VideoWriterFormatTest, OddSizesArePaddedWithBlack) {
  std::vector<QImage> frames = TraceFrames(63, 47, 6);
  for (QImage& frame : frames) {
    for (int y = 0; y < 47; ++y) frame.setPixel(62, y, White);
    for (int x = 0; x < 63; ++x) frame.setPixel(x, 46, White);
  }
  const TWritten written = Write(GetParam(), frames);
  ASSERT_TRUE(written.Ok) << written.Error.toStdString();
  const TDecodedVideo video = DecodeVideo(written.Bytes);
  ASSERT_EQ(video.Frames.size(), frames.size());
  const bool padded = GetParam() != TVideoFormat::Gif;
  EXPECT_EQ(video.Width, padded ? 64 : 63);
  EXPECT_EQ(video.Height, padded ? 48 : 47);
  const QImage& last = video.Frames.back();
  EXPECT_GE(Psnr(last.copy(0, 0, 63, 47), frames.back()), 35);
  if (padded) {
    for (int y = 0; y < 48; ++y) EXPECT_LT(qGray(last.pixel(63, y)), 40) << "row " << y;
    for (int x = 0; x < 64; ++x) EXPECT_LT(qGray(last.pixel(x, 47)), 40) << "column " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoWriterFormatTest,
                         testing::Values(TVideoFormat::Mp4, TVideoFormat::WebM, TVideoFormat::Gif),
                         [](const testing::TestParamInfo<TVideoFormat>& param) {
                           return std::string(Name(param.param));
                         });

// Trace mode in a GIF: black, white, the readout's grey and its text's greys come back exactly.
TEST(VideoWriterGifTest, TraceFramesComeBackExactly) {
  const std::vector<QImage> frames = TraceFrames(64, 48, 30);
  const TWritten written = Write(TVideoFormat::Gif, frames);
  ASSERT_TRUE(written.Ok);
  const TDecodedVideo video = DecodeVideo(written.Bytes);
  ASSERT_EQ(video.Frames.size(), frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    EXPECT_TRUE(video.Frames[k] == frames[k]) << "frame " << k;
  }
  // It loops forever: the NETSCAPE2.0 extension with a loop count of 0.
  const std::string text(written.Bytes.begin(), written.Bytes.end());
  const std::size_t loop = text.find("NETSCAPE2.0");
  ASSERT_NE(loop, std::string::npos);
  EXPECT_EQ(text.substr(loop + 11, 5), std::string("\x03\x01\x00\x00\x00", 5));
}

// Told which rows changed, the writer converts only those and keeps the rest from the frame
// before: the frames come back exactly as when every row is converted.
TEST(VideoWriterGifTest, ChangedRowsAloneGiveTheSameFrames) {
  QImage frame(64, 48, QImage::Format_RGB32);
  frame.fill(Black);
  std::vector<QImage> frames;
  TVideoWriter writer;
  QString error;
  ASSERT_TRUE(writer.Open(TVideoFormat::Gif, 64, 48, &error));
  // Enough frames that every one of the writer's buffers is taken again several times.
  for (int k = 0; k < 30; ++k) {
    // Each frame lights a 2 x 2 square in rows 4k..4k+1, and says so.
    const int row = (4 * k) % 46;
    for (int y = row; y < row + 2; ++y) {
      for (int x = k; x < k + 2; ++x) frame.setPixel(x, y, White);
    }
    frames.push_back(frame.copy());
    // Every third frame also says a far row changed, as the readout does now and then.
    std::vector<TVideoWriter::TRows> changed = {{row, row + 1}};
    if (k % 3 == 0) {
      frame.setPixel(63, 47, k % 2 ? White : Black);
      changed.push_back({47, 47});
    }
    frames.back() = frame.copy();
    ASSERT_TRUE(
        writer.AddFrame(frame, &error, k == 0 ? std::vector{TVideoWriter::AllRows} : changed));
  }
  ASSERT_TRUE(writer.Finish(&error));
  const TDecodedVideo video = DecodeVideo(writer.Bytes());
  ASSERT_EQ(video.Frames.size(), frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    EXPECT_TRUE(video.Frames[k] == frames[k]) << "frame " << k;
  }
}

// A frame given row by row, its rows in two pictures apart, makes the same file as the frame
// given as one picture.
TEST_P(VideoWriterFormatTest, RowsInPartsGiveTheSameBytes) {
  const std::vector<QImage> frames = TraceFrames(64, 48, 10);
  const TWritten whole = Write(GetParam(), frames);
  ASSERT_TRUE(whole.Ok);
  TVideoWriter writer;
  QString error;
  ASSERT_TRUE(writer.Open(GetParam(), 64, 48, &error));
  for (const QImage& frame : frames) {
    const QImage top = frame.copy(0, 0, 64, 20);
    const QImage bottom = frame.copy(0, 20, 64, 28);
    std::vector<const QRgb*> rows;
    for (int y = 0; y < 48; ++y) {
      const uchar* row = y < 20 ? top.constScanLine(y) : bottom.constScanLine(y - 20);
      rows.push_back(reinterpret_cast<const QRgb*>(row));
    }
    ASSERT_TRUE(writer.AddFrame(rows, 64, &error)) << error.toStdString();
  }
  ASSERT_TRUE(writer.Finish(&error));
  EXPECT_TRUE(writer.Bytes() == whole.Bytes);
}

// The density view in a GIF: every viridis step comes back as a ramp colour at most one step
// away (the steps that share a colour count as one).
TEST(VideoWriterGifTest, ViridisComesBackWithinOneStep) {
  QImage frame(64, 8, QImage::Format_RGB32);
  frame.fill(Black);
  for (int step = 0; step < TGifPalette::RampSteps; ++step) {
    frame.setPixel(step % 64, step / 64, TGifPalette::RampColour(step));
  }
  const TWritten written = Write(TVideoFormat::Gif, {frame, frame});
  ASSERT_TRUE(written.Ok);
  const TDecodedVideo video = DecodeVideo(written.Bytes);
  ASSERT_EQ(video.Frames.size(), 2u);
  for (int step = 0; step < TGifPalette::RampSteps; ++step) {
    const QRgb decoded = video.Frames.back().pixel(step % 64, step / 64);
    bool near = false;
    for (int s = 0; s < TGifPalette::RampSteps; ++s) {
      if (TGifPalette::RampColour(s) != TGifPalette::RampColour(step)) continue;
      for (int t = std::max(0, s - 1); t <= std::min(255, s + 1); ++t) {
        near = near || TGifPalette::RampColour(t) == decoded;
      }
    }
    EXPECT_TRUE(near) << "step " << step << " came back as " << std::hex << decoded;
  }
}

// The program's own size: the MP4's index stands in front of its data, and its last frame is
// a faithful picture of the screen.
TEST(VideoWriterMp4Test, FullSizeIsFastStartAndFaithful) {
  const std::vector<QImage> frames = TraceFrames(784, 564, 12);
  const TWritten written = Write(TVideoFormat::Mp4, frames);
  ASSERT_TRUE(written.Ok) << written.Error.toStdString();
  const std::size_t moov = FindBox(written.Bytes, "moov");
  const std::size_t mdat = FindBox(written.Bytes, "mdat");
  ASSERT_NE(moov, std::string::npos);
  ASSERT_NE(mdat, std::string::npos);
  EXPECT_LT(moov, mdat);
  const TDecodedVideo video = DecodeVideo(written.Bytes);
  ASSERT_EQ(video.Frames.size(), frames.size());
  EXPECT_EQ(video.Width, 784);
  EXPECT_EQ(video.Height, 564);
  EXPECT_GE(Psnr(video.Frames.back(), frames.back()), 40);
}

TEST(VideoWriterErrorTest, WrongUseIsRefusedWithAMessage) {
  const QImage frame = TraceFrames(64, 48, 1).front();
  QString error;
  {
    TVideoWriter writer;
    EXPECT_FALSE(writer.Open(TVideoFormat::Mp4, 0, 48, &error));
    EXPECT_FALSE(error.isEmpty());
  }
  {
    TVideoWriter writer;
    error.clear();
    EXPECT_FALSE(writer.AddFrame(frame, &error)) << "before Open";
    EXPECT_FALSE(error.isEmpty());
  }
  for (TVideoFormat format : {TVideoFormat::Mp4, TVideoFormat::WebM, TVideoFormat::Gif}) {
    TVideoWriter writer;
    ASSERT_TRUE(writer.Open(format, 64, 48, &error));
    ASSERT_TRUE(writer.AddFrame(frame, &error));
    error.clear();
    EXPECT_FALSE(writer.AddFrame(frame.copy(0, 0, 64, 47), &error)) << Name(format);
    EXPECT_TRUE(error.contains(QLatin1String("64 x 47"))) << error.toStdString();
    EXPECT_FALSE(writer.AddFrame(frame, nullptr)) << "after an error";
    EXPECT_FALSE(writer.Finish(nullptr)) << "after an error";
    EXPECT_EQ(writer.FrameCount(), 1);
  }
  {
    TVideoWriter writer;
    ASSERT_TRUE(writer.Open(TVideoFormat::Gif, 64, 48, &error));
    EXPECT_FALSE(writer.Finish(&error)) << "no frames";
  }
  {
    TVideoWriter writer;
    ASSERT_TRUE(writer.Open(TVideoFormat::Gif, 64, 48, &error));
    ASSERT_TRUE(writer.AddFrame(frame, &error));
    ASSERT_TRUE(writer.Finish(&error));
    EXPECT_FALSE(writer.AddFrame(frame, &error)) << "after Finish";
    EXPECT_FALSE(writer.Finish(&error)) << "after Finish";
  }
}

// Frames of another format than RGB32 are converted, not misread.
TEST(VideoWriterGifTest, OtherImageFormatsAreConverted) {
  const QImage frame = TraceFrames(64, 48, 1).front();
  const TWritten written = Write(TVideoFormat::Gif, {frame.convertToFormat(QImage::Format_RGB888)});
  ASSERT_TRUE(written.Ok);
  const TDecodedVideo video = DecodeVideo(written.Bytes);
  ASSERT_EQ(video.Frames.size(), 1u);
  EXPECT_TRUE(video.Frames.front() == frame);
}

}  // namespace
