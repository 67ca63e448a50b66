// Sound card output through SDL2: stereo float at the engine's rate, whose callback (on SDL's
// audio thread) calls AudioEngine::Render. While the engine is silent the callback waits inside
// for the next Play, so SDL's thread sleeps (no wake-ups) with the device open; the Play's sound
// then goes into the buffer SDL is waiting for, with no buffer of silence ahead of it. The device
// is opened, paused, in the constructor and closed in the destructor; Start/Stop belong to the
// main thread. The engine must outlive it. The device tells its owner (SetOnChange) when it is lost
// (removed, or failing) and when an output is added, so that the owner can move the sound.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEngine.h"

namespace engine {

class SdlAudioDevice : public AudioDevice {
 public:
  // Initialises SDL's audio subsystem and opens the output named `deviceName` (one of
  // OutputNames(); empty: the default output). Throws AudioDeviceError with SDL's message if that
  // fails (the caller may fall back to an OfflineAudioDevice).
  // With `channels` 4 the device plays AudioEngine::RenderSplit (the board, then the call's mix).
  explicit SdlAudioDevice(AudioEngine& engine, int bufferFrames = 256, const std::string& deviceName = "",
                          int channels = 2);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // The outputs SDL can open by name, in its order (on a sound server, its sinks' descriptions).
  // Throws AudioDeviceError when SDL's audio cannot start.
  static std::vector<std::string> OutputNames();
  // Whether SDL lists an output named `name` now (its list follows outputs that come and go while
  // a device is open).
  static bool HasOutput(const std::string& name);

  // Called on one of SDL's threads when this device is lost or an output is added; it must return
  // at once and take no lock that a thread posting SDL events could hold (arming an I/O loop
  // timer does). Null: none.
  void SetOnChange(std::function<void()> changed);
  // The output opened: OutputNames' name, or empty for the default output.
  const std::string& name() const { return name_; }
  // False once SDL has found the device gone or failing (it then plays nowhere).
  bool CanPlay() const override;
  // SDL's event watch for the device `self` (`event` is an SDL_Event); only SDL calls it.
  static int Watch(void* self, void* event);

  void Start() override;
  void Stop() override;
  int sampleRate() const override { return sampleRate_; }
  // The buffer size SDL granted (normally the one asked for).
  int bufferFrames() const override { return bufferFrames_; }

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  // Lets a callback waiting for sound return, so that SDL can pause or close the device (both
  // wait for the callback).
  void EndWait();

  AudioEngine& engine_;
  std::uint32_t device_ = 0;
  std::string name_;
  std::function<void()> changed_;
  int sampleRate_ = 0;
  int bufferFrames_ = 0;
  int channels_ = 2;
  // While set, the callback waits for sound when the engine is silent.
  std::atomic<bool> waitForSound_{false};
};

}  // namespace engine
