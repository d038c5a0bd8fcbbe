#include "app/startup/TerminationSignals.h"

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

// A signal that the program has not acted on within this time ends it anyway: its interface
// thread may be stuck inside a library (waiting for a thread that could not start, short of
// memory), where no event loop will ever read the pipe.
constexpr unsigned KGraceSeconds = 5;

void OnGraceOver(int) {
  static constexpr char KLine[] = "caromel: ended by a termination signal while busy\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, KLine, sizeof KLine - 1);
  ::_exit(128 + GReceived.load());
}

void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  GReceived.store(signal);
  ::alarm(KGraceSeconds);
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

  // Found once, before any handler of ours could have replaced what the program started with.
  static const sigset_t ignoredAtStart = [] {
    sigset_t ignored;
    sigemptyset(&ignored);
    for (const int signal : KSignals) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        sigaddset(&ignored, signal);
      }
    }
    return ignored;
  }();

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // The other termination signals wait while one is being recorded; SA_RESTART keeps system
  // calls elsewhere in the program from failing with EINTR.
  for (const int signal : KSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : KSignals) {
    if (!sigismember(&ignoredAtStart, signal)) ::sigaction(signal, &action, nullptr);
  }
  struct sigaction graceOver {};
  graceOver.sa_handler = OnGraceOver;
  sigemptyset(&graceOver.sa_mask);
  ::sigaction(SIGALRM, &graceOver, nullptr);
}

int TTerminationSignals::Exec() {
  if (const int status = ExitStatus()) return status;
  return QCoreApplication::exec();
}

int TTerminationSignals::ExitStatus() {
  const int signal = Received();
  return signal ? 128 + signal : 0;
}

int TTerminationSignals::Received() {
  return GReceived.load();
}

void TTerminationSignals::Clear() {
  ::alarm(0);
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
  // Every event loop running ends, a modal box's too, and no new one starts until the main
  // loop sees the status.
  if (const int status = ExitStatus()) QCoreApplication::exit(status);
}
