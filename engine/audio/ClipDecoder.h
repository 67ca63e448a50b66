// Worker threads that decode opened clips (AudioClip::Open) in the order they were handed in, so
// that loading a board never waits for its sounds: the clip's length is known at once and its
// samples follow. Submit and the destructor belong to the owner's thread; the workers ("sb-decode")
// touch only the clips, and tell the owner each time one is done (SetOnDecoded), so that nothing
// has to look for it. Idle workers wait without waking. Clips still queued when the decoder goes are
// abandoned (they fail, naming why).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Routine.h"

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
  // Runs on the worker each time a clip it decoded has become ready or failed (abandoned ones do not
  // count), under the decoder's lock: it must be quick and thread-safe (a post to the engine, say).
  // Empty, the default, tells nobody; once it returns the old one is never called again. Any thread.
  void SetOnDecoded(std::function<void()> onDecoded);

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
  std::function<void()> onDecoded_;
  std::vector<std::thread> workers_;
};

// A routine's wait until `clip` is decoded (ready or failed); it goes straight on for a clip that
// is. A run's decoder posts each clip it finishes (SetOnDecoded), and the frame of that post resumes
// the routine: nothing looks for the clip frame by frame, and an idle loop stays asleep meanwhile.
inline WaitUntil UntilDecoded(std::shared_ptr<const AudioClip> clip) {
  return {[clip = std::move(clip)] { return !clip || clip->ready() || clip->failed(); }};
}

}  // namespace engine
