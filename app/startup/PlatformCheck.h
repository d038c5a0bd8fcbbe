#pragma once

// Whether the program can open its window at all, asked before Qt is: Qt answers a missing
// display or an unknown platform plugin by aborting the process, and a platform without
// OpenGL by crashing on the first paint. These checks turn each into one line on stderr and
// an exit status instead.

#include <QString>
#include <QStringList>
#include <optional>

struct TPlatformProblem {
  int ExitCode = 1;  // 2 for a platform the user named that does not exist, else 1
  QString Message;   // one line, ending in a newline
};

// qtArguments: Qt's own options and their values as the command line gave them (-platform,
// -display, -platformpluginpath, ...). Looks at those and at QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY: a platform that no installed plugin provides is a usage error; on the X11
// platform (the default), a display that is unset or cannot be reached is a problem, unless a
// Wayland compositor answers and Qt's Wayland plugin is there for Qt to fall back on; on the
// Wayland platform, a compositor that does not answer is one. Platforms Qt cannot be asked
// about in advance are let through.
std::optional<TPlatformProblem> CheckPlatform(const QStringList& qtArguments);

// After the application object exists: whether an OpenGL context of the scene's kind can be
// made and made current. Qt's own warnings while trying are kept off the terminal.
std::optional<TPlatformProblem> CheckOpenGL();
