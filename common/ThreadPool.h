#pragma once

// A fixed set of worker threads that run the tasks of one job at a time: ForEach hands out the
// indices 0..count-1 from one shared counter, a chunk at a time, to whichever worker is free,
// so that a slow task holds up only its own worker. Results are the caller's to place by index,
// so they never depend on how many threads ran them or in which order.
//
// Plain C++; no Qt. One job at a time: ForEach is called from one thread (the pool's owner) and
// returns once every task it started has ended.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

class TThreadPool {
 public:
  // threads workers; 0 means one for each core the system reports (at least one).
  explicit TThreadPool(int threads = 0);
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  int Threads() const { return static_cast<int>(FWorkers.size()); }

  // The number of cores the system reports, at least 1.
  static int Cores();

  // Runs task(i) for every i in 0..count-1 on the workers, chunk indices at a time, and waits
  // for all of them. Once stop is requested no further task starts; those already running end
  // as they will (a task that is long should look at the token itself). Returns the number of
  // tasks that ran. A task must not throw.
  std::int64_t ForEach(std::int64_t count, const std::function<void(std::int64_t)>& task,
                       std::stop_token stop = {}, std::int64_t chunk = 1);

 private:
  void Work();

  std::vector<std::thread> FWorkers;
  std::mutex FMutex;
  std::condition_variable FWake;  // a new job, or the end
  std::condition_variable FDone;  // a worker has left the job
  // The job: read by the workers under FMutex when they join it.
  const std::function<void(std::int64_t)>* FTask = nullptr;
  std::stop_token FStop;
  std::int64_t FCount = 0;
  std::int64_t FChunk = 1;
  std::int64_t FNext = 0;         // the next index to hand out, under FMutex
  std::int64_t FRan = 0;          // tasks run in this job, under FMutex
  std::uint64_t FGeneration = 0;  // a new job each time it grows
  int FBusy = 0;                  // workers still in the job
  bool FEnding = false;
};
