// The decode queue and its workers.
#include "engine/audio/ClipDecoder.h"

#include <algorithm>

#include "engine/core/ThreadName.h"

namespace engine {

ClipDecoder::ClipDecoder(int threads) : threads_(std::max(1, threads)) {}

ClipDecoder::~ClipDecoder() {
  std::deque<Job> left;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taken out under the lock, so that the jobs no worker has started are abandoned below, after
    // the join and outside the lock.
    left.swap(queue_);
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
  for (auto& job : left) job.clip->Abandon("the app stopped before it was decoded");
}

int ClipDecoder::DefaultThreads() {
  // hardware_concurrency may answer 0, which still gives one worker; 6 gives 3, and 16 is cut from
  // 8 to 4.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4);
}

void ClipDecoder::Submit(std::shared_ptr<AudioClip> clip, std::function<void(AudioClip&)> beforeReady) {
  if (!clip || clip->ready() || clip->failed()) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(clip), std::move(beforeReady)});
    if (workers_.empty())
      for (int i = 0; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
  }
  wake_.notify_one();
}

void ClipDecoder::SetOnDecoded(std::function<void()> onDecoded) {
  std::lock_guard lock(mutex_);
  onDecoded_ = std::move(onDecoded);
}

void ClipDecoder::Hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void ClipDecoder::Resume() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  wake_.notify_all();
}

void ClipDecoder::Work() {
  NameThisThread("sb-decode");
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // Stopping is checked apart from the hold, so that a held decoder can still be destroyed.
      wake_.wait(lock, [this] { return stopping_ || (!held_ && !queue_.empty()); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Decoded without the lock, so that Submit and the other workers go on meanwhile.
    job.clip->Decode(job.beforeReady);
    // Held through the call, so that SetOnDecoded cannot return while the old function still runs;
    // a function that called back into the decoder would deadlock.
    std::lock_guard lock(mutex_);
    if (onDecoded_) onDecoded_();
  }
}

}  // namespace engine
