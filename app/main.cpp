// Caromel: one ball on a frictionless square billiard table, integrated ahead and replayed.

#include <QAction>
#include <cstdio>
#include <new>
#include <vector>

#include "app/CaromelApplication.h"
#include "app/CommandLine.h"
#include "app/CommandLineRun.h"
#include "app/PlatformCheck.h"
#include "app/TerminationSignals.h"
#include "app/mainWin.h"

namespace {

QStringList RawArguments(int argc, char** argv) {
  QStringList list;
  for (int i = 0; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  const TCommandLineResult command = ParseCommandLine(RawArguments(argc, argv));
  if (command.Action != TCommandLineAction::Run) {
    const bool ok = command.Action == TCommandLineAction::ExitOk;
    std::fputs(command.Output.toLocal8Bit().constData(), ok ? stdout : stderr);
    return ok ? 0 : KUsageExitCode;
  }
  ApplySeed(command.Options);
  if (command.Options.Exports()) {
    try {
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
    mainFrm.SetNextRunChoice(command.Options.FirstRun);
    mainFrm.SetRunLength(command.Options.Steps);
    mainFrm.SetModel(command.Options.Model);
    if (command.Options.Speed) mainFrm.SetSpeed(*command.Options.Speed);
    mainFrm.show();
    if (command.Options.RunAtStart) mainFrm.actNewSimulation->trigger();
    return QApplication::exec();
  } catch (const std::bad_alloc&) {
    std::fputs("caromel: not enough memory to start\n", stderr);
    return 1;
  }
}
