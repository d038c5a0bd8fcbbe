#include "app/startup/TerminationSignals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <ostream>
#include <string>

namespace {

// Generous: these bound waits for another process, they do not measure it.
constexpr int KWaitMs = 60000;

// The stand-in program (TerminationHelper.cpp), driven through its standard output.
class THelper {
 public:
  // The termination signals start at their defaults, but for ignored: the test runner's own
  // may be ignored, as in a background job.
  explicit THelper(const QStringList& arguments, int ignored = 0) {
    process.setChildProcessModifier([ignored] {
      for (const int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, s == ignored ? SIG_IGN : SIG_DFL);
    });
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(TERMINATION_HELPER), arguments);
  }

  ~THelper() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(KWaitMs);
    }
  }

  // The next line the helper prints, without its end; empty if it ended first.
  std::string Line() {
    while (!process.canReadLine()) {
      if (!process.waitForReadyRead(KWaitMs)) return {};
    }
    return QString::fromLocal8Bit(process.readLine().trimmed()).toStdString();
  }

  void Send(int signal) { ::kill(static_cast<pid_t>(process.processId()), signal); }

  // Waits for the end; true when it ended by itself (exit status in code) and not by a signal.
  bool Exited(int& code) {
    EXPECT_TRUE(process.waitForFinished(KWaitMs)) << "the helper did not end";
    code = process.exitCode();
    return process.exitStatus() == QProcess::NormalExit;
  }

  QProcess process;
};

struct SignalCase {
  const char* name;
  int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminationSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminationSignals, EndTheEventLoopWithTheShellsStatus) {
  THelper helper({"idle"});
  ASSERT_EQ(helper.Line(), "ready");
  helper.Send(GetParam().signal);
  int code = -1;
  EXPECT_TRUE(helper.Exited(code));
  EXPECT_EQ(code, 128 + GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Table, TerminationSignals,
                         ::testing::Values(SignalCase{"term", SIGTERM}, SignalCase{"int", SIGINT},
                                           SignalCase{"hup", SIGHUP}),
                         [](const auto& p) { return std::string(p.param.name); });

// A modal box before the main loop runs its own loop: the signal ends that, and the main loop
// then does not start.
TEST(TerminationSignal, DuringAModalBoxBeforeTheMainLoop) {
  THelper helper({"modal"});
  ASSERT_EQ(helper.Line(), "ready");
  helper.Send(SIGTERM);
  int code = -1;
  EXPECT_TRUE(helper.Exited(code));
  EXPECT_EQ(code, 128 + SIGTERM);
}

// A signal ignored when the program starts (a background job's SIGINT) stays ignored.
TEST(TerminationSignal, IgnoredAtStartStaysIgnored) {
  THelper helper({"idle"}, SIGINT);
  ASSERT_EQ(helper.Line(), "ready");
  QFile status(QStringLiteral("/proc/%1/status").arg(helper.process.processId()));
  ASSERT_TRUE(status.open(QIODevice::ReadOnly));
  unsigned long long ignored = 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigIgn:")) ignored = line.mid(7).trimmed().toULongLong(nullptr, 16);
  }
  EXPECT_TRUE((ignored >> (SIGINT - 1)) & 1);
  helper.Send(SIGTERM);
  int code = -1;
  EXPECT_TRUE(helper.Exited(code));
  EXPECT_EQ(code, 128 + SIGTERM);
}

// A program that is busy away from its event loop cannot end cleanly; the same signal again
// ends it at once.
TEST(TerminationSignal, RepeatedEndsABusyProgramAtOnce) {
  THelper helper({"busy"});
  ASSERT_EQ(helper.Line(), "ready");
  helper.Send(SIGINT);
  ASSERT_EQ(helper.Line(), "received");
  helper.Send(SIGINT);
  int signal = -1;
  EXPECT_FALSE(helper.Exited(signal));
  EXPECT_EQ(signal, SIGINT);
}

// A program stuck away from its event loop for good (a library waiting for a thread that could
// not start) still ends of one signal: with its status, after a grace of a few seconds.
TEST(TerminationSignal, AStuckProgramEndsAfterAGraceWithTheShellsStatus) {
  THelper helper({"busy"});
  ASSERT_EQ(helper.Line(), "ready");
  helper.Send(SIGTERM);
  ASSERT_EQ(helper.Line(), "received");
  int code = -1;
  EXPECT_TRUE(helper.Exited(code));
  EXPECT_EQ(code, 128 + SIGTERM);
}

// Qt's own drawing waits for threads of its pool; when one cannot start, the window would wait
// for ever. The program ends instead, with status 1 (and one line).
TEST(TerminationSignal, AThreadOfQtsThatCannotStartEndsTheProgram) {
  THelper helper({"nothread"});
  helper.process.waitForFinished(KWaitMs);  // false when it has ended already
  ASSERT_EQ(helper.process.state(), QProcess::NotRunning);
  EXPECT_EQ(helper.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.process.exitCode(), 1);
  EXPECT_EQ(helper.process.readAll(), "ready\n") << "it does not carry on";
}

class TerminationDuringExport : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile file(Target());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("old"), 3);
  }

  QString Target() const { return dir.filePath("path.csv"); }

  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QByteArray Content() const {
    QFile file(Target());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir dir;
};

struct ExportCase {
  const char* name;
  QStringList options;
};
void PrintTo(const ExportCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminationDuringExports : public TerminationDuringExport,
                                 public ::testing::WithParamInterface<ExportCase> {};

TEST_P(TerminationDuringExports, AbandonsTheFileAndEndsCleanly) {
  THelper helper(QStringList{"export", Target()} + GetParam().options);
  ASSERT_EQ(helper.Line(), "ready");
  helper.Send(SIGTERM);
  EXPECT_EQ(helper.Line(), "refused");
  EXPECT_EQ(helper.Line(), QStringLiteral("Writing %1 failed: interrupted")
                               .arg(QDir::toNativeSeparators(Target()))
                               .toStdString());
  int code = -1;
  EXPECT_TRUE(helper.Exited(code));
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_EQ(Files(), QStringList{"path.csv"});
  EXPECT_EQ(Content(), "old");
}

INSTANTIATE_TEST_SUITE_P(Table, TerminationDuringExports,
                         ::testing::Values(ExportCase{"unnamedNewFile", {}},
                                           ExportCase{"namedNewFile", {"named"}},
                                           ExportCase{"writerIgnoresRefusal", {"careless"}}),
                         [](const auto& p) { return std::string(p.param.name); });

// Nothing runs on SIGKILL: only a new file without a name is sure to leave nothing behind.
TEST_F(TerminationDuringExport, SigkillLeavesNothingBehind) {
  THelper helper({"export", Target()});
  ASSERT_EQ(helper.Line(), "ready");
  helper.Send(SIGKILL);
  int signal = -1;
  EXPECT_FALSE(helper.Exited(signal));
  EXPECT_EQ(signal, SIGKILL);
  EXPECT_EQ(Files(), QStringList{"path.csv"});
  EXPECT_EQ(Content(), "old");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
