// A small pool of worker threads for blocking jobs (a fetch, a folder listing): at most `threads`
// workers, named for our tools and benchmarks, started as jobs come and then kept, each asleep on
// the queue until a job or Stop comes (an idle pool wakes nobody). A job is handed the pool's stop
// flag to give up early, and hands its result to the main thread itself (Engine::Post), so that
// nothing looks for it. Submit and Stop belong to the owner's thread; Stop (and the destructor) asks
// the running jobs to stop, drops the queued ones and joins the workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
 public:
  using Job = std::function<void(const std::atomic<bool>& stop)>;

  // `threadName`: at most 15 characters are kept; `threads`: at least one.
  WorkerPool(std::string threadName, int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job` for the first free worker, starting one when none is free and the pool is not
  // full. Dropped once the pool has stopped.
  void Submit(Job job);
  void Stop();
  bool stopped() const { return stop_.load(); }
  // Workers started so far (never more than the bound).
  std::size_t threads() const;

 private:
  void Work();

  const std::string name_;
  const std::size_t maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::size_t idle_ = 0;  // workers waiting for a job
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

}  // namespace engine
