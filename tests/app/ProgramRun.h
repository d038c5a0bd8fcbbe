#pragma once

// The real program started for a test, with arguments as bytes (file names need not be text),
// in a folder of the test's, its standard error read and the termination signals at their
// defaults unless told otherwise (the test runner's own may be ignored, as in a background job).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <chrono>
#include <functional>
#include <vector>

class TProgramRun {
 public:
  // Generous: this bounds a wait for another process, it does not measure it.
  static constexpr std::chrono::seconds KWait{120};

  // Starts program in folder with arguments; standard output goes to stdoutPath.
  TProgramRun(const QByteArray& program, const QList<QByteArray>& arguments,
              const QByteArray& folder, const QByteArray& stdoutPath = "/dev/null",
              int ignoredSignal = 0) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    std::vector<QByteArray> keep{program};
    for (const QByteArray& a : arguments) keep.push_back(a);
    std::vector<char*> argv;
    for (QByteArray& a : keep) argv.push_back(a.data());
    argv.push_back(nullptr);
    FPid = ::fork();
    if (FPid == 0) {
      for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::signal(s, s == ignoredSignal ? SIG_IGN : SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const int out = ::open(stdoutPath.constData(), O_WRONLY);
      if (::chdir(folder.constData()) != 0 || out < 0 || ::dup2(out, 1) < 0 ||
          ::dup2(pipe[1], 2) < 0) {
        ::_exit(127);
      }
      ::execv(program.constData(), argv.data());
      ::_exit(127);
    }
    ::close(pipe[1]);
    FError = pipe[0];
  }

  ~TProgramRun() {
    if (FPid > 0 && !FEnded) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FError >= 0) ::close(FError);
  }

  pid_t Pid() const { return FPid; }

  // Waits for the end (standard error closed, then the process); false on a timeout.
  bool Wait() {
    const auto deadline = std::chrono::steady_clock::now() + KWait;
    char buffer[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{FError, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t n = ::read(FError, buffer, sizeof buffer);
      if (n <= 0) break;
      Stderr.append(buffer, n);
    }
    FEnded = ::waitpid(FPid, &FStatus, 0) == FPid;
    return FEnded;
  }

  // The exit status, or -1 when it ended by a signal.
  int ExitCode() const { return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1; }
  int KilledBy() const { return WIFSIGNALED(FStatus) ? WTERMSIG(FStatus) : 0; }

  // Calls ready() until it holds, the process ended or the wait ran out; returns whether it held.
  bool WaitFor(const std::function<bool()>& ready) const {
    const auto deadline = std::chrono::steady_clock::now() + KWait;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready()) return true;
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid != 0) {
        return false;
      }
      ::usleep(1000);
    }
    return false;
  }

  QByteArray Stderr;

 private:
  pid_t FPid = -1;
  int FError = -1;
  int FStatus = 0;
  bool FEnded = false;
};
