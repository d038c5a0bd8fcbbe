// Caromel: one ball on a frictionless square billiard table, integrated ahead and replayed.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/startup/CaromelApplication.h"
#include "app/startup/CommandLine.h"
#include "app/outputs/CommandLineRun.h"
#include "app/outputs/CoverageMapRun.h"
#include "app/outputs/FileNames.h"
#include "app/outputs/ManualPage.h"
#include "app/startup/PlatformCheck.h"
#include "app/startup/TerminationSignals.h"
#include "app/startup/WindowStart.h"
#include "app/window/mainWin.h"

namespace {

// Every byte kept: a file name need not be UTF-8, and the file written must be the one named.
QStringList RawArguments(int argc, char** argv) {
  QStringList list;
  for (int i = 0; i < argc; ++i) list << DecodeFileName(QByteArray(argv[i]));
  return list;
}

// Help and version on standard output; a failed write there (a full disk, a closed pipe) is
// an error like any other, not a success.
int PrintHelp(const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int error = errno;
  std::fprintf(stderr, "caromel: cannot write to standard output: %s\n", std::strerror(error));
  return 1;
}

// The manual page from the window's own commands: the window is made, never shown, on Qt's
// offscreen platform, so that the build needs no display.
QString ManualPageText(char* program) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char* argv[] = {program, nullptr};
  TCaromelApplication app(argc, argv);
  const TmainFrm window;
  return ManualPage(
      {CommandLineDescription(), OptionsHelp(), window.CommandsHelp(), window.HelpNotes()});
}

}  // namespace

int main(int argc, char** argv) {
  const TCommandLineResult command = ParseCommandLine(RawArguments(argc, argv));
  if (command.Action == TCommandLineAction::ExitOk) return PrintHelp(command.Output);
  if (command.Action == TCommandLineAction::ManualPage) return PrintHelp(ManualPageText(argv[0]));
  if (command.Action == TCommandLineAction::ExitUsage) {
    std::fputs(command.Output.toLocal8Bit().constData(), stderr);
    return KUsageExitCode;
  }
  ApplySeed(command.Options);
  if (command.Options.Exports()) {
    try {
      if (!command.Options.CoverageMap.isEmpty())
        return WriteCoverageMapOutputs(command.Options, argv[0]);
      return WriteRunOutputs(command.Options, argv[0]);
    } catch (const std::bad_alloc&) {
      std::fputs("caromel: not enough memory for the run\n", stderr);
      return 1;
    }
  }

  // QApplication sees the program name and Qt's own options only, as the bytes were given;
  // it keeps referring to them, so they live as long as it does.
  std::vector<char*> qtArgv{argv[0]};
  for (const int i : command.Options.ForQt) qtArgv.push_back(argv[i]);
  int qtArgc = static_cast<int>(qtArgv.size());
  qtArgv.push_back(nullptr);

  QStringList qtArguments;
  for (std::size_t i = 1; i + 1 < qtArgv.size(); ++i)
    qtArguments << QString::fromLocal8Bit(qtArgv[i]);
  if (const std::optional<TPlatformProblem> problem = CheckPlatform(qtArguments)) {
    std::fputs(problem->Message.toLocal8Bit().constData(), stderr);
    return problem->ExitCode;
  }

  // Commands report their own failures (TCaromelApplication::notify); what is left to fail
  // for want of memory is starting up, and that ends in one line rather than an abort.
  ShowOnlyQtErrors();
  try {
    TCaromelApplication app(qtArgc, qtArgv.data());
    if (const std::optional<TPlatformProblem> problem = CheckOpenGL()) {
      std::fputs(problem->Message.toLocal8Bit().constData(), stderr);
      return problem->ExitCode;
    }
    TTerminationSignals::Install(app);
    QApplication::setApplicationName(QStringLiteral("Caromel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Caromel"));
    QApplication::setDesktopFileName(QStringLiteral(CAROMEL_APP_ID));
    TmainFrm mainFrm;
    ApplyCommandLine(mainFrm, command.Options);
    mainFrm.show();
    StartFromCommandLine(mainFrm, command.Options);
    return TCaromelApplication::RunEventLoop();
  } catch (const std::bad_alloc&) {
    // Straight out: the widgets made so far are not taken down short of memory.
    TCaromelApplication::EndProgram("caromel: not enough memory to start\n");
  }
}
