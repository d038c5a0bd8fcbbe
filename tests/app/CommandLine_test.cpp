#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>

namespace {

struct ArgsCase {
  const char* name;
  QStringList args;
  TCommandLineAction action;
  std::optional<std::uint32_t> seed;
};

class CommandLineArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLineArgs, ParseToTheRightAction) {
  const ArgsCase& c = GetParam();
  const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
  EXPECT_EQ(r.Action, c.action) << r.Output.toStdString();
  EXPECT_EQ(r.Options.Seed, c.seed);
  if (c.action == TCommandLineAction::ExitUsage) {
    EXPECT_TRUE(r.Output.contains("caromel --help")) << r.Output.toStdString();
  }
}

using enum TCommandLineAction;
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineArgs,
    ::testing::Values(ArgsCase{"none", {}, Run, std::nullopt},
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
                      ArgsCase{"strayArgument", {"file.txt"}, ExitUsage, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// The real program, with no display at all: a bad command line must end before any window
// is attempted, with status 2 and a message on stderr.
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
    ::testing::Values(ProcessCase{"help", {"--help"}, 0, "--seed <N>", ""},
                      ProcessCase{"version", {"--version"}, 0, "Caromel ", ""},
                      ProcessCase{"badSeed", {"--seed", "x1"}, 2, "", "bad seed 'x1'"},
                      ProcessCase{"unknownOption", {"--turbo"}, 2, "", "Unknown option 'turbo'"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
