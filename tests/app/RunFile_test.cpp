/*
 * Checks the run file format from both sides: a written run must read back to the same bits, and a
 * bad file must be refused with a message naming it. ReadBack passes a record through RunFileBytes
 * and ParseRunFile in memory, and ExpectSameRun compares the two ends, over a table of edge values
 * and over random doubles. The refusals come from a table of texts, many of them made by With and
 * Without from GoodFile. The RunFileOnDisk tests use WriteRunFile and ReadRunFile instead, on
 * files in a temporary folder of the test's own.
 */
#include "app/runs/RunFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Bit for bit: 0.0 and -0.0 differ, as they do in the path a run makes.
bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The bit checks come before the equality of the whole records because == on doubles cannot tell
// the two zeros apart. Each also prints the coordinate that was read, which shows where a
// difference lies.
void ExpectSameRun(const TRunRecord& read, const TRunRecord& written) {
  EXPECT_TRUE(SameBits(read.Start.X, written.Start.X)) << read.Start.X;
  EXPECT_TRUE(SameBits(read.Start.Y, written.Start.Y)) << read.Start.Y;
  EXPECT_TRUE(SameBits(read.Velocity.X, written.Velocity.X)) << read.Velocity.X;
  EXPECT_TRUE(SameBits(read.Velocity.Y, written.Velocity.Y)) << read.Velocity.Y;
  EXPECT_TRUE(SameBits(read.Compare.Start.X, written.Compare.Start.X)) << read.Compare.Start.X;
  EXPECT_TRUE(SameBits(read.Compare.Velocity.Y, written.Compare.Velocity.Y))
      << read.Compare.Velocity.Y;
  EXPECT_EQ(read, written);
}

// Goes through the file's bytes without touching the disk. The problem is checked with EXPECT, as
// an ASSERT cannot be used in a function that returns a value. After a failed parse the caller
// gets a default record and its comparison still runs.
TRunRecord ReadBack(const TRunRecord& run) {
  const TRunFileResult result = ParseRunFile(RunFileBytes(run), QStringLiteral("run.caromel"));
  EXPECT_EQ(result.Problem, QString());
  return result.Run.value_or(TRunRecord{});
}

struct RoundTripCase {
  const char* name;
  TRunRecord run;
};

class RunFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RunFileRoundTrip, ReadsBackBitForBit) {
  ExpectSameRun(ReadBack(GetParam().run), GetParam().run);
}

// The greatest double below 8, which is 8 - 2^-50. A start must be less than 8, so this is the
// last value allowed; rounded to fewer digits it would become 8 and be refused.
const double KBelowEight = std::nextafter(8.0, 0.0);
// The smallest double above zero, about 4.9e-324. It turns into 0 if the writer or the reader
// drops subnormal numbers.
const double KSubnormal = std::numeric_limits<double>::denorm_min();

// A moving run with the changes edit makes.
template <typename F>
TRunRecord MovingRun(F edit) {
  // The velocity is set to something other than zero because the reader refuses a ball at rest.
  // The edit comes afterwards, so it can still replace it, even with zeros where a test wants a
  // run that is refused.
  TRunRecord run;
  run.Velocity = {0.002, 0.001};
  edit(run);
  return run;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunFileRoundTrip,
    ::testing::Values(RoundTripCase{"defaults", MovingRun([](TRunRecord&) {})},
                      RoundTripCase{"tenths", MovingRun([](TRunRecord& r) {
                                      r.Start = {0.1, -0.7};
                                      r.Velocity = {0.001, -0.003};
                                    })},
                      RoundTripCase{"negativeZeros", MovingRun([](TRunRecord& r) {
                                      // One velocity component may be zero, of either sign, as
                                      // long as the other is not: this ball moves along Y.
                                      r.Start = {-0.0, 0.0};
                                      r.Velocity = {-0.0, 0.004};
                                    })},
                      RoundTripCase{"tiny", MovingRun([](TRunRecord& r) {
                                      // The velocity is next to nothing but not zero, so it must
                                      // not be taken for a ball at rest.
                                      r.Start = {1e-300, -KSubnormal};
                                      r.Velocity = {KSubnormal, -1e-300};
                                    })},
                      RoundTripCase{"edges", MovingRun([](TRunRecord& r) {
                                      // The two limits differ in kind: a start must stay below 8,
                                      // while a velocity of exactly 0.01 is still allowed.
                                      r.Start = {KBelowEight, -KBelowEight};
                                      r.Velocity = {0.01, -0.01};
                                    })},
                      RoundTripCase{"thirds", MovingRun([](TRunRecord& r) {
                                      r.Start = {1.0 / 3, -2.0 / 3};
                                      r.Velocity = {0.01 / 3, 1e-7};
                                    })},
                      RoundTripCase{"drawnExactLongest", MovingRun([](TRunRecord& r) {
                                      r.Start = {-3.25, 5.5};
                                      r.Velocity = {0.0047, 0.0021};
                                      r.Steps = MaxPathLength;
                                      r.Model = TPathModel::Exact;
                                      r.Speed = MaxSpeed;
                                      // The largest seed, 4294967295, has all 32 bits set. It
                                      // comes back negative or cut if it passes through a signed
                                      // 32-bit number.
                                      r.Seed = 0xFFFF'FFFFu;
                                    })},
                      RoundTripCase{"seedZeroShortestStopped", MovingRun([](TRunRecord& r) {
                                      r.Steps = MinPathLength;
                                      r.Speed = 0;
                                      // A seed of 0 is a seed like others, not the absence of one,
                                      // so it must be written and must come back as a set
                                      // optional.
                                      r.Seed = 0u;
                                    })},
                      RoundTripCase{"everyViewFlag", MovingRun([](TRunRecord& r) {
                                      r.View.Trace = false;
                                      r.View.Density = r.View.Plot = r.View.Square =
                                          r.View.MarkBall = true;
                                    })},
                      RoundTripCase{"pausedAtTheLastPoint", MovingRun([](TRunRecord& r) {
                                      r.Steps = 5000;
                                      // Points are counted from 0, so 4999 is the last of 5000
                                      // steps, and 5000 would be refused.
                                      r.Cursor = 4999;
                                      r.Paused = true;
                                    })},
                      RoundTripCase{"besideTheOtherModel", MovingRun([](TRunRecord& r) {
                                      r.Model = TPathModel::Exact;
                                      r.Compare.With = TCompareWith::OtherModel;
                                    })},
                      RoundTripCase{"besideADrawnRun", MovingRun([](TRunRecord& r) {
                                      // The left run has its own start, velocity, steps, model and
                                      // seed, in that order. It holds edge values too, such as a
                                      // -0.0 that ExpectSameRun checks by bits, and the minimum of
                                      // 2 steps.
                                      r.Compare = {TCompareWith::Run, {-0.0, KBelowEight},
                                                   {KSubnormal, -0.01}, 2, TPathModel::Exact,
                                                   0xffffffffu};
                                    })},
                      RoundTripCase{"besideAChosenRun", MovingRun([](TRunRecord& r) {
                                      // The empty last member means that no seed belongs to the
                                      // left run, and reading back must not invent one.
                                      r.Compare = {TCompareWith::Run, {0.1, 0.2}, {0.004, 0.002},
                                                   MaxPathLength, TPathModel::Stepped, {}};
                                    })}),
    [](const auto& p) { return std::string(p.param.name); });

// Any double the record may hold, not just those someone thought of.
TEST(RunFileRoundTrip, AnyCoordinateInRange) {
  // A fixed seed gives the same sequence in each run of the test, so a failing value can be met
  // again.
  std::mt19937_64 bits(20261216);
  const auto draw = [&](double limit) {
    for (;;) {
      // Random bits taken as a double spread over the exponents, so tiny and subnormal values turn
      // up as readily as ordinary ones; an even draw between the limits would hardly reach them.
      // Infinities, NaNs and values beyond the limit are drawn again. About half of the patterns
      // pass, so the loop ends soon.
      const double d = std::bit_cast<double>(bits());
      if (std::isfinite(d) && std::fabs(d) < limit) return d;
    }
  };
  for (int i = 0; i < 5000; ++i) {
    const TRunRecord run = MovingRun([&](TRunRecord& r) {
      r.Start = {draw(8.0), draw(8.0)};
      r.Velocity = {draw(0.01), draw(0.01)};
    });
    const TRunRecord read = ReadBack(run);
    ExpectSameRun(read, run);
    // One bad value is enough to look into; going on could repeat much the same failure thousands
    // of times.
    if (HasFailure()) break;
  }
}

TEST(RunFileText, IsIndentedJsonNamingItsFormat) {
  const QByteArray text = RunFileBytes(MovingRun([](TRunRecord& r) {
    r.Start = {0.5, -3};
    r.Velocity = {0.004, 0.0024721};
  }));
  EXPECT_TRUE(text.contains("\n    \"format\": \"caromel-run\",\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\"version\": 1")) << text.toStdString();
  EXPECT_TRUE(text.contains("0.0024721")) << "the shortest form: " << text.toStdString();
  // The key is left out altogether, since a 0 in its place would read as a real seed.
  EXPECT_FALSE(text.contains("\"seed\"")) << "a chosen run has no seed";
  EXPECT_TRUE(text.endsWith("}\n"));
}

// A file in its smallest form: what makes the path, the rest the program's defaults; unknown
// fields ignored, as a later version's would be.
TEST(RunFileParse, TakesDefaultsAndIgnoresUnknownFields) {
  // Written by hand as a person might: 2e3 is accepted for 2000 because it is a whole number, and
  // the text "-0" gives the double -0.0. The unknown names stand both at the top level and inside
  // the view, where the flags not given keep their defaults.
  const TRunFileResult result = ParseRunFile(R"({
    "format": "caromel-run", "version": 1, "comment": "bounces twice", "colour": [1, 2],
    "start": [1.5, "-0"], "velocity": [0.004, -0.002], "steps": 2e3, "model": "exact",
    "view": {"density": true, "later": 7}
  })",
                                             QStringLiteral("hand.caromel"));
  ASSERT_TRUE(result.Run) << result.Problem.toStdString();
  const TRunRecord expected = MovingRun([](TRunRecord& r) {
    r.Start = {1.5, -0.0};
    r.Velocity = {0.004, -0.002};
    r.Steps = 2000;
    r.Model = TPathModel::Exact;
    r.View.Density = true;
  });
  ExpectSameRun(*result.Run, expected);
}

// Some editors put these three bytes in front of UTF-8 text. They must not make an otherwise good
// file count as bad JSON.
TEST(RunFileParse, SkipsAByteOrderMark) {
  const TRunFileResult result =
      ParseRunFile("\xEF\xBB\xBF" + RunFileBytes(MovingRun([](TRunRecord&) {})), "bom.caromel");
  EXPECT_TRUE(result.Run) << result.Problem.toStdString();
}

struct BadCase {
  const char* name;
  QByteArray text;
  const char* problem;  // after "lesson.caromel: "
};

class RunFileBad : public ::testing::TestWithParam<BadCase> {};

// The whole message is compared, so the wording, the limits and the way the bad value is quoted
// are all fixed by the table. No run may come with a problem.
TEST_P(RunFileBad, IsRefusedWithOneLineNamingTheFileAndField) {
  const TRunFileResult result = ParseRunFile(GetParam().text, QStringLiteral("lesson.caromel"));
  EXPECT_FALSE(result.Run);
  EXPECT_EQ(result.Problem.toStdString(), std::string("lesson.caromel: ") + GetParam().problem);
}

// A good file with some of its fields replaced or added, or one left out.
QJsonObject GoodFile() {
  // Holds just the fields that a file cannot do without, so taking out start, velocity, steps or
  // model makes a bad file, and a replaced value is its one fault.
  return QJsonDocument::fromJson(R"({"format": "caromel-run", "version": 1, "start": [0.5, -3],
    "velocity": [0.004, 0.002], "steps": 1000, "model": "stepped"})")
      .object();
}
// The fields are written as in a JSON object but without its outer braces, which are added here. A
// name already in the good file gets the new value, another is added.
QByteArray With(const char* fields) {
  QJsonObject object = GoodFile();
  const QJsonObject changed = QJsonDocument::fromJson(QByteArray("{") + fields + "}").object();
  // Text that does not parse gives an empty object, and the good file would then go through
  // unchanged. This reports the mistake in the table itself.
  EXPECT_FALSE(changed.isEmpty()) << fields;
  for (auto i = changed.begin(); i != changed.end(); ++i) object.insert(i.key(), i.value());
  return QJsonDocument(object).toJson();
}
QByteArray Without(const char* field) {
  QJsonObject object = GoodFile();
  object.remove(QLatin1String(field));
  return QJsonDocument(object).toJson();
}

// The order of the checks shows in the cases: JSON first, then the format, the version and the
// fields. Version 2 is refused as newer although its start is bad as well, and a bad start is
// reported even where velocity, steps and model are missing. A syntax error's column lies just
// past what was read: in the second line of notJson the unexpected 1 is at 13 and the message says
// 14. The long model name is cut and ends in three dots, and the sentence's own full stop makes
// the fourth.
INSTANTIATE_TEST_SUITE_P(
    Table, RunFileBad,
    ::testing::Values(
        BadCase{"empty", " \n", "the file is empty."},
        BadCase{"notJson", "{\"format\": \"caromel-run\",\n  \"version\" 1}",
                "not JSON: missing name separator at line 2, column 14."},
        BadCase{"cutShort", "{\"format\": \"caro",
                "not JSON: unterminated string at line 1, column 17."},
        BadCase{"notUtf8", "{\"format\": \"caromel-run\", \"model\": \"st\xFF\"}",
                "not JSON: invalid UTF8 string at line 1, column 39."},
        BadCase{"hugeNumber", "{\"steps\": 1e400}",
                "not JSON: illegal number at line 1, column 16."},
        BadCase{"array", "[1, 2]", "not a Caromel run file (a JSON array, not an object)."},
        BadCase{"noFormat", R"({"version": 1})",
                "not a Caromel run file (no \"format\": \"caromel-run\")."},
        BadCase{"otherFormat", R"({"format": "caromel-path", "version": 1})",
                "not a Caromel run file (\"format\" is \"caromel-path\", not \"caromel-run\")."},
        BadCase{"noVersion", R"({"format": "caromel-run"})", "\"version\" is missing."},
        BadCase{"newerVersion", R"({"format": "caromel-run", "version": 2, "start": "new"})",
                "run file version 2 is newer than this Caromel reads (1)."},
        BadCase{"versionZero", R"({"format": "caromel-run", "version": 0})",
                "\"version\" must be a whole number from 1, not 0."},
        BadCase{"noStart", Without("start"), "\"start\" is missing."},
        BadCase{"noVelocity", Without("velocity"), "\"velocity\" is missing."},
        BadCase{"noSteps", Without("steps"), "\"steps\" is missing."},
        BadCase{"noModel", Without("model"), "\"model\" is missing."},
        BadCase{
            "startOnTheWall", R"({"format": "caromel-run", "version": 1, "start": [8, 0]})",
            "\"start\" must hold two numbers, each greater than -8 and less than 8, not [8,0]."},
        BadCase{"startOfThree", R"({"format": "caromel-run", "version": 1, "start": [1, 2, 3]})",
                "\"start\" must hold two numbers, each greater than -8 and less than 8, not "
                "[1,2,3]."},
        BadCase{"startAsText", R"({"format": "caromel-run", "version": 1, "start": "1,2"})",
                "\"start\" must hold two numbers, each greater than -8 and less than 8, not "
                "\"1,2\"."},
        BadCase{"startNotANumber",
                R"({"format": "caromel-run", "version": 1, "start": ["nan", 0]})",
                "\"start\" must hold two numbers, each greater than -8 and less than 8, not "
                "[\"nan\",0]."},
        BadCase{"startInfinite", R"({"format": "caromel-run", "version": 1, "start": ["-inf", 0]})",
                "\"start\" must hold two numbers, each greater than -8 and less than 8, not "
                "[\"-inf\",0]."},
        BadCase{"velocityTooFast", With(R"("velocity": [0.5, 0])"),
                "\"velocity\" must hold two numbers within -0.01 and 0.01, not [0.5,0]."},
        // A ball at rest: no path can be made from it, and no command line names it.
        BadCase{"velocityAtRest", With(R"("velocity": [0, 0])"),
                "\"velocity\" must not be [0,0]: the ball would never move."},
        BadCase{"velocityAtRestNegativeZeros", With(R"("velocity": ["-0", "-0"])"),
                "\"velocity\" must not be [\"-0\",\"-0\"]: the ball would never move."},
        BadCase{"leftRunAtRest",
                With(R"("compare": {"start": [1, 2], "velocity": [0, "-0"], "steps": 10,
                                    "model": "exact"})"),
                "\"velocity\" in \"compare\" must not be [0,\"-0\"]: the ball would never "
                "move."},
        BadCase{"stepsTooFew", With(R"("steps": 1)"),
                "\"steps\" must be a whole number from 2 to 100000000, not 1."},
        BadCase{"stepsFraction", With(R"("steps": 1000.5)"),
                "\"steps\" must be a whole number from 2 to 100000000, not 1000.5."},
        BadCase{"stepsAsText", With(R"("steps": "1000")"),
                "\"steps\" must be a whole number from 2 to 100000000, not \"1000\"."},
        BadCase{"unknownModel", With(R"("model": "Exact")"),
                "\"model\" must be \"stepped\" or \"exact\", not \"Exact\"."},
        BadCase{"speedTooHigh", With(R"("speed": 1000001)"),
                "\"speed\" must be a whole number from 0 to 1000000, not 1000001."},
        BadCase{"speedNegative", With(R"("speed": -1)"),
                "\"speed\" must be a whole number from 0 to 1000000, not -1."},
        BadCase{"seedWiderThan32Bits", With(R"("seed": 4294967296)"),
                "\"seed\" must be a whole number from 0 to 4294967295, not 4294967296."},
        BadCase{"seedAsHexText", With(R"("seed": "0x10")"),
                "\"seed\" must be a whole number from 0 to 4294967295, not \"0x10\"."},
        BadCase{"viewNotAnObject", With(R"("view": true)"),
                "\"view\" must be an object of true/false flags, not true."},
        BadCase{"viewFlagAsNumber", With(R"("view": {"trace": true, "markBall": 1})"),
                "\"markBall\" in \"view\" must be true or false, not 1."},
        BadCase{"cursorPastTheEnd", With(R"("cursor": 1000)"),
                "\"cursor\" must be a whole number from 0 to 999 (the run's last point), not "
                "1000."},
        BadCase{"pausedAsText", With(R"("paused": "yes")"),
                "\"paused\" must be true or false, not \"yes\"."},
        BadCase{"compareOther", With(R"("compare": "previous")"),
                "\"compare\" must be \"models\" or the left run's object, not \"previous\"."},
        BadCase{"compareWithoutModel",
                With(R"("compare": {"start": [1, 2], "velocity": [0.001, 0], "steps": 10})"),
                "\"model\" in \"compare\" is missing."},
        BadCase{"compareStartOnTheWall",
                With(R"("compare": {"start": [-8, 2], "velocity": [0.001, 0], "steps": 10,
                                    "model": "exact"})"),
                "\"start\" in \"compare\" must hold two numbers, each greater than -8 and less "
                "than 8, not [-8,2]."},
        BadCase{
            "longValueCut",
            With(
                R"("model": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")"),
            "\"model\" must be \"stepped\" or \"exact\", not "
            "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...."}),
    [](const auto& p) { return std::string(p.param.name); });

class RunFileOnDisk : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return FFolder.filePath(QLatin1String(name)); }
  // The file is closed when this returns, so its bytes are on disk before the test reads them. A
  // failed ASSERT ends Put but not the test that called it.
  void Put(const char* name, const QByteArray& bytes) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  QTemporaryDir FFolder;
};

// The same comparison as in memory, this time through a real file, with values that are easily
// lost: a -0.0, a velocity of -1e-300, a trace turned off and a cursor on the last of 12345
// points.
TEST_F(RunFileOnDisk, WrittenFileReadsBackEqual) {
  const TRunRecord run = MovingRun([](TRunRecord& r) {
    r.Start = {-0.0, 7.5};
    r.Velocity = {0.1 / 10, -1e-300};
    r.Steps = 12345;
    r.Model = TPathModel::Exact;
    r.Seed = 77u;
    r.View.Trace = false;
    r.View.MarkBall = true;
    r.Cursor = 12344;
    r.Paused = true;
  });
  ASSERT_EQ(WriteRunFile(Path("kept.caromel"), run), QString());
  const TRunFileResult read = ReadRunFile(Path("kept.caromel"));
  ASSERT_TRUE(read.Run) << read.Problem.toStdString();
  ExpectSameRun(*read.Run, run);
}

// A run at rest, alone or as the left run of a pair, is never written: no reader would take it.
TEST_F(RunFileOnDisk, ARunAtRestIsNeverWritten) {
  // A file already there shows that the refusal comes before anything is overwritten: it must
  // still hold these bytes after each attempt.
  Put("kept.caromel", "old");
  // Zeros of either sign count as rest, so a test on the bits alone would miss this run.
  const TRunRecord still = MovingRun([](TRunRecord& r) { r.Velocity = {-0.0, 0.0}; });
  const TRunRecord leftStill = MovingRun([](TRunRecord& r) {
    // The main run keeps the velocity from MovingRun; just the left one stands still, and that is
    // enough to refuse the pair.
    r.Compare = {TCompareWith::Run, {0.1, 0.2}, {0.0, 0.0}, 100, TPathModel::Stepped, {}};
  });
  for (const TRunRecord& run : {still, leftStill}) {
    EXPECT_EQ(WriteRunFile(Path("kept.caromel"), run),
              "Cannot write " + Path("kept.caromel") + ": the ball would never move");
    QFile file(Path("kept.caromel"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old");
  }
}

// An empty object is valid JSON, so reading gets as far as the missing format. The message has to
// begin with the full path that the caller passed in.
TEST_F(RunFileOnDisk, NamesTheFileAsGiven) {
  Put("bad.caromel", "{}");
  EXPECT_EQ(ReadRunFile(Path("bad.caromel")).Problem,
            Path("bad.caromel") + ": not a Caromel run file (no \"format\": \"caromel-run\").");
}

TEST_F(RunFileOnDisk, RefusesWhatIsNoRunFileWithoutReadingIt) {
  // One byte over the limit, the smallest size that must be refused. Blanks would otherwise be
  // reported as an empty file, so the expected message also shows that the size is checked first.
  Put("huge.caromel", QByteArray(KRunFileMaxBytes + 1, ' '));
  ASSERT_TRUE(QDir(FFolder.path()).mkdir("folder.caromel"));
  ASSERT_EQ(::mkfifo(Path("fifo.caromel").toLocal8Bit().constData(), 0600), 0);
  Put("locked.caromel", RunFileBytes({}));
  // Takes the right to read from the owner too. The file had to be written first, and its contents
  // do not matter to this case.
  ASSERT_TRUE(QFile::setPermissions(Path("locked.caromel"), QFileDevice::WriteOwner));
  const bool root = ::geteuid() == 0;

  // A problem that starts with a colon follows the path; the others have the path put in at %1. An
  // empty one means that nothing is expected of that file.
  const struct {
    const char* file;
    QString problem;
  } cases[] = {
      {"huge.caromel", ": larger than 1024 KiB, too large for a run file."},
      {"folder.caromel", "Cannot read %1: it is a folder."},
      {"missing.caromel", "Cannot read %1: No such file or directory."},
      // A FIFO would block the reader until something writes to it.
      {"fifo.caromel", "Cannot read %1: not a regular file."},
      {"locked.caromel", root ? QString() : QStringLiteral("Cannot read %1: Permission denied.")},
  };
  for (const auto& c : cases) {
    const TRunFileResult result = ReadRunFile(Path(c.file));
    // Permissions do not hold root back, so the locked file opens there and no refusal can be
    // required.
    if (c.problem.isEmpty()) continue;  // root reads any file
    EXPECT_FALSE(result.Run) << c.file;
    const QString expected =
        c.problem.startsWith(u':') ? Path(c.file) + c.problem : c.problem.arg(Path(c.file));
    EXPECT_EQ(result.Problem, expected) << c.file;
  }
}

// A name that is not text, or holds a newline, still makes a one-line message.
TEST_F(RunFileOnDisk, MessageStaysOneLine) {
  // A newline is a legal character in a Linux file name, and pasted as it is into the message it
  // would split the line. The file holds an array so that reading fails and a message is made.
  const QString name = Path("two\nlines.caromel");
  Put("two\nlines.caromel", "[]");
  const TRunFileResult result = ReadRunFile(name);
  EXPECT_FALSE(result.Problem.contains(u'\n')) << result.Problem.toStdString();
  // The newline is replaced by a question mark and the rest of the name stays, so the file can
  // still be recognised.
  EXPECT_TRUE(result.Problem.contains("two?lines.caromel")) << result.Problem.toStdString();
}

}  // namespace
