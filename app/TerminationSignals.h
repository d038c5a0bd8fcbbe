#pragma once

// Ending the program cleanly when it is asked to: SIGTERM (the session or a service manager),
// SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal went away). The program leaves its
// event loop as after a normal quit, with the shell's status for a signal, 128 + its number, and
// a file being written is abandoned rather than left half-written.

#include <QObject>

class QCoreApplication;
class QSocketNotifier;

class TTerminationSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers for SIGTERM, SIGINT and SIGHUP and makes app exit with 128 + the
  // signal's number once its event loop sees one (also when one came before the loop runs).
  // Call from app's thread once app exists; calling again installs the handlers afresh and
  // keeps the one watcher that app owns. A second signal of the same kind ends the program at
  // once, as if no handler were installed: the way out of a program that is busy and does not
  // return to its event loop.
  static void Install(QCoreApplication& app);

  // The termination signal received since the handlers were installed or the last Clear(),
  // 0 when none. Lock-free: safe from any thread and from a signal handler. Long work (writing
  // a file) polls it to give up early.
  static int Received();

  // Forgets a received signal, for tests.
  static void Clear();

 private:
  explicit TTerminationSignals(QCoreApplication& app);
  void Deliver();

  QSocketNotifier* FNotifier;
};
