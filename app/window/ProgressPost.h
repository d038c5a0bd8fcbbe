#pragma once

// A worker's progress handed to its owner's thread at most once per turn of that thread's
// event loop: a worker that reports thousands of steps a second costs the window one call a
// turn, and that call reads the latest count.

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <cstdint>

class TProgressPost {
 public:
  // On the worker: done steps so far. report(latest) runs on owner's thread, unless a report
  // is still on its way there (it will read this count). owner must own this object, so that
  // a report still queued when owner goes is dropped with it.
  template <typename F>
  void Post(QObject* owner, std::int64_t done, F report) {
    FDone = done;
    if (FPosted.exchange(true)) return;
    QMetaObject::invokeMethod(
        owner,
        [this, report] {
          FPosted = false;
          report(FDone.load());
        },
        Qt::QueuedConnection);
  }

 private:
  std::atomic<std::int64_t> FDone{0};
  std::atomic<bool> FPosted{false};
};
