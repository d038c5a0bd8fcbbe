#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>

namespace {

struct ArgsCase {
  const char* name;
  QStringList args;
  TCommandLineAction action;
  std::optional<std::uint32_t> seed;
  QStringList forQt = {};  // what QApplication is given, after the program name
};

class CommandLineArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLineArgs, ParseToTheRightAction) {
  const ArgsCase& c = GetParam();
  const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
  EXPECT_EQ(r.Action, c.action) << r.Output.toStdString();
  EXPECT_EQ(r.Options.Seed, c.seed);
  if (c.action == TCommandLineAction::Run) {
    QStringList forQt;
    for (const int i : r.Options.ForQt) forQt << c.args.value(i - 1);
    EXPECT_EQ(forQt, c.forQt);
  }
  if (c.action == TCommandLineAction::ExitUsage) {
    EXPECT_TRUE(r.Output.contains("caromel --help")) << r.Output.toStdString();
    EXPECT_EQ(r.Output.count(u'\n'), 2) << "one line of problem, one of advice";
  }
}

using enum TCommandLineAction;
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineArgs,
    ::testing::Values(
        ArgsCase{"none", {}, Run, std::nullopt},
        ArgsCase{"decimalSeed", {"--seed", "12345"}, Run, 12345u},
        ArgsCase{"equalsForm", {"--seed=7"}, Run, 7u},
        ArgsCase{"hexSeed", {"--seed", "0xDEADbeef"}, Run, 0xDEADBEEFu},
        ArgsCase{"largestSeed", {"--seed", "4294967295"}, Run, 0xFFFFFFFFu},
        ArgsCase{"zeroSeed", {"--seed", "0"}, Run, 0u},
        ArgsCase{"help", {"--help"}, ExitOk, std::nullopt},
        ArgsCase{"version", {"--version"}, ExitOk, std::nullopt},
        ArgsCase{"seedTooLarge", {"--seed", "4294967296"}, ExitUsage, std::nullopt},
        ArgsCase{"hexTooWide", {"--seed", "0x100000000"}, ExitUsage, std::nullopt},
        ArgsCase{"negativeSeed", {"--seed", "-1"}, ExitUsage, std::nullopt},
        ArgsCase{"lettersSeed", {"--seed", "abc"}, ExitUsage, std::nullopt},
        ArgsCase{"bareHexPrefix", {"--seed", "0x"}, ExitUsage, std::nullopt},
        ArgsCase{"blankInSeed", {"--seed", "1 2"}, ExitUsage, std::nullopt},
        ArgsCase{"missingValue", {"--seed"}, ExitUsage, std::nullopt},
        ArgsCase{"twoSeeds", {"--seed", "1", "--seed", "2"}, ExitUsage, std::nullopt},
        ArgsCase{"unknownOption", {"--fast"}, ExitUsage, std::nullopt},
        ArgsCase{"strayArgument", {"file.txt"}, ExitUsage, std::nullopt},
        // Qt's own options go to QApplication, in their order, values and all.
        ArgsCase{"qtStyle", {"-style", "Fusion"}, Run, std::nullopt, {"-style", "Fusion"}},
        ArgsCase{"qtStyleEquals", {"--style=Fusion"}, Run, std::nullopt, {"--style=Fusion"}},
        ArgsCase{"qtSession", {"-session", "1a2b_3c"}, Run, std::nullopt, {"-session", "1a2b_3c"}},
        ArgsCase{"qtAmongOurs",
                 {"-platform", "xcb", "--seed", "5", "-reverse", "--display", ":1"},
                 Run,
                 5u,
                 {"-platform", "xcb", "-reverse", "--display", ":1"}},
        ArgsCase{"qtValueLooksLikeOurs",
                 {"-qwindowtitle", "--version"},
                 Run,
                 std::nullopt,
                 {"-qwindowtitle", "--version"}},
        ArgsCase{"qtStyleThenVersion", {"-style", "Fusion", "--version"}, ExitOk, std::nullopt},
        ArgsCase{"qtStyleThenHelp", {"-style", "Fusion", "-h"}, ExitOk, std::nullopt},
        ArgsCase{"qtMissingValue", {"--seed", "3", "-session"}, ExitUsage, std::nullopt},
        ArgsCase{"qtEqualsNotTaken", {"-session=abc"}, ExitUsage, std::nullopt},
        ArgsCase{"qtFlagWithValue", {"-reverse=yes"}, ExitUsage, std::nullopt},
        ArgsCase{"misspeltQtOption", {"-stlye", "Fusion"}, ExitUsage, std::nullopt},
        ArgsCase{"qtOptionAfterEndOfOptions", {"--", "-reverse"}, ExitUsage, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// The real program, with no display at all: a bad command line must end before any window
// is attempted, with status 2 and a message on stderr.
// Start and velocity chosen on the command line.
struct ChoiceCase {
  const char* name;
  QStringList args;
  TCommandLineAction action;
  std::optional<TVector2> start = std::nullopt;
  std::optional<TVector2> velocity = std::nullopt;
};

class CommandLineChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(CommandLineChoices, TakeGoodValuesAndRefuseTheRest) {
  const ChoiceCase& c = GetParam();
  const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
  EXPECT_EQ(r.Action, c.action) << r.Output.toStdString();
  if (c.action == TCommandLineAction::Run) {
    EXPECT_EQ(r.Options.FirstRun.Start, c.start);
    EXPECT_EQ(r.Options.FirstRun.Velocity, c.velocity);
  } else {
    EXPECT_EQ(r.Output.count(u'\n'), 2) << "one line of problem, one of advice";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineChoices,
    ::testing::Values(
        ChoiceCase{"start", {"--start", "0.5,-3"}, Run, TVector2{0.5, -3}},
        ChoiceCase{"startNearWalls", {"--start=-7.999,7.999"}, Run, TVector2{-7.999, 7.999}},
        ChoiceCase{"velocity",
                   {"--velocity", "0.004,2.4721e-3"},
                   Run,
                   std::nullopt,
                   TVector2{0.004, 0.0024721}},
        ChoiceCase{"velocityNegativeAsNextArgument",
                   {"--velocity", "-0.01,0.01"},
                   Run,
                   std::nullopt,
                   TVector2{-0.01, 0.01}},
        ChoiceCase{
            "velocityAlongAnAxis", {"--velocity=0,-0.003"}, Run, std::nullopt, TVector2{0, -0.003}},
        ChoiceCase{"both with a seed",
                   {"--seed", "9", "--start", "1,2", "--velocity", "0.001,0.002"},
                   Run,
                   TVector2{1, 2},
                   TVector2{0.001, 0.002}},
        ChoiceCase{"startOnTheWall", {"--start", "8,0"}, ExitUsage},
        ChoiceCase{"startBeyondTheWall", {"--start", "0,-8.5"}, ExitUsage},
        ChoiceCase{"startOneNumber", {"--start", "1"}, ExitUsage},
        ChoiceCase{"startThreeNumbers", {"--start", "1,2,3"}, ExitUsage},
        ChoiceCase{"startWithBlank", {"--start", "1, 2"}, Run, TVector2{1, 2}},
        ChoiceCase{"startDecimalComma", {"--start", "1,5;2"}, ExitUsage},
        ChoiceCase{"startNotANumber", {"--start", "nan,1"}, ExitUsage},
        ChoiceCase{"startInfinite", {"--start", "inf,1"}, ExitUsage},
        ChoiceCase{"startTwice", {"--start", "1,1", "--start", "2,2"}, ExitUsage},
        ChoiceCase{"velocityTooFast", {"--velocity", "0.0101,0"}, ExitUsage},
        ChoiceCase{"velocityAtRest", {"--velocity", "0,-0"}, ExitUsage},
        ChoiceCase{"velocityLetters", {"--velocity", "fast,slow"}, ExitUsage},
        ChoiceCase{"velocityMissing", {"--velocity"}, ExitUsage}),
    [](const auto& p) {
      std::string name = p.param.name;
      std::erase(name, ' ');
      return name;
    });

struct ProcessCase {
  const char* name;
  QStringList args;
  int exitCode;
  const char* stdoutHas;
  const char* stderrHas;
};

class ProgramCommandLine : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(ProgramCommandLine, ExitsWithoutAWindow) {
  const ProcessCase& c = GetParam();
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.insert("QT_QPA_PLATFORM", "xcb");
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(CAROMEL_EXE), c.args);
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), c.exitCode);
  EXPECT_TRUE(QString::fromLocal8Bit(process.readAllStandardOutput()).contains(c.stdoutHas));
  EXPECT_TRUE(QString::fromLocal8Bit(process.readAllStandardError()).contains(c.stderrHas));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramCommandLine,
    ::testing::Values(
        ProcessCase{"help", {"--help"}, 0, "--seed <N>", ""},
        ProcessCase{"version", {"--version"}, 0, "Caromel ", ""},
        ProcessCase{"badSeed", {"--seed", "x1"}, 2, "", "bad seed 'x1'"},
        ProcessCase{"badStart", {"--start", "9,0"}, 2, "", "bad start '9,0'"},
        ProcessCase{"velocityAtRest", {"--velocity", "0,0"}, 2, "", "never move"},
        ProcessCase{"unknownOption", {"--turbo"}, 2, "", "Unknown option 'turbo'"},
        ProcessCase{"qtStyleVersion", {"-style", "Fusion", "--version"}, 0, "Caromel ", ""},
        ProcessCase{"qtSessionHelp", {"-session", "1a2b_3c", "--help"}, 0, "-platform", ""},
        ProcessCase{"qtMissingValue", {"-display"}, 2, "", "Missing value after '-display'."},
        ProcessCase{"helpAllListsQtOptions", {"--help-all"}, 0, "-session <value>", ""},
        ProcessCase{"qtEqualsNotTaken",
                    {"-session=abc"},
                    2,
                    "",
                    "Option '-session' takes its value as the next argument."},
        ProcessCase{"misspeltQtOption", {"-stlye", "Fusion"}, 2, "", "Unknown option 'stlye'."}),
    [](const auto& p) { return std::string(p.param.name); });

// Qt's options reach QApplication: a platform that does not exist is named by Qt itself, which
// then gives up (it aborts; no core file is left behind).
TEST(ProgramQtOptions, ReachQApplication) {
  QProcess process;
  process.setChildProcessModifier([] {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  });
  process.start(QStringLiteral(CAROMEL_EXE),
                {"--seed", "1", "-platform", "caromel-no-such-platform", "-reverse"});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_TRUE(
      QString::fromLocal8Bit(process.readAllStandardError()).contains("caromel-no-such-platform"));
}

}  // namespace
