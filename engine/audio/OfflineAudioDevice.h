// An audio device with no sound card, for headless runs and tests: it renders on the caller's
// (main) thread in whole buffers, in step with the engine clock, and can keep everything it
// rendered for writing to a WAV file. It holds a reference to the engine, which must outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEngine.h"

namespace engine {

enum class OfflineRecording { Off, Keep };
enum class WavSampleFormat { Float32, Pcm16 };

class OfflineAudioDevice : public AudioDevice {
 public:
  explicit OfflineAudioDevice(AudioEngine& engine, int bufferFrames = 256,
                              OfflineRecording recording = OfflineRecording::Off);

  void Start() override { running_ = true; }
  void Stop() override { running_ = false; }
  bool running() const { return running_; }
  int sampleRate() const override { return engine_.sampleRate(); }
  int bufferFrames() const override { return bufferFrames_; }

  // While started: renders whole buffers as long as
  // (engine.framesRendered() + bufferFrames) <= seconds * sampleRate, so it never renders ahead
  // of the clock. A sound started after AdvanceTo(t) therefore begins at the next unrendered
  // buffer boundary, engine.framesRendered(). Does nothing while stopped.
  void AdvanceTo(double seconds);

  // Everything rendered while recording, interleaved stereo.
  const std::vector<float>& recorded() const { return recorded_; }
  // Writes the recording as a stereo WAV at the engine's rate. Throws AudioDeviceError naming
  // `path` if the file cannot be written or recording is off.
  void WriteWav(const std::string& path, WavSampleFormat format = WavSampleFormat::Float32) const;

 private:
  AudioEngine& engine_;
  int bufferFrames_;
  OfflineRecording recording_;
  bool running_ = false;
  std::vector<float> buffer_;
  std::vector<float> recorded_;
};

}  // namespace engine
