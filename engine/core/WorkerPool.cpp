// The pool's queue and its workers.
#include "engine/core/WorkerPool.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/ThreadName.h"

namespace engine {

// Jobs go from Submit through one queue to threads looping in Work, which run them outside the
// lock. The mutex guards the queue, idle count and thread list together. Stop sets the flag that
// ends waiting workers and is handed to jobs, then joins.
WorkerPool::WorkerPool(std::string threadName, int threads)
    : name_(std::move(threadName)), maxThreads_(static_cast<std::size_t>(std::max(1, threads))) {}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stop_.load()) return;
    queue_.push_back(std::move(job));
    // A notified worker counts as idle until it runs again, so one idle worker and two queued jobs
    // still start a second thread.
    if (idle_ < queue_.size() && workers_.size() < maxThreads_) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error& e) {
        // No thread to be had: the workers there are take the job in turn (none: it waits).
        Log::Error("worker pool " + name_ + ": no new thread: " + e.what());
      }
    }
  }
  wake_.notify_one();
}

void WorkerPool::Stop() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
    queue_.clear();
    // Joined after unlocking: a waiting worker needs the mutex to wake and see the flag.
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& worker : workers) worker.join();
}

std::size_t WorkerPool::threads() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

void WorkerPool::Work() {
  NameThisThread(name_.c_str());
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stop_.load() || !queue_.empty(); });
      --idle_;
      if (stop_.load()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job(stop_);
  }
}

}  // namespace engine
