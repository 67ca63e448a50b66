// The worker pool: never more workers than its bound however many jobs wait, every queued job runs,
// the workers carry their name, and Stop asks a running job to stop, drops the queued ones and
// joins. Jobs are held with latches and flags, never with sleeps.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <string>
#include <thread>

#include "engine/core/WorkerPool.h"

namespace {

TEST(WorkerPoolTest, AtMostItsBoundOfWorkersRunsEveryQueuedJobUnderItsName) {
  constexpr int kBound = 2, kJobs = 7;
  engine::WorkerPool pool("sb-test", kBound);
  std::atomic<int> running{0}, most{0};
  std::latch gate(1), done(kJobs);
  std::atomic<bool> named{true};
  for (int i = 0; i < kJobs; ++i)
    pool.Submit([&](const std::atomic<bool>&) {
      const int now = ++running;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      if (std::string(name) != "sb-test") named = false;
      gate.wait();
      --running;
      done.count_down();
    });
  EXPECT_LE(pool.threads(), static_cast<std::size_t>(kBound));
  gate.count_down();
  done.wait();
  EXPECT_LE(most.load(), kBound);
  EXPECT_GE(most.load(), 1);
  EXPECT_EQ(pool.threads(), static_cast<std::size_t>(kBound)) << "jobs waited while the pool had room for a worker";
  EXPECT_TRUE(named) << "a worker did not carry the pool's name";
}

TEST(WorkerPoolTest, StopAsksTheRunningJobToStopDropsTheQueuedAndJoins) {
  engine::WorkerPool pool("sb-test", 1);
  std::latch started(1);
  std::atomic<bool> sawStop{false}, queuedRan{false}, lateRan{false};
  pool.Submit([&](const std::atomic<bool>& stop) {
    started.count_down();
    while (!stop.load()) std::this_thread::yield();
    sawStop = true;
  });
  pool.Submit([&](const std::atomic<bool>&) { queuedRan = true; });
  started.wait();
  pool.Stop();  // returns once the running job has ended
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(queuedRan) << "a queued job ran after Stop";
  EXPECT_TRUE(pool.stopped());
  pool.Submit([&](const std::atomic<bool>&) { lateRan = true; });
  EXPECT_FALSE(lateRan);
  EXPECT_EQ(pool.threads(), 0u);
}

}  // namespace
