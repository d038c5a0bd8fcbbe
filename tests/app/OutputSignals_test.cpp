// The command line's outputs ended by a termination signal: the real program, in the middle of
// a long run, ends with the shell's status for the signal and one line, the old file as it was
// and nothing added to its folder.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "tests/app/ProgramRun.h"

namespace {

// The signals a process catches or ignores, from /proc; 0 when it has ended.
unsigned long long SignalMask(pid_t pid, const char* field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QByteArray key = QByteArray(field) + ":";
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().toULongLong(nullptr, 16);
  }
  return 0;
}

bool Has(unsigned long long mask, int signal) {
  return (mask >> (signal - 1)) & 1;
}

class OutputSignals : public ::testing::Test {
 protected:
  void Put(const QString& name) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("old"), 3);
  }
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  QByteArray Read(const QString& name) const {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // Whether the process holds a file of the folder open: the new file being written, named or
  // not.
  bool WritingInTheFolder(pid_t pid) const {
    const QString prefix = QFileInfo(dir.path()).canonicalFilePath() + u'/';
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
      if (QFile::symLinkTarget(fds.filePath(fd)).startsWith(prefix)) return true;
    }
    return false;
  }
  QByteArray Folder() const { return QFile::encodeName(dir.path()); }

  QTemporaryDir dir;
};

struct SignalCase {
  const char* name;
  QList<QByteArray> args;
  const char* target;
  bool waitForTheNewFile;  // else for the handlers: a video's file is made only at its end
  int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class OutputSignalCases : public OutputSignals, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(OutputSignalCases, EndWithTheShellsStatusAndLeaveNothing) {
  const SignalCase& c = GetParam();
  Put(c.target);
  TProgramRun run(CAROMEL_EXE, c.args + QList<QByteArray>{c.target}, Folder());
  const pid_t pid = run.Pid();
  ASSERT_TRUE(run.WaitFor([&] {
    return c.waitForTheNewFile ? WritingInTheFolder(pid) : Has(SignalMask(pid, "SigCgt"), c.signal);
  })) << "the program ended or never got there: "
      << run.Stderr.toStdString();
  ::kill(pid, c.signal);
  ASSERT_TRUE(run.Wait());
  EXPECT_EQ(run.KilledBy(), 0) << "ended by the signal itself";
  EXPECT_EQ(run.ExitCode(), 128 + c.signal);
  EXPECT_EQ(run.Stderr.count('\n'), 1) << run.Stderr.toStdString();
  EXPECT_EQ(Files(), QStringList{c.target});
  EXPECT_EQ(Read(c.target), "old");
}

const QList<QByteArray> KLongCsv = {"--steps", "20000000", "--csv"};
const QList<QByteArray> KLongVideo = {"--steps", "10000000", "--speed", "1", "--video"};

// Needs the display-free run to install the handlers and end with their status.
INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputSignalCases,
    ::testing::Values(SignalCase{"csvTerm", KLongCsv, "path.csv", true, SIGTERM},
                      SignalCase{"csvInt", KLongCsv, "path.csv", true, SIGINT},
                      SignalCase{"csvHup", KLongCsv, "path.csv", true, SIGHUP},
                      SignalCase{"videoTerm", KLongVideo, "replay.mp4", false, SIGTERM},
                      SignalCase{"videoInt", KLongVideo, "replay.gif", false, SIGINT},
                      SignalCase{"videoHup", KLongVideo, "replay.webm", false, SIGHUP}),
    [](const auto& p) { return std::string(p.param.name); });

// A background job's SIGINT is ignored from the start, and stays so; SIGTERM still ends it.
TEST_F(OutputSignals, IgnoredAtStartStaysIgnored) {
  Put("path.csv");
  TProgramRun run(CAROMEL_EXE, KLongCsv + QList<QByteArray>{"path.csv"}, Folder(), "/dev/null",
                  SIGINT);
  const pid_t pid = run.Pid();
  ASSERT_TRUE(run.WaitFor([&] { return WritingInTheFolder(pid); })) << run.Stderr.toStdString();
  EXPECT_TRUE(Has(SignalMask(pid, "SigIgn"), SIGINT));
  EXPECT_TRUE(Has(SignalMask(pid, "SigCgt"), SIGTERM));
  ::kill(pid, SIGINT);
  ::kill(pid, SIGTERM);
  ASSERT_TRUE(run.Wait());
  EXPECT_EQ(run.ExitCode(), 128 + SIGTERM);
  EXPECT_EQ(run.Stderr.count('\n'), 1) << run.Stderr.toStdString();
  EXPECT_EQ(Files(), QStringList{"path.csv"});
  EXPECT_EQ(Read("path.csv"), "old");
}

}  // namespace
