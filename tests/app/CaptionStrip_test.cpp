// The caption strip under pictures and videos (--caption), written by the real program with no
// display: the picture above it is the picture without it, pixel for pixel; the strip is painted
// in the theme's colours, even in height, the same in every frame of a video; --frame keeps its
// size down to the least frame that holds a strip and a table.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/app/ProgramWithoutDisplay.h"
#include "tests/export/VideoDecoder.h"
#include "tests/support/ImageCompare.h"

namespace {

class Caption : public TProgramTest {
 protected:
  // The picture the arguments write; null when the program fails.
  QImage Picture(const QStringList& arguments, const QString& name) {
    const int status = Run(arguments + QStringList{"--picture", File(name)});
    EXPECT_EQ(status, 0) << errors.toStdString();
    return QImage(File(name)).convertToFormat(QImage::Format_RGB32);
  }
  TDecodedVideo Video(const QStringList& arguments, const QString& name) {
    const int status = Run(arguments + QStringList{"--video", File(name)});
    EXPECT_EQ(status, 0) << errors.toStdString();
    QFile file(File(name));
    if (!file.open(QIODevice::ReadOnly)) {
      TDecodedVideo none;
      none.Error = QStringLiteral("no video written");
      return none;
    }
    const QByteArray bytes = file.readAll();
    return DecodeVideo(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
};

const QStringList KRun = {"--seed", "7", "--steps", "20000", "--speed", "5000"};

QImage Rows(const QImage& image, int top, int height) {
  return image.copy(0, top, image.width(), height);
}

// The strip's rows of a picture: the bottom rows whose first pixel is the strip's own (its
// background, which the picture above shows nowhere at its left edge).
int StripRows(const QImage& picture) {
  const QRgb strip = picture.pixel(0, picture.height() - 1);
  int rows = 0;
  while (rows < picture.height() && picture.pixel(0, picture.height() - 1 - rows) == strip) ++rows;
  return rows;
}

// The strip is painted: a background of the theme's lightness, and text that stands out of it.
void ExpectPaintedStrip(const QImage& strip, bool light) {
  ASSERT_FALSE(strip.isNull());
  const QRgb background = strip.pixel(0, 0);
  if (light) {
    EXPECT_GT(qGray(background), 200) << "a light strip in the light theme";
  } else {
    EXPECT_LT(qGray(background), 48) << "a dark strip in the dark theme";
  }
  QSet<QRgb> colours;
  int text = 0;
  for (int y = 0; y < strip.height(); ++y) {
    for (int x = 0; x < strip.width(); ++x) {
      const QRgb p = strip.pixel(x, y);
      colours.insert(p);
      if (std::abs(qGray(p) - qGray(background)) > 80) ++text;
    }
  }
  EXPECT_GT(colours.size(), 1) << "not all one colour";
  EXPECT_GT(text, 50) << "the caption's text reads against the strip";
}

// Under --size the picture is the window's picture as it was, the strip below it.
TEST_F(Caption, PictureIsThePictureWithoutItAndTheStripBelow) {
  const struct {
    const char* name;
    QStringList args;
    bool light;
  } cases[] = {
      {"one run", {}, false},
      {"odd size", {"--size", "801x451", "--plot"}, false},
      {"models side by side, light", {"--theme", "light", "--compare", "models"}, true},
      {"two runs", {"--compare-start", "1,2", "--compare-model", "exact"}, false},
  };
  int oneRunStrip = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage plain = Picture(KRun + c.args, "plain.png");
    const QImage captioned = Picture(KRun + c.args + QStringList{"--caption"}, "captioned.png");
    ASSERT_EQ(captioned.width(), plain.width());
    const int strip = captioned.height() - plain.height();
    ASSERT_GT(strip, 0);
    EXPECT_EQ(strip % 2, 0) << "an even strip: " << strip;
    EXPECT_TRUE(SamePixels(Rows(captioned, 0, plain.height()), plain));
    EXPECT_EQ(StripRows(captioned), strip) << "the strip is all the rows below the picture";
    ExpectPaintedStrip(Rows(captioned, plain.height(), strip), c.light);
    if (c.args.isEmpty()) oneRunStrip = strip;
    if (QString(c.name) == "two runs") {
      EXPECT_GT(strip, oneRunStrip) << "a line a side";
    }
  }
}

// A video's frames are the picture's size, strip included; the strip is the picture's in the
// first frame and the last (a GIF keeps the dark theme's greys exactly), and an MP4 of an odd
// size is padded by one row for the picture, none for the strip.
TEST_F(Caption, VideoFramesCarryThePicturesStrip) {
  const struct {
    const char* name;
    QStringList args;
  } cases[] = {
      {"one run", {}},
      {"two runs", {"--compare-velocity", "0.003,0.001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList args = KRun + c.args + QStringList{"--caption"};
    const QImage picture = Picture(args, "end.png");
    const TDecodedVideo video = Video(args, "replay.gif");
    ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
    ASSERT_EQ(video.Frames.size(), 5u);
    ASSERT_EQ(QSize(video.Width, video.Height), picture.size());
    const int strip = StripRows(picture);
    ASSERT_GT(strip, 0);
    const int top = picture.height() - strip;
    const QImage pictureStrip = Rows(picture, top, strip);
    EXPECT_TRUE(SamePixels(Rows(video.Frames.front(), top, strip), pictureStrip));
    EXPECT_TRUE(SamePixels(Rows(video.Frames.back(), top, strip), pictureStrip));
    EXPECT_FALSE(SamePixels(Rows(video.Frames.front(), 0, top), Rows(video.Frames.back(), 0, top)))
        << "the replay above it moves on";
  }

  const QStringList odd = KRun + QStringList{"--size", "801x451", "--caption"};
  const QImage picture = Picture(odd, "odd.png");
  ASSERT_EQ(picture.height() % 2, 1) << "383 rows of picture and an even strip";
  const TDecodedVideo mp4 = Video(odd, "odd.mp4");
  ASSERT_TRUE(mp4.Error.isEmpty()) << mp4.Error.toStdString();
  EXPECT_EQ(QSize(mp4.Width, mp4.Height), picture.size() + QSize(1, 1));
}

// --frame keeps the picture's and the video's size: the window above the strip gives up its
// rows, and is the window that --frame of the rows left draws without a caption.
TEST_F(Caption, FrameKeepsItsSizeDownToTheLeastThatHoldsATable) {
  const struct {
    const char* name;
    QSize frame;
    QStringList args;
  } cases[] = {
      {"720p", {1280, 720}, {}},
      {"odd sides", {641, 361}, {"--theme", "light"}},
      {"a pair", {900, 500}, {"--compare", "models"}},
  };
  const auto frameArg = [](QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList framed = KRun + c.args + QStringList{"--frame", frameArg(c.frame)};
    const QImage captioned = Picture(framed + QStringList{"--caption"}, "captioned.png");
    ASSERT_EQ(captioned.size(), c.frame);
    const int strip = StripRows(captioned);
    ASSERT_GT(strip, 0);
    EXPECT_EQ(strip % 2, 0);
    const QSize above = c.frame - QSize(0, strip);
    const QImage plain =
        Picture(KRun + c.args + QStringList{"--frame", frameArg(above)}, "plain.png");
    EXPECT_TRUE(SamePixels(Rows(captioned, 0, above.height()), plain));
    const TDecodedVideo video = Video(framed + QStringList{"--caption"}, "replay.gif");
    ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
    EXPECT_EQ(QSize(video.Width, video.Height), c.frame);
  }

  // The least frame: refused below it with one line that names it, taken at it.
  for (const QStringList& pair : {QStringList{}, QStringList{"--compare-seed", "8"}}) {
    SCOPED_TRACE(pair.join(' ').toStdString());
    const QStringList small = KRun + pair + QStringList{"--caption", "--picture", File("s.png")};
    EXPECT_EQ(Run(small + QStringList{"--frame", "450x82"}), 2);
    EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
    const QRegularExpressionMatch least =
        QRegularExpression(QStringLiteral("at least 450x(\\d+)")).match(errors);
    ASSERT_TRUE(least.hasMatch()) << errors.toStdString();
    const int height = least.captured(1).toInt();
    EXPECT_GT(height, 82);
    EXPECT_EQ(Run(small + QStringList{"--frame", QStringLiteral("450x%1").arg(height - 1)}), 2);
    ASSERT_EQ(Run(small + QStringList{"--frame", QStringLiteral("450x%1").arg(height)}), 0)
        << errors.toStdString();
    EXPECT_EQ(QImage(File("s.png")).size(), QSize(450, height));
  }
}

// --caption is an output's: alone, or with no picture or video, it is refused with one line; a
// strip that takes a video's frames past the encoder's limit is refused before any work.
TEST_F(Caption, IsRefusedWhereItCannotBeDrawn) {
  const struct {
    const char* name;
    QStringList args;
  } cases[] = {
      {"alone", {"--caption"}},
      {"with a path only", {"--caption", "--csv", File("path.csv")}},
      {"past the encoder's limit",
       {"--caption", "--size", "16384x16196", "--video", File("big.mp4")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
  }
  EXPECT_TRUE(errors.contains("16384x16196")) << errors.toStdString();
  EXPECT_TRUE(
      QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
