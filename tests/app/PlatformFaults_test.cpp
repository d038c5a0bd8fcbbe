// The program at the edges of its platform: no display, an unknown platform plugin, no
// OpenGL. Each ends in one line of ours on stderr and an exit status, never a signal.

#include <gtest/gtest.h>

#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

struct Case {
  const char* name;
  QStringList arguments;
  // Environment changes: "NAME=value" sets, "NAME" alone removes.
  QStringList environment;
  int exitCode;
  const char* says;  // part of the program's line
};

class PlatformFaults : public ::testing::TestWithParam<Case> {};

TEST_P(PlatformFaults, EndInOneLineAndAStatus) {
  const Case& c = GetParam();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& change : c.environment) {
    const qsizetype eq = change.indexOf(u'=');
    if (eq < 0) {
      env.remove(change);
    } else {
      env.insert(change.left(eq), change.mid(eq + 1));
    }
  }
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(CAROMEL_EXE), c.arguments);
  ASSERT_TRUE(program.waitForStarted());
  if (!program.waitForFinished(60'000)) {
    program.kill();
    program.waitForFinished();
    FAIL() << "still running: the program opened a window";
  }
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
  EXPECT_EQ(program.exitCode(), c.exitCode);
  // Qt may say something of its own about the environment first; ours is one line, the last.
  const QStringList lines =
      QString::fromLocal8Bit(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.filter(QStringLiteral("caromel:")).size(), 1) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("caromel: ")));
  EXPECT_TRUE(lines.last().contains(QString::fromUtf8(c.says))) << lines.last().toStdString();
  EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlatformFaults,
    ::testing::Values(
        Case{"noDisplay",
             {},
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
             1,
             "DISPLAY and WAYLAND_DISPLAY are unset; start it from a desktop session, or set "
             "DISPLAY or WAYLAND_DISPLAY (--picture, --video, --csv and --coverage need no "
             "display)"},
        Case{"unreachableDisplay",
             {},
             {"DISPLAY=:987", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
             1,
             "':987' cannot be reached"},
        Case{"displayOption",
             {"-display", ":988"},
             {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
             1,
             "':988' cannot be reached"},
        Case{"unknownPlatformOption",
             {"-platform", "offscreenxx"},
             {"QT_QPA_PLATFORM"},
             2,
             "unknown platform 'offscreenxx'"},
        Case{"unknownPlatformVariable",
             {},
             {"QT_QPA_PLATFORM=nonesuch"},
             2,
             "unknown platform 'nonesuch'"},
        Case{"longPlatformNameCut",
             {"-platform", QString(5000, u'p')},
             {"QT_QPA_PLATFORM"},
             2,
             "unknown platform 'pppppppppp"},
        // These two need the display the tests run on.
        Case{"noGLIntegration",
             {},
             {"QT_XCB_GL_INTEGRATION=none", "QT_QPA_PLATFORM"},
             1,
             "no usable OpenGL context"},
        Case{"platformWithoutGL",
             {"-platform", "minimal"},
             {"QT_QPA_PLATFORM"},
             1,
             "no usable OpenGL context"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A Wayland session without an X display whose compositor cannot be reached, or where Qt's
// Wayland plugin is not installed: Qt would abort on its own; the program says why in one line
// instead. Each case holds what it says with the plugin installed and without it.
struct WaylandCase {
  const char* name;
  QStringList arguments;
  int exitCode;         // with the plugin
  const char* says;     // with the plugin
  int exitCodeWithout;  // without it
  const char* saysWithout;
};

class PlatformFaultsWayland : public ::testing::TestWithParam<WaylandCase> {};

TEST_P(PlatformFaultsWayland, EndInOneLine) {
  const WaylandCase& c = GetParam();
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platforms"));
  const bool plugin = !platforms.entryList({QStringLiteral("*wayland*")}, QDir::Files).isEmpty();
  const QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("caromel-test-none"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(CAROMEL_EXE), c.arguments);
  ASSERT_TRUE(program.waitForStarted());
  ASSERT_TRUE(program.waitForFinished(60'000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
  EXPECT_EQ(program.exitCode(), plugin ? c.exitCode : c.exitCodeWithout);
  const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
  EXPECT_TRUE(errors.startsWith(QStringLiteral("caromel: "))) << errors.toStdString();
  const QString says = QString::fromUtf8(plugin ? c.says : c.saysWithout)
                           .replace(QStringLiteral("RUNTIME"), runtime.path());
  EXPECT_TRUE(errors.contains(says))
      << errors.toStdString() << "\nexpected: " << says.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlatformFaultsWayland,
    ::testing::Values(
        WaylandCase{"sessionWithoutX",
                    {},
                    1,
                    "the Wayland display 'RUNTIME/caromel-test-none' cannot be reached, and "
                    "DISPLAY is unset",
                    1,
                    "Qt's Wayland platform plugin (qt6-wayland) is not installed, and DISPLAY "
                    "is unset"},
        WaylandCase{"waylandChosen",
                    {"-platform", "wayland"},
                    1,
                    "the Wayland display 'RUNTIME/caromel-test-none' cannot be reached",
                    2,
                    "unknown platform 'wayland'"}),
    [](const ::testing::TestParamInfo<WaylandCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
