// A pair of runs written from the command line without a window (--compare models,
// --compare-start, --compare-velocity), against each of its runs written alone by the same
// program: the pair's picture and every frame of its GIF are the two runs' own at half the
// width side by side, and its tables are theirs. The binary runs at ratio 1 and again with
// QT_SCALE_FACTOR=2, which the outputs follow.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>

#include "common/TessaryCommon.h"
#include "sim/PathCsv.h"
#include "sim/Replay.h"
#include "tests/app/ProgramWithoutDisplay.h"
#include "tests/export/VideoDecoder.h"
#include "tests/support/ImageCompare.h"

namespace {

// The pair's client size: odd, so that its right side is a column wider than its left, each
// side at least the narrowest --size.
const QStringList KPairSize = {"--size", "901x451"};
const QStringList KLeftSize = {"--size", "450x451"};
const QStringList KRightSize = {"--size", "451x451"};

class CompareExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // A drawn run kept with its view, as Save Run keeps one.
    QFile run(File("run.caromel"));
    ASSERT_TRUE(run.open(QIODevice::WriteOnly));
    run.write(R"({"format": "caromel-run", "version": 1, "start": [0.5, -3],
      "velocity": [0.003, 0.0017], "steps": 100000, "model": "exact", "seed": 1234,
      "view": {"trace": true, "density": true, "markBall": true}})");
    // A pair kept by Save Run in the compare view: beside a drawn run of its own length and
    // model, or beside the other model; and each side kept alone.
    const auto write = [this](const char* name, const QByteArray& text) {
      QFile file(File(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(text);
    };
    const QByteArray right = R"("format": "caromel-run", "version": 1, "start": [0.1, 0.2],
      "velocity": [0.004, 0.002], "steps": 100000, "model": "exact", "view": {"plot": true})";
    write("pair.caromel", "{" + right + R"(, "compare": {"start": [-1, 2.5],
      "velocity": [0.002, -0.001], "steps": 60000, "model": "stepped", "seed": 77}})");
    write("models.caromel", "{" + right + R"(, "compare": "models"})");
    write("right.caromel", "{" + right + "}");
    write("left.caromel", R"({"format": "caromel-run", "version": 1, "start": [-1, 2.5],
      "velocity": [0.002, -0.001], "steps": 60000, "model": "stepped", "seed": 77,
      "view": {"plot": true}})");
  }

  // Runs the program in the test's folder with no display at all; returns its exit status.
  int Run(const QStringList& arguments) {
    const TProgramEnd end = RunWithoutDisplay(arguments, dir.path());
    EXPECT_TRUE(end.Normal);
    errors = end.Errors;
    return end.ExitCode;
  }
  QString File(const QString& name) const { return dir.filePath(name); }
  QByteArray Read(const QString& name) const {
    QFile file(File(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  TDecodedVideo Decode(const QString& name) const {
    const QByteArray data = Read(name);
    return DecodeVideo({data.begin(), data.end()});
  }
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir;
  QString errors;
};

// Whether pair is left beside right, pixel for pixel.
::testing::AssertionResult SideBySide(const QImage& pair, const QImage& left, const QImage& right) {
  if (pair.width() != left.width() + right.width() || pair.height() != left.height() ||
      pair.height() != right.height()) {
    return ::testing::AssertionFailure()
           << "sizes " << pair.width() << "x" << pair.height() << " of " << left.width() << "x"
           << left.height() << " and " << right.width() << "x" << right.height();
  }
  if (!SamePixels(pair.copy(0, 0, left.width(), pair.height()), left))
    return ::testing::AssertionFailure() << "the left side differs";
  if (!SamePixels(pair.copy(left.width(), 0, right.width(), pair.height()), right))
    return ::testing::AssertionFailure() << "the right side differs";
  return ::testing::AssertionSuccess();
}

// A pair as the command line asks for it, and each of its runs asked for alone.
struct PairCase {
  const char* name;
  QStringList pair, left, right;
};

const QStringList KShort = {"--steps", "100000"};

const PairCase KPairs[] = {
    // A drawn run in both models: both sides name it by its seed.
    {"traceModelsOfADrawnRun",
     {"--seed", "0x2026", "--compare", "models"},
     {"--seed", "0x2026", "--model", "stepped"},
     {"--seed", "0x2026", "--model", "exact"}},
    // The left side starts elsewhere with the first run's velocity.
    {"densityAndPlotOfASecondStart",
     {"--start", "0.1,0.2", "--velocity", "0.004,0.002", "--compare-start", "-3,1.5", "--density",
      "--plot"},
     {"--start", "-3,1.5", "--velocity", "0.004,0.002", "--density", "--plot"},
     {"--start", "0.1,0.2", "--velocity", "0.004,0.002", "--density", "--plot"}},
    // The left side moves otherwise from the first run's start, in the first's model.
    {"squareMarkedOfASecondVelocity",
     {"--start", "0.5,-0.5", "--velocity", "0.003,0.001", "--model", "exact", "--compare-velocity",
      "-0.002,0.007", "--square", "--mark-ball"},
     {"--start", "0.5,-0.5", "--velocity", "-0.002,0.007", "--model", "exact", "--square",
      "--mark-ball"},
     {"--start", "0.5,-0.5", "--velocity", "0.003,0.001", "--model", "exact", "--square",
      "--mark-ball"}},
    // A chosen run in both models, whatever --model says: both sides name its start and
    // velocity.
    {"pointModelsOfAChosenRun",
     {"--start", "2,3", "--velocity", "0.001,-0.004", "--model", "exact", "--compare", "models",
      "--point"},
     {"--start", "2,3", "--velocity", "0.001,-0.004", "--model", "stepped", "--point"},
     {"--start", "2,3", "--velocity", "0.001,-0.004", "--model", "exact", "--point"}},
    // A chosen start with a drawn velocity: still named by its seed on both sides.
    {"traceModelsOfAPartlyChosenRun",
     {"--seed", "5", "--start", "1,1", "--compare", "models"},
     {"--seed", "5", "--start", "1,1", "--model", "stepped"},
     {"--seed", "5", "--start", "1,1", "--model", "exact"}},
    // A run file's run and view, named by its seed on both sides.
    {"densityMarkedModelsOfARunFile",
     {"run.caromel", "--compare", "models"},
     {"run.caromel", "--model", "stepped"},
     {"run.caromel"}},
    // A run file's own pair: its left run's own length, model and seed.
    {"aRunFilesPair", {"pair.caromel"}, {"left.caromel"}, {"right.caromel"}},
    {"aRunFilesModels", {"models.caromel"}, {"right.caromel", "--model", "stepped"},
     {"right.caromel"}},
};

TEST_F(CompareExports, PictureIsEachRunsOwnPictureAtHalfTheWidth) {
  for (const PairCase& c : KPairs) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(KShort + c.pair + KPairSize + QStringList{"--picture", File("pair.png")}), 0)
        << errors.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    ASSERT_EQ(Run(KShort + c.left + KLeftSize + QStringList{"--picture", File("left.png")}), 0);
    ASSERT_EQ(Run(KShort + c.right + KRightSize + QStringList{"--picture", File("right.png")}), 0);
    const QImage left(File("left.png"));
    const QImage right(File("right.png"));
    EXPECT_NE(left.width(), right.width()) << "the right side a column wider";
    EXPECT_TRUE(SideBySide(QImage(File("pair.png")), left, right));
  }
}

// Every frame, the first and the last among them, and as many of them as each run alone has.
TEST_F(CompareExports, GifFramesAreEachRunsOwnFramesSideBySide) {
  const QStringList speed = {"--speed", "9000"};
  for (const PairCase& c : {KPairs[0], KPairs[2]}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(KShort + speed + c.pair + KPairSize + QStringList{"--video", File("pair.gif")}),
              0)
        << errors.toStdString();
    ASSERT_EQ(Run(KShort + speed + c.left + KLeftSize + QStringList{"--video", File("left.gif")}),
              0);
    ASSERT_EQ(
        Run(KShort + speed + c.right + KRightSize + QStringList{"--video", File("right.gif")}), 0);
    const TDecodedVideo pair = Decode("pair.gif");
    const TDecodedVideo left = Decode("left.gif");
    const TDecodedVideo right = Decode("right.gif");
    ASSERT_TRUE(pair.Error.isEmpty()) << pair.Error.toStdString();
    ASSERT_EQ(left.Frames.size(), 1u + 12u) << "99 999 points at 9 000 a tick: 12 ticks";
    ASSERT_EQ(right.Frames.size(), left.Frames.size());
    ASSERT_EQ(pair.Frames.size(), left.Frames.size());
    for (std::size_t k = 0; k < pair.Frames.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(SideBySide(pair.Frames[k], left.Frames[k], right.Frames[k]));
    }
  }
}

// One file a side, named by the file's stem, each the file of that run alone.
TEST_F(CompareExports, TablesAreWrittenOnceASide) {
  for (const PairCase& c : {KPairs[0], KPairs[2]}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(KShort + c.pair +
                  QStringList{"--csv", File("pair.csv"), "--coverage", File("cover.csv")}),
              0)
        << errors.toStdString();
    ASSERT_EQ(
        Run(KShort + c.left + QStringList{"--csv", File("left.csv"), "--coverage", File("lc.csv")}),
        0);
    ASSERT_EQ(Run(KShort + c.right +
                  QStringList{"--csv", File("right.csv"), "--coverage", File("rc.csv")}),
              0);
    EXPECT_FALSE(QFile::exists(File("pair.csv"))) << "nothing under the name given";
    EXPECT_FALSE(Read("left.csv").isEmpty());
    EXPECT_TRUE(Read("pair-left.csv") == Read("left.csv"));
    EXPECT_TRUE(Read("pair-right.csv") == Read("right.csv"));
    EXPECT_TRUE(Read("cover-left.csv") == Read("lc.csv"));
    EXPECT_TRUE(Read("cover-right.csv") == Read("rc.csv"));
    EXPECT_FALSE(Read("pair-left.csv") == Read("pair-right.csv"));
  }
}

// A drawn first run lends the second its drawn velocity when only the start is chosen.
TEST_F(CompareExports, ASecondStartTakesADrawnRunsVelocity) {
  ASSERT_EQ(Run(KShort +
                QStringList{"--seed", "7", "--compare-start", "1,-1", "--csv", File("path.csv")}),
            0)
      << errors.toStdString();
  SetUniformRandomState(7);
  TReplay first;
  first.SetRunLength(100'000);
  first.NewRun(7, [] { return UniformRandom(); });
  TReplay second;
  second.SetRunLength(100'000);
  second.NewRun(TRunStart{{1, -1}, first.StartVelocity()});
  std::string left, right;
  FormatPathCsv(second.Path(), left);
  FormatPathCsv(first.Path(), right);
  EXPECT_TRUE(Read("path-left.csv") == QByteArray::fromStdString(left));
  EXPECT_TRUE(Read("path-right.csv") == QByteArray::fromStdString(right));
}

// Refused before anything is made: exit status 2, one line, no file.
TEST_F(CompareExports, BadCombinationsAreUsageErrors) {
  const struct {
    const char* name;
    QStringList arguments;
  } cases[] = {
      {"no run in the window for a second start", {"--compare-start", "1,1"}},
      {"only the plot of its own", {"--compare", "models", "--coverage-plot", "plot.svg"}},
      {"no run in the window for a second velocity", {"--compare-velocity", "0.001,0"}},
      {"an unknown pair", {"--compare", "runs", "--picture", "pair.png"}},
      {"models and a second start",
       {"--compare", "models", "--compare-start", "1,1", "--picture", "pair.png"}},
      {"models and a second velocity",
       {"--compare", "models", "--compare-velocity", "0.001,0", "--csv", "pair.csv"}},
      {"compare twice", {"--compare", "models", "--compare", "models", "--picture", "pair.png"}},
      {"a start on the wall", {"--compare-start", "8,0", "--picture", "pair.png"}},
      {"a velocity at rest", {"--compare-velocity", "0,0", "--picture", "pair.png"}},
      {"a velocity too fast", {"--compare-velocity", "0.02,0", "--picture", "pair.png"}},
      {"the plot of one of two runs",
       {"--compare-start", "1,1", "--picture", "pair.png", "--coverage-plot", "plot.svg"}},
  };
  const QStringList before = Files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.arguments), 2) << "files named in the test's folder";
    EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
    EXPECT_EQ(Files(), before) << "nothing written";
  }
}

}  // namespace
