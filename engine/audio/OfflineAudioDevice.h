// An audio device with no sound card, for headless runs and tests: it renders on the caller's
// (main) thread in whole buffers, in step with the engine clock. While the engine is silent it
// calls no Render (as the sound card device sleeps) and plays its buffers as silence, so that its
// place in time and the recording go on and the next sound starts where it would have. What it
// renders can be streamed to a WAV file as it is mixed (headless runs: memory does not grow with
// the run), or kept in memory and written at the end (tests). It holds a reference to the engine,
// which must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEngine.h"

namespace engine {

enum class OfflineRecording { Off, Keep };
enum class WavSampleFormat { Float32, Pcm16 };

// The most sample data a WAV file can describe: its sizes are 32-bit, and its header chunks need
// room beside the data. A streamed recording ends there.
inline constexpr std::uint64_t kWavDataLimit = 0xFFFFFFFFull - 64 * 1024;

class OfflineAudioDevice : public AudioDevice {
 public:
  explicit OfflineAudioDevice(AudioEngine& engine, int bufferFrames = 256,
                              OfflineRecording recording = OfflineRecording::Off);
  // Closes a stream that was not finished, completing its header.
  ~OfflineAudioDevice() override;

  void Start() override { running_ = true; }
  void Stop() override { running_ = false; }
  bool running() const { return running_; }
  int sampleRate() const override { return engine_.sampleRate(); }
  int bufferFrames() const override { return bufferFrames_; }

  // While started: plays whole buffers as long as (framesPlayed() + bufferFrames) <= seconds *
  // sampleRate, so it never renders ahead of the clock. A sound started after AdvanceTo(t)
  // therefore begins at the next buffer boundary, framesPlayed(). Does nothing while stopped.
  void AdvanceTo(double seconds);
  // The device's place in time: frames played since construction, the silent ones included.
  std::int64_t framesPlayed() const { return framesPlayed_; }

  // Everything rendered while recording (OfflineRecording::Keep), interleaved stereo.
  const std::vector<float>& recorded() const { return recorded_; }
  // Writes the recording kept in memory as a stereo WAV at the engine's rate. Throws
  // AudioDeviceError naming `path` if the file cannot be written or recording is off.
  void WriteWav(const std::string& path, WavSampleFormat format = WavSampleFormat::Float32) const;

  // Streams everything rendered from now on to a stereo WAV at the engine's rate, each buffer
  // written as it is mixed; the file is the same as WriteWav would give for the same audio. After
  // `maxDataBytes` of sample data the recording ends, with a message in the log naming the file,
  // and the run goes on unrecorded. Throws AudioDeviceError naming `path` when the file cannot be
  // created or a stream is already open.
  void StreamWav(const std::string& path, WavSampleFormat format, std::uint64_t maxDataBytes = kWavDataLimit);
  // Completes the streamed file's header and closes it; answers the frames it holds (0 without a
  // stream). Throws AudioDeviceError naming the file when a write or the close failed.
  std::int64_t FinishWav();
  // Bytes of audio the device holds in memory: its render buffer, plus the recording kept with
  // OfflineRecording::Keep. A streamed recording adds nothing, however long the run.
  std::size_t bytesHeld() const;

 private:
  class WavStream;

  AudioEngine& engine_;
  int bufferFrames_;
  OfflineRecording recording_;
  bool running_ = false;
  std::int64_t framesPlayed_ = 0;
  bool bufferSilent_ = false;  // buffer_ holds zeros from the last silent buffer
  std::vector<float> buffer_;
  std::vector<float> recorded_;
  std::unique_ptr<WavStream> stream_;
};

}  // namespace engine
