/*
 * Checks that ForEach runs each index of a job exactly once, returns how many tasks ran and starts
 * none after a stop. The tests read their counters right after the call, so ForEach must not
 * return before its tasks have ended. The counters are atomic because several threads may raise
 * them at once.
 */
#include "common/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <vector>

namespace {

TEST(ThreadPool, RunsEveryTaskOnceWhateverTheThreadsAndChunks) {
  // The edge cases are an empty job, more threads than tasks (8 for 3), a chunk larger than the
  // job (100 for 5) and a chunk of 0, which must still run all 999 tasks.
  struct Case {
    int threads;
    std::int64_t count;
    std::int64_t chunk;
  } const cases[] = {{1, 0, 1},    {1, 1, 1},   {1, 100, 1}, {3, 1, 1},  {3, 1000, 1},
                     {3, 1000, 7}, {4, 5, 100}, {8, 3, 1},   {2, 999, 0}};
  for (const Case& c : cases) {
    TThreadPool pool(c.threads);
    EXPECT_EQ(pool.Threads(), c.threads);
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.count));
    const std::int64_t ran = pool.ForEach(
        c.count, [&](std::int64_t i) { ++runs[static_cast<std::size_t>(i)]; }, {}, c.chunk);
    EXPECT_EQ(ran, c.count);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].load(), 1) << c.threads << " threads, task " << i;
    }
  }
}

TEST(ThreadPool, OnePoolRunsJobAfterJob) {
  TThreadPool pool(3);
  for (int job = 1; job <= 50; ++job) {
    std::atomic<std::int64_t> sum = 0;
    // Adding i + 1 makes task 0 count too: job 3 sums 1 + 2 + 3 = 6, so a skipped or repeated task
    // shows in the total.
    pool.ForEach(job, [&](std::int64_t i) { sum += i + 1; });
    EXPECT_EQ(sum.load(), std::int64_t{job} * (job + 1) / 2) << job;
  }
}

TEST(ThreadPool, NoTaskStartsAfterAStop) {
  TThreadPool pool(2);
  std::stop_source before;
  before.request_stop();
  EXPECT_EQ(pool.ForEach(
                100, [](std::int64_t) { FAIL() << "ran after a stop"; }, before.get_token()),
            0);
  std::stop_source during;
  std::atomic<int> ran = 0;
  const std::int64_t counted = pool.ForEach(
      1000,
      [&](std::int64_t) {
        if (++ran == 10) during.request_stop();
      },
      during.get_token());
  EXPECT_EQ(counted, ran.load());
  // Only the tasks already begun when the stop came may end after it.
  EXPECT_LE(ran.load(), 10 + pool.Threads());
}

TEST(ThreadPool, DefaultIsOneThreadACore) {
  TThreadPool pool;
  EXPECT_EQ(pool.Threads(), TThreadPool::Cores());
  EXPECT_GE(TThreadPool::Cores(), 1);
}

}  // namespace
