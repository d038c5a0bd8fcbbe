// --duration: the real program, with no display, writes a video that plays the whole run in at
// most the length asked, at the smallest whole speed that does; a bad length is one line and
// status 2.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/app/ProgramWithoutDisplay.h"
#include "tests/export/VideoDecoder.h"

namespace {

class VideoDuration : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Runs the program with no display at all; returns its exit status.
  int Run(const QStringList& arguments) {
    const TProgramEnd end = RunWithoutDisplay(arguments);
    errors = end.Errors;
    return end.ExitCode;
  }
  QString File(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  QString errors;
};

// A frame lasts 30 ms: a length of 0.3 s holds 10 frames, the start point and 9 ticks.
TEST_F(VideoDuration, PlaysTheWholeRunInAtMostTheLengthAsked) {
  struct Case {
    const char* name;
    const char* steps;
    const char* seconds;
    std::size_t frames;
  } const cases[] = {
      {"fills the length exactly", "1000", "0.3", 10},          // 111 points a tick
      {"a part of a frame is not shown", "1000", "0.319", 10},  // still 111
      {"rounded up, a frame shorter", "1000", "0.29", 9},       // 125 points a tick
      {"the shortest video", "1000", "0.06", 2},                // 999 points a tick
      {"a longer run", "100001", "1", 33},                      // 3125 points a tick
      {"too short to fill it plays at speed 1", "2", "60", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = File(QStringLiteral("run.gif"));
    ASSERT_EQ(Run({"--seed", "7", "--steps", c.steps, "--duration", c.seconds, "--size", "450x150",
                   "--video", file}),
              0)
        << errors.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const TDecodedVideo video = DecodeVideo({bytes.begin(), bytes.end()});
    ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
    EXPECT_EQ(video.Frames.size(), c.frames);
  }
}

TEST_F(VideoDuration, ABadLengthIsOneLineAndStatus2) {
  struct Case {
    const char* name;
    QStringList arguments;
    const char* says;
  } const cases[] = {
      {"zero", {"--duration", "0"}, "bad duration '0'"},
      {"negative", {"--duration", "-5"}, "bad duration '-5'"},
      {"not a number", {"--duration", "nan"}, "bad duration 'nan'"},
      {"infinite", {"--duration", "inf"}, "bad duration 'inf'"},
      {"words", {"--duration", "a minute"}, "bad duration 'a minute'"},
      // No digit groups, as in every other number: a reader could take either for the other.
      {"digit groups", {"--duration", "1,000"}, "bad duration '1,000'"},
      {"a comma for a point", {"--duration", "0,001"}, "bad duration '0,001'"},
      {"beyond a day", {"--duration", "86400.5"}, "at most 86400"},
      {"shorter than the fastest speed plays it",
       {"--steps", "100000000", "--duration", "3"},
       "no less than 3.03 s"},
      {"with --speed too", {"--speed", "5", "--duration", "10"}, "give one"},
      {"twice", {"--duration", "5", "--duration", "10"}, "more than once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.arguments + QStringList{"--video", File("run.gif")}), 2);
    EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String(c.says))) << errors.toStdString();
  }
  EXPECT_EQ(Run({"--duration", "10", "--csv", File("path.csv")}), 2) << "without a video";
  EXPECT_TRUE(errors.contains("--duration goes with --video")) << errors.toStdString();
  EXPECT_TRUE(dir.isValid() && QDir(dir.path()).isEmpty()) << "nothing written";
}

}  // namespace
