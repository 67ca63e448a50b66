// Worker threads that decode opened clips (AudioClip::Open) in the order they were handed in, so
// that loading a board never waits for its sounds: the clip's length is known at once and its
// samples follow. Submit and the destructor belong to the owner's thread; the workers touch only
// the clips. Clips still queued when the decoder goes are abandoned (they fail, naming why).
#pragma once

#include <condition_variable>
#include <deque>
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

  void Submit(std::shared_ptr<AudioClip> clip);
  // Half the machine's cores, between one and four: decoding shares the machine with the app.
  static int DefaultThreads();

 private:
  void Work();

  const int threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<AudioClip>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace engine
