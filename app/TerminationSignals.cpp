#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace {

// A signal handler may touch nothing but lock-free atomics and async-signal-safe calls.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> GReceived{0};

// The self-pipe: the handler writes a byte, the event loop wakes on the read end. Made once and
// kept for the life of the process, since a handler may run at any time after installation.
int GPipe[2] = {-1, -1};

constexpr int KSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  GReceived.store(signal);
  const char byte = 1;
  // A full pipe already holds a wake-up; nothing more is needed.
  [[maybe_unused]] const ssize_t written = ::write(GPipe[1], &byte, 1);
  errno = savedErrno;
}

QPointer<TTerminationSignals>& Watcher() {
  static QPointer<TTerminationSignals> watcher;
  return watcher;
}

}  // namespace

void TTerminationSignals::Install(QCoreApplication& app) {
  if (GPipe[0] < 0 && ::pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    qWarning("Termination signals: no pipe (%s); they end the program at once.",
             qPrintable(qt_error_string(errno)));
    return;
  }
  if (!Watcher()) Watcher() = new TTerminationSignals(app);

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // The other termination signals wait while one is being recorded; SA_RESTART keeps system
  // calls elsewhere in the program from failing with EINTR.
  for (const int signal : KSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : KSignals) ::sigaction(signal, &action, nullptr);
}

int TTerminationSignals::Received() {
  return GReceived.load();
}

void TTerminationSignals::Clear() {
  GReceived.store(0);
}

TTerminationSignals::TTerminationSignals(QCoreApplication& app)
    : QObject(&app), FNotifier(new QSocketNotifier(GPipe[0], QSocketNotifier::Read, this)) {
  connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::Deliver);
}

void TTerminationSignals::Deliver() {
  char bytes[64];
  while (::read(GPipe[0], bytes, sizeof bytes) > 0) {
  }
  if (const int signal = Received()) QCoreApplication::exit(128 + signal);
}
