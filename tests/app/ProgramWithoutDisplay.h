#pragma once

// The real program run by a test as a script on a machine without a display runs it: no
// DISPLAY, no WAYLAND_DISPLAY, no platform chosen. What it said and how it ended.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct TProgramEnd {
  int ExitCode = -1;
  bool Normal = false;  // ended by itself, not by a signal or a timeout
  QString Errors;       // standard error
  QByteArray Output;    // standard output
};

// Runs the program with arguments in folder (the test's own when empty) and waits for its end,
// generously: the wait bounds a hang, it does not measure anything.
inline TProgramEnd RunWithoutDisplay(const QStringList& arguments, const QString& folder = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  QProcess program;
  program.setProcessEnvironment(env);
  if (!folder.isEmpty()) program.setWorkingDirectory(folder);
  program.start(QStringLiteral(CAROMEL_EXE), arguments);
  EXPECT_TRUE(program.waitForStarted());
  const bool ended = program.waitForFinished(300'000);
  EXPECT_TRUE(ended);
  TProgramEnd end;
  end.Normal = ended && program.exitStatus() == QProcess::NormalExit;
  end.ExitCode = program.exitCode();
  end.Errors = QString::fromLocal8Bit(program.readAllStandardError());
  end.Output = program.readAllStandardOutput();
  return end;
}

// A test that runs the program so, its files in a folder of its own.
class TProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Runs the program; returns its exit status and keeps what it wrote to its standard streams.
  int Run(const QStringList& arguments) {
    const TProgramEnd end = RunWithoutDisplay(arguments);
    EXPECT_TRUE(end.Normal);
    errors = end.Errors;
    output = end.Output;
    return end.ExitCode;
  }
  QString File(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  QString errors;
  QByteArray output;
};
