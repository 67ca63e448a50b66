// Worker threads that decode opened clips (AudioClip::Open) in the order they were handed in, so
// that loading a board never waits for its sounds: the clip's length is known at once and its
// samples follow. Submit and the destructor belong to the owner's thread; the workers touch only
// the clips. Clips still queued when the decoder goes are abandoned (they fail, naming why).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class ClipDecoder {
 public:
  // `threads` workers (at least one), started on the first Submit.
  explicit ClipDecoder(int threads = DefaultThreads());
  ~ClipDecoder();
  ClipDecoder(const ClipDecoder&) = delete;
  ClipDecoder& operator=(const ClipDecoder&) = delete;

  // `beforeReady` runs on the worker once the samples are decoded, before the clip is ready (see
  // AudioClip::Decode).
  void Submit(std::shared_ptr<AudioClip> clip, std::function<void(AudioClip&)> beforeReady = {});

  // A test hook: while held, no worker starts on another clip (one already being decoded
  // finishes), so that a test can run frames while clips are still decoding. Any thread.
  void Hold();
  void Resume();
  // Half the machine's cores, between one and four: decoding shares the machine with the app.
  static int DefaultThreads();

 private:
  void Work();

  const int threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  struct Job {
    std::shared_ptr<AudioClip> clip;
    std::function<void(AudioClip&)> beforeReady;
  };
  std::deque<Job> queue_;
  bool stopping_ = false;
  bool held_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace engine
