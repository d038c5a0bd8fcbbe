/*
 * Publishes each job as fields under one mutex and wakes the workers by raising a generation
 * number. Workers claim ranges of indices under the lock, run the tasks without it and then add
 * their tally. ForEach sleeps until the last worker has left the job.
 */
#include "common/ThreadPool.h"

#include <algorithm>

TThreadPool::TThreadPool(int threads) {
  if (threads <= 0) threads = Cores();
  FWorkers.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) FWorkers.emplace_back([this] { Work(); });
}

TThreadPool::~TThreadPool() {
  {
    const std::lock_guard lock(FMutex);
    // Set under the lock so that no worker can find it false and then sleep through the
    // notification.
    FEnding = true;
  }
  FWake.notify_all();
  for (std::thread& worker : FWorkers) worker.join();
}

int TThreadPool::Cores() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::int64_t TThreadPool::ForEach(std::int64_t count, const std::function<void(std::int64_t)>& task,
                                  std::stop_token stop, std::int64_t chunk) {
  if (count <= 0) return 0;
  std::unique_lock lock(FMutex);
  FTask = &task;
  FStop = std::move(stop);
  FCount = count;
  FChunk = std::max<std::int64_t>(chunk, 1);
  FNext = 0;
  FRan = 0;
  // Every worker must leave the job, even one that gets no index, so none can still use the task
  // pointer once ForEach returns.
  FBusy = Threads();
  ++FGeneration;
  lock.unlock();
  FWake.notify_all();
  lock.lock();
  FDone.wait(lock, [this] { return FBusy == 0; });
  FTask = nullptr;
  FStop = {};
  return FRan;
}

void TThreadPool::Work() {
  std::uint64_t seen = 0;
  std::unique_lock lock(FMutex);
  for (;;) {
    // Comparing generations catches a job published before this worker began waiting, and stops it
    // joining the same job twice.
    FWake.wait(lock, [&] { return FEnding || FGeneration != seen; });
    if (FEnding) return;
    seen = FGeneration;
    // Indices are handed out under the lock: a task is a whole run, so the lock is taken
    // rarely next to the work it hands out.
    while (FNext < FCount && !FStop.stop_requested()) {
      const std::int64_t first = FNext;
      const std::int64_t last = std::min(FCount, first + FChunk);
      FNext = last;
      const std::function<void(std::int64_t)>& task = *FTask;
      const std::stop_token stop = FStop;
      lock.unlock();
      std::int64_t ran = 0;
      for (std::int64_t i = first; i < last && !stop.stop_requested(); ++i, ++ran) task(i);
      lock.lock();
      FRan += ran;
    }
    if (--FBusy == 0) FDone.notify_all();
  }
}
