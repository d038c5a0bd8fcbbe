// A stand-in for the program, for the termination tests: it installs the termination handlers
// and then, by its first argument,
//   idle                        runs its event loop;
//   modal                       opens a modal message box before its main event loop (on Qt's
//                               offscreen platform), then runs that loop as the program does;
//   busy                        never returns to its event loop once a signal has come;
//   nothread                    is told, as Qt tells it, that a thread of Qt's could not start
//                               (the program's application object on Qt's offscreen platform);
//   export FILE [named] [careless]
//                               writes FILE from its event loop, 1 MiB first, then more once a
//                               signal has come: "named" forces the named new file, "careless"
//                               ignores refused writes and claims success.
// It prints "ready" when the test may send a signal (modal: once its box is shown), "received" once
// busy has one, whether export's writes after the signal were "refused" or "accepted", and the
// write's result
// ("written" or its message). Its status is that of its event loop.

#include <sched.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/startup/CaromelApplication.h"
#include "app/outputs/SafeFileWrite.h"
#include "app/startup/TerminationSignals.h"

namespace {

void Say(const QByteArray& line) {
  std::puts(line.constData());
  std::fflush(stdout);
}

// Spins rather than suspends: the handler may run on any of the process's threads.
void WaitForSignal() {
  while (!TTerminationSignals::Received()) sched_yield();
}

}  // namespace

int main(int argc, char** argv) {
  const bool modal = argc > 1 && std::strcmp(argv[1], "modal") == 0;
  const bool nothread = argc > 1 && std::strcmp(argv[1], "nothread") == 0;
  if (modal || nothread) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (nothread) {
    TCaromelApplication app(argc, argv);
    Say("ready");
    qCritical("QThread::start: Thread creation error (%s)", "Resource temporarily unavailable");
    Say("carried on");
    return 0;
  }
  const std::unique_ptr<QCoreApplication> application(modal ? new QApplication(argc, argv)
                                                            : new QCoreApplication(argc, argv));
  QCoreApplication& app = *application;
  TTerminationSignals::Install(app);
  const QStringList args = app.arguments().mid(1);
  const QString mode = args.value(0);

  if (modal) {
    QMessageBox box(QMessageBox::Warning, "Caromel", "There is not enough memory.");
    QTimer::singleShot(0, &box, [] { Say("ready"); });
    box.exec();
    return TTerminationSignals::Exec();
  }

  if (mode == "busy") {
    Say("ready");
    WaitForSignal();
    Say("received");
    for (;;) sched_yield();
  }

  if (mode == "export") {
    const QString fileName = args.value(1);
    const bool careless = args.contains("careless");
    UseNamedNewFilesForTesting(args.contains("named"));
    QTimer::singleShot(0, [=] {
      const QByteArray chunk(1 << 20, 'x');
      const QString result = WriteFileSafely(fileName, [&](QIODevice& device) {
        if (device.write(chunk) != chunk.size()) return false;
        Say("ready");
        WaitForSignal();
        bool refused = false;
        for (int i = 0; i < 16; ++i) refused = device.write(chunk) != chunk.size() || refused;
        Say(refused ? "refused" : "accepted");
        return careless || !refused;
      });
      Say(result.isEmpty() ? QByteArray("written") : result.toLocal8Bit());
    });
  } else {
    QTimer::singleShot(0, [] { Say("ready"); });
  }
  return TTerminationSignals::Exec();
}
