// The outputs written from the command line without a window: the real program, with no
// display, against the same run computed here.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>

#include "common/TessaryCommon.h"
#include "sim/PathCsv.h"
#include "sim/Replay.h"

namespace {

class Exports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Runs the program with no display at all; returns its exit status.
  int Run(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CAROMEL_EXE), arguments);
    EXPECT_TRUE(program.waitForStarted());
    EXPECT_TRUE(program.waitForFinished(300'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    return program.exitCode();
  }
  QString File(const QString& name) const { return dir.filePath(name); }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  QString errors;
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

TEST_F(Exports, AFailedWriteSaysWhyAndLeavesNothing) {
  EXPECT_EQ(Run({"--csv", File("missing/path.csv")}), 1);
  EXPECT_TRUE(errors.startsWith("caromel: ")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("No such file or directory")) << errors.toStdString();
  EXPECT_EQ(errors.count(u'\n'), 1);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
