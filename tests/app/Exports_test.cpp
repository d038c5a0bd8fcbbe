// The outputs written from the command line without a window: the real program, with no
// display, against the same run computed here.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <string>

#include <QImage>
#include <cmath>
#include <cstdio>

#include "common/TessaryCommon.h"
#include "sim/Coverage.h"
#include "sim/PathCsv.h"
#include "sim/Replay.h"
#include "tests/app/ProgramWithoutDisplay.h"
#include "tests/export/VideoDecoder.h"
#include "tests/support/ImageCompare.h"

namespace {

class Exports : public TProgramTest {
 protected:
  // Runs the program with no display at all; returns its exit status. It writes nothing to
  // its standard output.
  int Run(const QStringList& arguments) {
    const int status = TProgramTest::Run(arguments);
    EXPECT_TRUE(output.isEmpty());
    return status;
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

TEST_F(Exports, CsvIsTheSeedsFirstRunWithoutADisplay) {
  ASSERT_EQ(Run({"--seed", "0x2026", "--csv", File("path.csv")}), 0) << errors.toStdString();
  EXPECT_TRUE(errors.isEmpty()) << "nothing but errors on stderr: " << errors.toStdString();

  SetUniformRandomState(0x2026);
  TReplay replay;
  replay.NewRun(0x2026, [] { return UniformRandom(); });
  std::string expected;
  FormatPathCsv(replay.Path(), expected);
  EXPECT_TRUE(Read(File("path.csv")) == QByteArray::fromStdString(expected));

  ASSERT_EQ(Run({"--seed", "0x2026", "--start", "0.1,0.2", "--velocity", "0.004,0.002", "--csv",
                 File("chosen.csv")}),
            0);
  EXPECT_TRUE(Read(File("chosen.csv")).startsWith("step,x,y\n1,0.1,0.2\n"));
}

// The plot on its own, beside the other outputs of the same run: a well-formed SVG whose values
// at the last step are the coverage table's last line, and a PNG of the same plot.
// A run chosen on the command line is named by its start and velocity, not by the generator's
// seed: the same command writes the same bytes every time, whatever the clock seeded.
TEST_F(Exports, AChosenRunWritesTheSameBytesEveryTime) {
  const QStringList run = {"--start", "0.1,0.2", "--velocity", "0.004,0.002", "--steps", "1000"};
  ASSERT_EQ(Run(run + QStringList{"--picture", File("a.png")}), 0) << errors.toStdString();
  ASSERT_EQ(Run(run + QStringList{"--picture", File("b.png")}), 0) << errors.toStdString();
  EXPECT_FALSE(Read(File("a.png")).isEmpty());
  EXPECT_EQ(Read(File("a.png")), Read(File("b.png")));
}

TEST_F(Exports, CoveragePlotIsTheRunsOwnWithoutADisplay) {
  ASSERT_EQ(Run({"--seed", "0x2026", "--steps", "54321", "--coverage", File("coverage.csv"),
                 "--coverage-plot", File("plot.svg"), "--picture", File("end.png")}),
            0)
      << errors.toStdString();
  ASSERT_EQ(Run({"--seed", "0x2026", "--steps", "54321", "--coverage-plot", File("plot.PNG")}), 0);
  EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();

  QXmlStreamReader xml(Read(File("plot.svg")));
  QStringList texts;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
      texts << xml.readElementText();
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  for (const char* text : {"1", "10", "100", "10³", "10⁴", "0 %", "100 %", "steps (log)", "stepped",
                           "exact"}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
  }
  // The table's last line: "54321,cells,percent".
  const QList<QByteArray> lines = Read(File("coverage.csv")).trimmed().split('\n');
  const std::int64_t cells = lines.back().split(',')[1].toLongLong();
  const std::int64_t permille = cells * 1000 / TCoverage::Cells;
  EXPECT_TRUE(texts.contains(QStringLiteral("stepped %1.%2 %").arg(permille / 10).arg(permille % 10)))
      << texts.join(u'|').toStdString();

  const QImage png(File("plot.PNG"));
  EXPECT_FALSE(png.isNull());
  EXPECT_GT(png.width(), png.height());
  EXPECT_FALSE(QImage(File("end.png")).isNull()) << "the picture as well";

  EXPECT_EQ(Run({"--coverage-plot", File("plot.pdf")}), 2);
  EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
  EXPECT_FALSE(QFile::exists(File("plot.pdf")));
}

// A chosen length and model reach every output: the path, written a piece at a time, and the
// coverage table, against the same run made here.
TEST_F(Exports, CoverageAndPathFollowTheLengthAndModel) {
  ASSERT_EQ(Run({"--seed", "0x2026", "--steps", "154321", "--model", "exact", "--coverage",
                 File("coverage.csv"), "--csv", File("path.csv")}),
            0)
      << errors.toStdString();
  SetUniformRandomState(0x2026);
  TReplay replay;
  replay.SetRunLength(154'321);
  replay.SetModel(TPathModel::Exact);
  replay.NewRun(0x2026, [] { return UniformRandom(); });
  std::string path;
  FormatPathCsv(replay.Path(), path);
  EXPECT_TRUE(Read(File("path.csv")) == QByteArray::fromStdString(path));
  const std::string coverage = FormatCoverageCsv(replay.Path(), 154'321);
  EXPECT_TRUE(Read(File("coverage.csv")) == QByteArray::fromStdString(coverage));
  EXPECT_TRUE(Read(File("coverage.csv")).contains("\n154321,"));
}

TEST_F(Exports, AFailedWriteSaysWhyAndLeavesNothing) {
  EXPECT_EQ(Run({"--csv", File("missing/path.csv")}), 1);
  EXPECT_TRUE(errors.startsWith("caromel: ")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("No such file or directory")) << errors.toStdString();
  EXPECT_EQ(errors.count(u'\n'), 1);
  EXPECT_TRUE(
      QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

std::vector<std::uint8_t> Bytes(const QByteArray& data) {
  return {data.begin(), data.end()};
}

// Each format: a frame a tick at 100/3 frames a second, the start point first and the whole
// path last, close to the picture of the end; the same command writes the same bytes.
TEST_F(Exports, VideosHaveAFrameATickEndOnThePictureAndRepeatTheirBytes) {
  const QStringList run = {"--seed", "7", "--speed", "50000", "--size", "801x451"};
  ASSERT_EQ(Run(run + QStringList{"--picture", File("end.png")}), 0) << errors.toStdString();
  const QImage end(File("end.png"));
  ASSERT_EQ(end.size(), QSize(801, 451 - 68));
  for (const char* name : {"replay.mp4", "replay.webm", "replay.gif"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run(run + QStringList{"--video", File(name)}), 0) << errors.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << "no progress line where stderr is not a terminal";
    const QByteArray first = Read(File(name));
    const TDecodedVideo video = DecodeVideo(Bytes(first));
    ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
    EXPECT_EQ(video.Frames.size(), 1u + 20u) << "999 999 points at 50 000 a tick: 20 ticks";
    EXPECT_EQ(video.RateNumerator * 3, video.RateDenominator * 100);
    // MP4 and WebM pad an odd width or height by a black column or row.
    const bool gif = QString(name).endsWith("gif");
    EXPECT_EQ(video.Width, gif ? 801 : 802);
    EXPECT_EQ(video.Height, gif ? 383 : 384);
    const double psnr = Psnr(video.Frames.back().copy(0, 0, 801, 383), end);
    std::printf("%s: last frame %.1f dB from the picture\n", name, psnr);
    EXPECT_GT(psnr, 40.0);

    ASSERT_EQ(Run(run + QStringList{"--video", File(name)}), 0);
    EXPECT_TRUE(Read(File(name)) == first) << "the same bytes again";
  }
}

TEST_F(Exports, FrameIsThePicturesAndTheVideosOwnSize) {
  const struct {
    const char* name;
    QStringList args;
    QSize frame;
  } cases[] = {
      {"720p", {"--frame", "1280x720"}, {1280, 720}},
      {"odd sides", {"--frame", "641x361"}, {641, 361}},
      {"the smallest", {"--frame", "450x82"}, {450, 82}},
      {"a pair", {"--frame", "900x500", "--compare", "models"}, {900, 500}},
  };
  const QStringList run = {"--seed", "7", "--steps", "20000", "--speed", "5000"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(run + c.args + QStringList{"--picture", File("end.png")}), 0)
        << errors.toStdString();
    EXPECT_EQ(QImage(File("end.png")).size(), c.frame);
    ASSERT_EQ(Run(run + c.args + QStringList{"--video", File("replay.gif")}), 0)
        << errors.toStdString();
    const TDecodedVideo video = DecodeVideo(Bytes(Read(File("replay.gif"))));
    ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
    EXPECT_EQ(QSize(video.Width, video.Height), c.frame);
  }
  // The same picture as the window's size that gives it.
  ASSERT_EQ(Run(run + QStringList{"--size", "1280x788", "--picture", File("sized.png")}), 0);
  ASSERT_EQ(Run(run + QStringList{"--frame", "1280x720", "--picture", File("framed.png")}), 0);
  EXPECT_EQ(Read(File("sized.png")), Read(File("framed.png")));
}

TEST_F(Exports, AVideoThatCannotBeWrittenLeavesNothing) {
  EXPECT_EQ(Run({"--speed", "500000", "--video", File("missing/replay.mp4")}), 1);
  EXPECT_TRUE(errors.contains("No such file or directory")) << errors.toStdString();
  EXPECT_EQ(Run({"--video", File("replay.avi")}), 2) << "an unknown kind of video";
  EXPECT_EQ(errors.count(u'\n'), 1);
  EXPECT_TRUE(
      QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
