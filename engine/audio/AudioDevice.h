// The interface of an audio output that drives AudioEngine::Render: a real sound card or an
// offline renderer. While the engine is silent (AudioEngine::Silent) a device calls no Render and
// keeps its place in time, so that silence costs no wake-ups and the next sound starts within one
// buffer of its Play. A device holds a reference to its engine, which must outlive it; all
// methods belong to the main thread.
#pragma once

#include <stdexcept>

namespace engine {

// A device that cannot be opened or written; the message says which and why.
class AudioDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Begins (or resumes) calling the engine's Render.
  virtual void Start() = 0;
  // Stops calling Render; once it returns, Render is not running.
  virtual void Stop() = 0;
  virtual int sampleRate() const = 0;
  // Frames per Render call.
  virtual int bufferFrames() const = 0;
  // False once the output can no longer play what Render makes (a sound card that went away).
  virtual bool CanPlay() const { return true; }
};

}  // namespace engine
