// A command's outputs are put in place together or not at all: a failure in any one of them, or
// a termination signal at any moment before the end, leaves every old file as it was and
// nothing added beside them. Output paths whose symbolic links loop are refused before any
// work. And every long step hears a stop request within one block.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "app/startup/CommandLine.h"
#include "app/outputs/CommandLineRun.h"
#include "app/runs/RunFile.h"
#include "app/outputs/SafeFileWrite.h"
#include "app/startup/TerminationSignals.h"
#include "tests/app/ProgramRun.h"

namespace {

class OutputsTogether : public ::testing::Test {
 protected:
  void Put(const QString& name, const QByteArray& content = "old") {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
  }
  void Folder(const QString& name) { ASSERT_TRUE(QDir(dir.path()).mkdir(name)); }
  void Link(const QString& target, const QString& name) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(dir.filePath(name)).constData()),
              0);
  }
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
  }
  QByteArray Read(const QString& name) const {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.read(3) : QByteArray("<missing>");
  }
  QByteArray Folder() const { return QFile::encodeName(dir.path()); }

  QTemporaryDir dir;
};

// A command with several outputs: its options (file names in place), and the files it writes.
struct TCommand {
  const char* name;
  QList<QByteArray> arguments;
  QStringList files;
};
void PrintTo(const TCommand& c, std::ostream* os) {
  *os << c.name;
}

const TCommand KCommands[] = {
    {"oneRun",
     {"--steps", "2000", "--seed", "7", "--csv", "a.csv", "--coverage", "b.csv",
      "--coverage-plot", "p.svg", "--video", "v.gif", "--picture", "c.png"},
     {"a.csv", "b.csv", "p.svg", "v.gif", "c.png"}},
    {"pair",
     {"--steps", "2000", "--seed", "7", "--compare", "models", "--csv", "a.csv", "--coverage",
      "b.csv", "--video", "v.gif", "--picture", "c.png"},
     {"a-left.csv", "a-right.csv", "b-left.csv", "b-right.csv", "v.gif", "c.png"}},
};

class OutputsTogetherCommands : public OutputsTogether,
                                public ::testing::WithParamInterface<TCommand> {};

// Each output in turn cannot be written (a folder stands where it goes): the command fails
// with that file's line, and every other file is old still.
TEST_P(OutputsTogetherCommands, AFailureInAnyOutputReplacesNone) {
  const TCommand& c = GetParam();
  for (const QString& failing : c.files) {
    SCOPED_TRACE(failing.toStdString());
    QTemporaryDir fresh;
    dir.swap(fresh);
    for (const QString& file : c.files) {
      if (file == failing) {
        Folder(file);
      } else {
        Put(file);
      }
    }
    const QStringList before = Files();
    TProgramRun run(CAROMEL_EXE, c.arguments, Folder());
    ASSERT_TRUE(run.Wait());
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(run.Stderr, "caromel: Cannot write " + failing.toUtf8() + ": Is a directory\n");
    EXPECT_EQ(Files(), before);
    for (const QString& file : c.files) {
      if (file != failing) {
        EXPECT_EQ(Read(file), "old") << file.toStdString();
      }
    }
  }
}

// With nothing in the way, every file is new and nothing else is left.
TEST_P(OutputsTogetherCommands, WithoutFailureAllAreNew) {
  const TCommand& c = GetParam();
  for (const QString& file : c.files) Put(file);
  const QStringList before = Files();
  TProgramRun run(CAROMEL_EXE, c.arguments, Folder());
  ASSERT_TRUE(run.Wait());
  EXPECT_EQ(run.ExitCode(), 0) << run.Stderr.toStdString();
  EXPECT_EQ(Files(), before);
  for (const QString& file : c.files) EXPECT_NE(Read(file), "old") << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, OutputsTogetherCommands, ::testing::ValuesIn(KCommands),
                         [](const auto& p) { return std::string(p.param.name); });

// Output paths whose links loop, or run deeper than the system follows, are refused with the
// system's reason before any work; the links stay links.
TEST_F(OutputsTogether, LinksThatLoopAreRefusedOnTheCommandLine) {
  Link("l2.csv", "l1.csv");
  Link("l1.csv", "l2.csv");
  Link("p2.png", "p1.png");
  Link("p1.png", "p2.png");
  Put("a.csv");
  // A chain of 41 links, one more than the system follows, to a file that does not exist yet.
  for (int i = 0; i < 41; ++i) Link(QStringLiteral("d%1.csv").arg(i + 1), QStringLiteral("d%1.csv").arg(i));
  const QStringList before = Files();
  struct Case {
    QList<QByteArray> arguments;
    QByteArray line;
  } const cases[] = {
      {{"--csv", "a.csv", "--coverage", "l1.csv"},
       "caromel: Cannot write l1.csv: Too many levels of symbolic links\n"},
      {{"--compare", "models", "--csv", "a.csv", "--picture", "p2.png"},
       "caromel: Cannot write p2.png: Too many levels of symbolic links\n"},
      {{"--csv", "d0.csv"}, "caromel: Cannot write d0.csv: Too many levels of symbolic links\n"},
  };
  for (const Case& c : cases) {
    // Far too long to finish: refused before the path is made.
    TProgramRun run(CAROMEL_EXE, QList<QByteArray>{"--steps", "100000000"} + c.arguments,
                    Folder());
    ASSERT_TRUE(run.Wait());
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(run.Stderr, c.line);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Read("a.csv"), "old");
    EXPECT_EQ(QFile::symLinkTarget(dir.filePath("l1.csv")), dir.filePath("l2.csv"));
  }
}

// Save Run, and every other save of the window (they all write through WriteFileSafely).
TEST_F(OutputsTogether, LinksThatLoopAreRefusedBySaveRun) {
  Link("l2.caromel", "l1.caromel");
  Link("l1.caromel", "l2.caromel");
  const QString l1 = dir.filePath("l1.caromel");
  EXPECT_EQ(OutputPathProblem(l1), "Cannot write " + l1 + ": Too many levels of symbolic links");
  TRunRecord run;
  run.Velocity = {0.001, 0.002};
  EXPECT_EQ(WriteRunFile(l1, run), "Cannot write " + l1 + ": Too many levels of symbolic links");
  EXPECT_EQ(QFile::symLinkTarget(l1), dir.filePath("l2.caromel"));
  EXPECT_EQ(Files(), QStringList({"l1.caromel", "l2.caromel"}));
  // A link to a file not there yet is no loop: the write makes the file.
  Link("new.caromel", "ok.caromel");
  EXPECT_EQ(OutputPathProblem(dir.filePath("ok.caromel")), "");
  EXPECT_EQ(WriteRunFile(dir.filePath("ok.caromel"), run), "");
  EXPECT_TRUE(QFile::exists(dir.filePath("new.caromel")));
}

// A batch closed without Commit, or whose Commit fails part way, leaves every old file.
TEST_F(OutputsTogether, ABatchPutsAllOrNone) {
  Put("a.csv");
  Put("b.csv");
  const auto write = [](const QString& file, const QByteArray& text) {
    return WriteFileSafely(file, [&](QIODevice& device) { return device.write(text) == 3; });
  };
  {
    TOutputBatch batch;
    EXPECT_EQ(write(dir.filePath("a.csv"), "new"), "");
    EXPECT_EQ(write(dir.filePath("c.csv"), "new"), "");
    EXPECT_EQ(Read("a.csv"), "old");
    EXPECT_FALSE(QFile::exists(dir.filePath("c.csv")));
  }
  EXPECT_EQ(Files(), QStringList({"a.csv", "b.csv"}));
  EXPECT_EQ(Read("a.csv"), "old");

  // The second target turns into a folder before the renames: the first is taken back.
  {
    TOutputBatch batch;
    EXPECT_EQ(write(dir.filePath("a.csv"), "new"), "");
    EXPECT_EQ(write(dir.filePath("c.csv"), "new"), "");
    EXPECT_EQ(write(dir.filePath("b.csv"), "new"), "");
    QFile::remove(dir.filePath("b.csv"));
    Folder("b.csv");
    Put("b.csv/x");
    EXPECT_EQ(batch.Commit(), "Cannot write " + dir.filePath("b.csv") + ": Is a directory");
  }
  EXPECT_EQ(Files(), QStringList({"a.csv", "b.csv"}));
  EXPECT_EQ(Read("a.csv"), "old");

  {
    TOutputBatch batch;
    EXPECT_EQ(write(dir.filePath("a.csv"), "new"), "");
    EXPECT_EQ(write(dir.filePath("c.csv"), "new"), "");
    EXPECT_EQ(batch.Commit(), "");
  }
  EXPECT_EQ(Files(), QStringList({"a.csv", "b.csv", "c.csv"}));
  EXPECT_EQ(Read("a.csv"), "new");
  EXPECT_EQ(Read("c.csv"), "new");
}

// The command run in this process with a stop request raised by the step hook at one look in
// one step: what the command did after it, and its status.
class StopHeard : public OutputsTogether {
 protected:
  void TearDown() override {
    SetStopCheckHookForTesting({});
    TTerminationSignals::Clear();
  }

  struct TOutcome {
    int Status = -1;
    bool Raised = false;
    std::int64_t RaisedAt = -1;  // the step's points (ticks) done when the stop was asked
    int LooksAfter = 0;          // looks at the stop request in any step after it
    std::int64_t LargestBlock = 0;  // the most work between two looks in one step
  };

  TOutcome Run(const QStringList& arguments, std::string_view step, int look) {
    TOutcome outcome;
    std::map<std::string, std::int64_t, std::less<>> last;
    int looks = 0;
    SetStopCheckHookForTesting([&](std::string_view at, std::int64_t done) {
      auto [it, first] = last.try_emplace(std::string(at), done);
      if (!first) {
        if (at != "picture" && at != "drawing") outcome.LargestBlock = std::max(outcome.LargestBlock, done - it->second);
        it->second = done;
      }
      if (outcome.Raised) {
        ++outcome.LooksAfter;
        return;
      }
      if (at == step && ++looks == look) {
        outcome.Raised = true;
        outcome.RaisedAt = done;
        ::raise(SIGTERM);
      }
    });
    const QString here = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const TCommandLineResult parsed = ParseCommandLine(QStringList{"caromel"} + arguments);
    EXPECT_EQ(parsed.Action, TCommandLineAction::Run) << parsed.Output.toStdString();
    ApplySeed(parsed.Options);
    outcome.Status = WriteRunOutputs(parsed.Options, "caromel");
    QDir::setCurrent(here);
    SetStopCheckHookForTesting({});
    TTerminationSignals::Clear();
    return outcome;
  }
};

// A 10^7 pair with every output: the stop is asked early, half way and late in each long step,
// and just before the files would be put in place. The command ends at the very look that
// heard it (no more work in any step), with 128 + SIGTERM, every old file as it was. Beside the
// other model the exact side is computed, not made, so the run's own making is asked of a pair
// of two stepped runs.
TEST_F(StopHeard, InEveryLongStepOfAPairWithinOneBlock) {
  const QStringList files = {"a-left.csv", "a-right.csv", "b-left.csv", "b-right.csv", "c.png"};
  const QStringList outputs = {"--steps", "10000000", "--seed", "1", "--csv", "a.csv",
                               "--coverage", "b.csv", "--picture", "c.png"};
  const QStringList models = outputs + QStringList{"--compare", "models"};
  const QStringList stepped = outputs + QStringList{"--compare-velocity", "0.004,0.002"};
  for (const QString& file : files) Put(file);
  const QStringList before = Files();
  struct Moment {
    const char* step;
    int look;
    const QStringList* arguments;
  } const moments[] = {{"run", 1, &models},       {"run", 80, &stepped},
                       {"pair", 2, &models},      {"pair", 80, &models},
                       {"coverage", 1, &models},  {"coverage", 100, &models},
                       {"picture", 1, &models},   {"picture", 6, &models},
                       {"drawing", 1, &models},   {"drawing", 100, &models},
                       {"commit", 1, &models},    {"pair", 80, &stepped}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(std::string(m.step) + " " + std::to_string(m.look));
    const TOutcome outcome = Run(*m.arguments, m.step, m.look);
    ASSERT_TRUE(outcome.Raised);
    EXPECT_EQ(outcome.Status, 128 + SIGTERM);
    EXPECT_EQ(outcome.LooksAfter, 0);
    EXPECT_LE(outcome.LargestBlock, KStopCheckBlock);
    EXPECT_EQ(Files(), before);
    for (const QString& file : files) EXPECT_EQ(Read(file), "old") << file.toStdString();
  }
}

// The same command without a stop: every step looked often, and all files are new.
TEST_F(StopHeard, WithoutAStopEveryStepLooksOften) {
  const TOutcome outcome = Run({"--steps", "1000000", "--seed", "1", "--compare", "models",
                                "--csv", "a.csv", "--picture", "c.png"},
                               "none", 1);
  EXPECT_EQ(outcome.Status, 0);
  EXPECT_LE(outcome.LargestBlock, KStopCheckBlock);
  EXPECT_EQ(Files(), QStringList({"a-left.csv", "a-right.csv", "c.png"}));
}

}  // namespace
