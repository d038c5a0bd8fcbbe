// caromel FILE.caromel: the command line that opens a run file, and the real program's outputs
// from one.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <bit>
#include <charconv>
#include <functional>
#include <string>

#include "app/startup/CommandLine.h"
#include "app/runs/RunFile.h"
#include "app/outputs/VideoLength.h"
#include "common/TessaryCommon.h"
#include "tests/app/ProgramWithoutDisplay.h"

namespace {

// Compares the bit patterns, because == on doubles takes -0.0 for 0.0 and the start in FileRun has
// a -0.0 that must survive.
bool SameBits(TVector2 a, TVector2 b) {
  return std::bit_cast<std::uint64_t>(a.X) == std::bit_cast<std::uint64_t>(b.X) &&
         std::bit_cast<std::uint64_t>(a.Y) == std::bit_cast<std::uint64_t>(b.Y);
}

// A drawn run, paused near its end, with a view unlike the defaults.
TRunRecord FileRun() {
  TRunRecord run;
  // Neither coordinate survives careless conversion: -0.0 loses its sign if treated as a plain
  // zero, and 1/3 needs its full digits to come back as the same double.
  run.Start = {-0.0, 1.0 / 3};
  run.Velocity = {0.01 / 3, -0.007};
  run.Steps = 1000;
  run.Model = TPathModel::Exact;
  run.Speed = 7;
  run.Seed = 0xC0FFEEu;
  run.View.Trace = false;
  run.View.Density = true;
  run.View.MarkBall = true;
  // Valid for 1000 steps, whose points run from 0 to 999, but past the end once an option shortens
  // the run to 500.
  run.Cursor = 900;
  run.Paused = true;
  return run;
}

// What the options hold must be the run the record describes.
void ExpectOptionsAre(const TCommandLine& options, const TRunRecord& run) {
  // The two optionals are dereferenced just below, so the check has to stop this function when
  // either is empty. An ASSERT leaves this helper alone; the calling test goes on.
  ASSERT_TRUE(options.FirstRun.Start && options.FirstRun.Velocity);
  EXPECT_TRUE(SameBits(*options.FirstRun.Start, run.Start));
  EXPECT_TRUE(SameBits(*options.FirstRun.Velocity, run.Velocity));
  EXPECT_EQ(options.Steps, run.Steps);
  EXPECT_EQ(options.Model, run.Model);
  EXPECT_EQ(options.Speed, run.Speed);
  EXPECT_EQ(!options.View.Trace, !run.View.Trace);
  EXPECT_EQ(options.View.Density, run.View.Density);
  EXPECT_EQ(options.View.Plot, run.View.Plot);
  EXPECT_EQ(options.View.Square, run.View.Square);
  EXPECT_EQ(options.View.MarkBall, run.View.MarkBall);
}

// One command line and its outcome. The outcome is given as an edit to a copy of FileRun, so a
// case states just what the options after the file change.
struct FileArgsCase {
  const char* name;
  QStringList args;                           // "FILE" stands for the run file
  std::function<void(TRunRecord&)> expected;  // the file's run changed by the options
};

class CommandLineRunFile : public ::testing::TestWithParam<FileArgsCase> {
 protected:
  // An empty string from WriteRunFile means success; comparing with it prints the reason when
  // writing fails. The file has to exist before the test body parses a command line that names it.
  void SetUp() override { ASSERT_EQ(WriteRunFile(File(), FileRun()), QString()); }
  QString File() const { return FFolder.filePath(QStringLiteral("lesson.caromel")); }
  QTemporaryDir FFolder;
};

// Parses in this process, without starting the program. The result must agree in two places: the
// record kept in OpenedRun, and the separate options that ExpectOptionsAre compares with that same
// record.
TEST_P(CommandLineRunFile, TakesTheFileThenTheOptionsAfterIt) {
  QStringList args = GetParam().args;
  // The folder is new for each test, so its path can be put in place of FILE only now, not in the
  // table.
  args.replaceInStrings(QStringLiteral("FILE"), File());
  const TCommandLineResult result = ParseCommandLine(QStringList{"caromel"} + args);
  ASSERT_EQ(result.Action, TCommandLineAction::Run) << result.Output.toStdString();
  TRunRecord expected = FileRun();
  // Starts from the file's contents and applies the case's edit, so a field the edit leaves alone
  // is still required to come from the file.
  GetParam().expected(expected);
  ASSERT_TRUE(result.Options.OpenedRun);
  EXPECT_EQ(*result.Options.OpenedRun, expected);
  // Checked by bits besides the equality above, so that a start of 0.0 in place of -0.0 is
  // noticed.
  EXPECT_TRUE(SameBits(result.Options.OpenedRun->Start, expected.Start));
  ExpectOptionsAre(result.Options, expected);
}

// For the cases where the file has the last word, or where the options around it touch nothing the
// record holds.
const auto KAsInTheFile = [](TRunRecord&) {};

// Position decides: an option before the file loses to it, one after it wins. A duration after the
// file picks the speed that plays 1000 steps in 1 second, and before the file it has no effect.
// Giving the start again as -0,0.33333333333333331 reads back to the file's own doubles, so the
// run still counts as the seed's.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRunFile,
    ::testing::Values(FileArgsCase{"alone", {"FILE"}, KAsInTheFile},
                      FileArgsCase{"optionsBeforeAreOverridden",
                                   {"--start", "1,1", "--velocity=0.001,0.001", "--steps", "500",
                                    "--model", "stepped", "--speed", "3", "--square", "--plot",
                                    "--picture", "x.png", "FILE"},
                                   KAsInTheFile},
                      FileArgsCase{"optionsAfterOverride",
                                   {"FILE", "--steps", "500", "--model=stepped", "--speed", "3",
                                    "--square", "--plot", "--picture", "x.png"},
                                   [](TRunRecord& r) {
                                     r.Steps = 500;
                                     r.Model = TPathModel::Stepped;
                                     r.Speed = 3;
                                     r.View.Square = r.View.Plot = true;
                                     // The file's cursor of 900 lies outside a run of 500 steps,
                                     // whose points are 0 to 499, so it is moved back to the last
                                     // one.
                                     r.Cursor = 499;  // within the shorter run
                                   }},
                      FileArgsCase{"aFlagGivenBothSides",
                                   {"--square", "FILE", "--square"},
                                   [](TRunRecord& r) { r.View.Square = true; }},
                      FileArgsCase{"anotherStartIsNoLongerTheSeeds",
                                   {"FILE", "--start", "1,-0.5"},
                                   [](TRunRecord& r) {
                                     r.Start = {1, -0.5};
                                     // A seed stands for the start and velocity drawn from it.
                                     // Once either is replaced, keeping the seed would name a run
                                     // other than the one shown.
                                     r.Seed.reset();
                                   }},
                      FileArgsCase{"anotherVelocityIsNoLongerTheSeeds",
                                   {"FILE", "--velocity", "0.001,0.002"},
                                   [](TRunRecord& r) {
                                     r.Velocity = {0.001, 0.002};
                                     r.Seed.reset();
                                   }},
                      FileArgsCase{"theSameStartKeepsTheSeed",
                                   {"FILE", "--start", "-0,0.33333333333333331"},
                                   KAsInTheFile},
                      FileArgsCase{"durationAfterChoosesTheSpeed",
                                   {"--speed", "3", "FILE", "--video", "x.mp4", "--duration", "1"},
                                   [](TRunRecord& r) { r.Speed = *SpeedForSeconds(1000, 1); }},
                      FileArgsCase{"durationBeforeIsOverridden",
                                   {"--duration", "1", "FILE", "--video", "x.mp4"},
                                   KAsInTheFile},
                      FileArgsCase{"qtOptionsAround",
                                   {"-style", "Fusion", "FILE", "-reverse", "--mark-ball"},
                                   KAsInTheFile},
                      FileArgsCase{
                          "afterDoubleDash", {"--steps", "500", "--", "FILE"}, KAsInTheFile}),
    [](const auto& p) { return std::string(p.param.name); });

// The expected output is the whole text, newline included, so a change of wording in the parser
// has to be made here too.
struct BadFileCase {
  const char* name;
  QStringList args;
  const char* output;  // "FILE" stands for the run file's name
};

class CommandLineBadRunFile : public ::testing::TestWithParam<BadFileCase> {
 protected:
  QTemporaryDir FFolder;
};

// The bad file is written for each case, also for those that never name it. A refusal must leave
// OpenedRun empty, so that no half-read run can be taken for a good one.
TEST_P(CommandLineBadRunFile, IsOneLineAndExit2) {
  const QString file = FFolder.filePath(QStringLiteral("bad.caromel"));
  QFile bad(file);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The velocity of 0.5 is the single fault, 50 times the limit of 0.01; the other fields are
  // valid, so the message can only be about it.
  bad.write(R"({"format": "caromel-run", "version": 1, "start": [0.5, -3],
    "velocity": [0.5, 0], "steps": 1000, "model": "stepped"})");
  // Closing writes out what QFile still buffers. Without it the parser could find an empty or
  // partial file.
  bad.close();
  QStringList args = GetParam().args;
  args.replaceInStrings(QStringLiteral("FILE"), file);
  const TCommandLineResult result = ParseCommandLine(QStringList{"caromel"} + args);
  EXPECT_EQ(result.Action, TCommandLineAction::ExitUsage);
  EXPECT_FALSE(result.Options.OpenedRun);
  EXPECT_EQ(result.Output, QString::fromUtf8(GetParam().output).replace("FILE", file));
}

// The file is judged as it stands, so a good velocity given after it does not rescue a bad one
// inside. With two files the complaint is about the second argument, not the first file's
// contents. A file name right after --steps is taken as that option's value and fails as a number.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineBadRunFile,
    ::testing::Values(
        BadFileCase{"badField",
                    {"FILE", "--csv", "x.csv"},
                    "caromel: FILE: \"velocity\" must hold two numbers within -0.01 and 0.01, "
                    "not [0.5,0].\n"},
        BadFileCase{"overriddenFieldStillBad",
                    {"FILE", "--velocity", "0.001,0.001"},
                    "caromel: FILE: \"velocity\" must hold two numbers within -0.01 and 0.01, "
                    "not [0.5,0].\n"},
        BadFileCase{"missing",
                    {"missing.caromel"},
                    "caromel: Cannot read missing.caromel: No such file or directory.\n"},
        BadFileCase{"twoFiles",
                    {"FILE", "other.caromel"},
                    "caromel: unexpected argument 'other.caromel': one run file at most. Try "
                    "'caromel --help' for more information.\n"},
        BadFileCase{"notARunFileName",
                    {"lesson.json"},
                    "caromel: unexpected argument 'lesson.json': a run file's name ends in "
                    ".caromel. Try 'caromel --help' for more information.\n"},
        BadFileCase{"valueOfAnOptionIsNoFile",
                    {"--steps", "FILE"},
                    "caromel: bad steps 'FILE': expected a whole number from 2 to 100000000. "
                    "Try 'caromel --help' for more information.\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CommandLineRunFileHelp, SaysWhichWins) {
  const TCommandLineResult result = ParseCommandLine({"caromel", "--help"});
  EXPECT_TRUE(result.Output.contains("[FILE.caromel]")) << result.Output.toStdString();
  // The help text is wrapped into lines; simplified() turns each run of white space into one
  // space, so the sentence is found wherever it breaks.
  EXPECT_TRUE(result.Output.simplified().contains(
      "Options given before it are overridden by it; options after it override it."))
      << result.Output.toStdString();
}

// The real program, with no display.
class RunFileOutputs : public TProgramTest {
 protected:
  // A file that cannot be read gives empty bytes, and two failed reads would compare equal.
  // Callers therefore also check that the content is there.
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// The shortest text that reads back as the same double.
QString Shortest(double value) {
  // Without a precision, to_chars writes the fewest digits that read back to the same double. That
  // takes at most 24 characters, so 32 are enough. It adds no terminating zero, hence the length
  // taken from the returned pointer.
  char text[32];
  return QString::fromLatin1(text, std::to_chars(text, text + sizeof text, value).ptr - text);
}

// Runs the program twice for each model, once from the file and once from options spelling out the
// same doubles. Equal bytes show that no precision is lost on either way in.
TEST_F(RunFileOutputs, CsvEqualsTheSameRunGivenAsOptions) {
  for (const TPathModel model : {TPathModel::Stepped, TPathModel::Exact}) {
    SCOPED_TRACE(ModelName(model));
    TRunRecord run = FileRun();
    run.Model = model;
    run.Steps = 3000;
    ASSERT_EQ(WriteRunFile(File("run.caromel"), run), QString());
    ASSERT_EQ(Run({File("run.caromel"), "--csv", File("file.csv")}), 0) << errors.toStdString();
    ASSERT_EQ(Run({"--start", Shortest(run.Start.X) + "," + Shortest(run.Start.Y), "--velocity",
                   Shortest(run.Velocity.X) + "," + Shortest(run.Velocity.Y), "--steps", "3000",
                   "--model", ModelName(model), "--csv", File("options.csv")}),
              0)
        << errors.toStdString();
    const QByteArray fromFile = Read(File("file.csv"));
    // Pins the first row, with the sign of -0 kept and 1/3 in its shortest form. It also rules out
    // two empty files passing as equal.
    EXPECT_TRUE(fromFile.startsWith("step,x,y\n1,-0,0.3333333333333333\n"))
        << fromFile.left(60).toStdString();
    EXPECT_EQ(fromFile, Read(File("options.csv")));
  }
}

// A drawn run kept in a file draws the same picture as its seed on the command line: the same
// path, the same view and the readout naming the seed.
TEST_F(RunFileOutputs, DrawnRunsPictureEqualsItsSeeds) {
  constexpr std::uint32_t KSeed = 0x2026;
  // The generator has to be set before the draw; otherwise the start and velocity would not be
  // those that KSeed gives on the command line.
  SetUniformRandomState(KSeed);
  const TRunStart drawn = DrawRunStart([] { return UniformRandom(); });
  // The cursor of 900 and the pause stay in the record although the seed's command line has
  // neither, so the pictures can match only if these leave no mark on them.
  TRunRecord run = FileRun();
  run.Start = drawn.Point;
  run.Velocity = drawn.Velocity;
  run.Seed = KSeed;
  run.Model = TPathModel::Stepped;
  run.Steps = 5000;
  run.Speed = 100;
  // FileRun turns the trace off; going back to the defaults first makes the flags below match the
  // three given on the seed's command line.
  run.View = {};
  run.View.Density = run.View.MarkBall = run.View.Square = true;
  ASSERT_EQ(WriteRunFile(File("drawn.caromel"), run), QString());

  ASSERT_EQ(Run({File("drawn.caromel"), "--size", "640x400", "--picture", File("file.png")}), 0)
      << errors.toStdString();
  ASSERT_EQ(Run({"--seed", QString::number(KSeed), "--steps", "5000", "--density", "--mark-ball",
                 "--square", "--size", "640x400", "--picture", File("seed.png")}),
            0)
      << errors.toStdString();
  const QByteArray fromFile = Read(File("file.png"));
  // Needed before the comparison, since two pictures that could not be read would both be empty
  // and so equal.
  EXPECT_FALSE(fromFile.isEmpty());
  EXPECT_EQ(fromFile, Read(File("seed.png")));
}

// One step is below the minimum of 2. The file has to be refused with status 2 before the CSV is
// opened, so that not even an empty output is left behind.
TEST_F(RunFileOutputs, BadFileWritesNothing) {
  QFile bad(File("bad.caromel"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(R"({"format": "caromel-run", "version": 1, "start": [0.5, -3],
    "velocity": [0.004, 0.002], "steps": 1, "model": "stepped"})");
  bad.close();
  EXPECT_EQ(Run({File("bad.caromel"), "--csv", File("path.csv")}), 2);
  EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
  EXPECT_TRUE(errors.contains(File("bad.caromel") + ": \"steps\" must be a whole number"))
      << errors.toStdString();
  EXPECT_FALSE(QFile::exists(File("path.csv")));
}

}  // namespace
