// The assembled engine: the frame loop with input, UI, audio, the preference store, resources,
// the screen profile and the URL opener, in one of two modes. Headless runs mix on an offline
// device in step with the game clock (optionally recording it); window runs play through SDL2.
// Tests build one Runtime per test. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/OfflineAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiSystem.h"

namespace engine {

enum class AudioOutput { Offline, Recording, Device };

struct RuntimeOptions {
  DeviceProfile profile = DeviceProfile::Phone();
  // Folder of the preference file; empty keeps preferences in memory.
  std::string dataDir;
  AudioOutput audio = AudioOutput::Offline;
  int audioBufferFrames = 256;
  // Searched in order; empty means the built-in resources (source tree, then generated files).
  std::vector<std::string> resourceRoots;
  std::optional<std::uint32_t> seed;
  std::string mixer = "mixers/Main";
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Registers every component type of the engine (audio, UI); idempotent.
  static void RegisterEngineTypes();
  // The resource folders compiled in: the source tree's resources/ and the build's generated/.
  static std::vector<std::string> BuiltInResourceRoots();

  // "soundboard" (a scene in resources/scenes/) or a path to a scene file.
  void LoadScene(const std::string& sceneOrFile);

  void RunFrame(float dt = 1.0f / 60.0f) { engine_.RunFrame(dt); }
  void RunFor(double seconds, float dt = 1.0f / 60.0f) { engine_.RunFor(seconds, dt); }
  // Final commit and module shutdown; the destructor calls it too.
  void Shutdown();

  Engine& engine() { return engine_; }
  InputModule& input() { return input_; }
  UiSystem& ui() { return ui_; }
  AudioEngine& audio() { return audio_; }
  OfflineAudioDevice* offlineAudio() { return offline_.get(); }
  AudioDevice* audioDevice() { return device_; }
  PreferenceStore& store() { return *store_; }
  Resources& resources() { return resources_; }
  RecordingUrlOpener& urls() { return urls_; }
  const RuntimeOptions& options() const { return options_; }

 private:
  class FrameHooks;

  RuntimeOptions options_;
  Resources resources_;
  AudioEngine audio_;
  std::unique_ptr<OfflineAudioDevice> offline_;
  std::unique_ptr<AudioDevice> realDevice_;
  AudioDevice* device_ = nullptr;
  std::unique_ptr<PreferenceStore> store_;
  RecordingUrlOpener urls_;
  Engine engine_;
  InputModule input_;
  UiSystem ui_;
  std::unique_ptr<FrameHooks> hooks_;
  bool shutDown_ = false;
};

}  // namespace engine
