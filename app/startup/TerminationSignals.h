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
  // signal's number once its event loop sees one (also when one came before the loop runs, see
  // Exec). Works for any application object, with or without a display; work that runs no event
  // loop polls Received() and ends with ExitStatus(). A signal the program was started with
  // ignored (SIG_IGN, as a background job's SIGINT) stays ignored. Call from app's thread once
  // app exists; calling again installs the handlers afresh and keeps the one watcher that app
  // owns. A second signal of the same kind ends the program at once, as if no handler were
  // installed: the way out of a program that is busy and does not return to its event loop.
  // And a program that has not ended 5 s after the first (its thread stuck where no loop or
  // poll hears it) ends then, with one line and 128 + the signal's number (SIGALRM is ours).
  static void Install(QCoreApplication& app);

  // Runs app's main event loop, or returns ExitStatus() at once when a signal has already been
  // received: one that came while a modal box ran its own loop before the main loop started
  // ended that loop, and the main loop would start afresh without it.
  static int Exec();

  // The termination signal received since the handlers were installed or the last Clear(),
  // 0 when none. Lock-free: safe from any thread and from a signal handler. Long work (writing
  // a file) polls it to give up early.
  static int Received();

  // 128 + the number of the signal received, the shell's status for it; 0 when none was.
  static int ExitStatus();

  // Forgets a received signal, for tests.
  static void Clear();

 private:
  explicit TTerminationSignals(QCoreApplication& app);
  void Deliver();

  QSocketNotifier* FNotifier;
};
