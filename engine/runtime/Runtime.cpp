// Assembly of the engine's modules and the per-frame hooks that tie audio and the store to the
// frame: the offline device renders up to the frame's time before its input is handled, the store
// commits at the end of the frame, finished voices are collected, a finished decode posts the frame
// that starts its waiting plays. A window run makes its own window loop, which hands the window's
// events to the input module before each frame.
#include "engine/runtime/Runtime.h"

#include <filesystem>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "engine/resources/ResourceFolders.h"
#include "engine/runtime/WindowLoop.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UiTypes.h"
#include "engine/video/HeadlessVideo.h"
#include "engine/video/SdlVideo.h"

#ifndef SOUNDBOARD_RESOURCE_DIR
#define SOUNDBOARD_RESOURCE_DIR "resources"
#endif
#ifndef SOUNDBOARD_GENERATED_DIR
#define SOUNDBOARD_GENERATED_DIR "generated"
#endif
#ifndef SOUNDBOARD_INSTALLED_RESOURCES
#define SOUNDBOARD_INSTALLED_RESOURCES "../share/soundboard"
#endif

namespace engine {

class Runtime::FrameHooks : public EngineModule {
 public:
  explicit FrameHooks(Runtime& rt) : rt_(rt) {}
  void ReadPlatformEvents() override {
    if (rt_.offline_) rt_.offline_->AdvanceTo(Time::time());
  }
  void Commit() override {
    rt_.audio_.ReleaseFinishedVoices();
    rt_.store_->CommitPending();
  }
  void Shutdown() override { rt_.store_->Close(); }

 private:
  Runtime& rt_;
};

void Runtime::RegisterEngineTypes() {
  TypeRegistry::Global().Register<AudioSource>("AudioSource");
  RegisterUiTypes();
}

std::vector<std::string> Runtime::BuiltInResourceRoots() {
  return LocateResourceRoots(SOUNDBOARD_INSTALLED_RESOURCES, {SOUNDBOARD_RESOURCE_DIR, SOUNDBOARD_GENERATED_DIR});
}

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)), io_(std::make_unique<IoLoop>()), audio_(48000, 64) {
  RegisterEngineTypes();
  context_.Provide(this);
  context_.Provide(io_.get());
  if (options_.video == VideoOutput::Window && options_.desktopBus) {
    bus_ = DesktopBus::ConnectSession(*io_);
    if (bus_) context_.Provide(bus_.get());
  }
  Screen::SetProfile(options_.profile);
  if (options_.video == VideoOutput::Window) {
    video_ = std::make_unique<SdlVideo>(options_.profile.width, options_.profile.height, options_.windowTitle,
                                        options_.windowPlace);
    // A callback posted from another thread (a fetch, a folder change, a command) ends the window
    // loop's sleep at once instead of waiting for its next look.
    engine_.SetWakeUp([video = video_.get()] { video->Wake(); });
  }
  if (options_.seed) Random::Seed(*options_.seed);
  for (const auto& root : options_.resourceRoots.empty() ? BuiltInResourceRoots() : options_.resourceRoots)
    resources_.AddRoot(root);
  resources_.SetSampleRate(audio_.sampleRate());
  // A finished decode wakes the loop like any post; the waiting plays of that clip start in the
  // frame it brings.
  resources_.decoder().SetOnDecoded([this] { engine_.Post([this] { audio_.ReleaseFinishedVoices(); }); });
  if (auto* window = dynamic_cast<SdlVideo*>(video_.get()); window && !options_.windowIcon.empty()) {
    if (const auto icon = resources_.Locate(options_.windowIcon, {""})) window->SetIcon(*icon);
    else Log::Error("window icon " + options_.windowIcon + " not found in the resources");
  }
  try {
    audio_.SetMixer(resources_.LoadMixer(options_.mixer));
  } catch (const std::exception& e) {
    Log::Error(std::string("No mixer: ") + e.what());
  }
  if (options_.audio == AudioOutput::Device) {
    followTimer_ = io_->AddTimer([this] { engine_.Post([this] { FollowOutputs(); }); });
    if (!OpenDevice(options_.audioDeviceName))
      Log::Error("Audio output unavailable, mixing offline: " + outputProblem_);
  }
  if (!device_) {
    offline_ = std::make_unique<OfflineAudioDevice>(
        audio_, options_.audioBufferFrames,
        options_.audio == AudioOutput::Recording ? OfflineRecording::Keep : OfflineRecording::Off);
    offline_->Start();
    device_ = offline_.get();
    // Offline mixing follows game time, which must not run ahead of a clip still decoding.
    audio_.SetUndecodedClips(UndecodedClips::Wait);
  }
  if (options_.undecodedClips) audio_.SetUndecodedClips(*options_.undecodedClips);
  if (options_.clipCacheBytes) audio_.SetClipCacheBytes(*options_.clipCacheBytes);
  context_.Provide(&audio_);
  if (options_.dataDir.empty()) {
    store_ = PreferenceStore::InMemory();
  } else {
    store_ = PreferenceStore::OpenFile((std::filesystem::path(options_.dataDir) / "preferences.db").string());
  }
  context_.Provide(store_.get());
  // A window run opens addresses in the desktop's browser; headless runs only record them.
  if (options_.video == VideoOutput::Window) context_.Provide<UrlOpener>(&desktopUrls_);
  else context_.Provide<UrlOpener>(&urls_);
  hooks_ = std::make_unique<FrameHooks>(*this);
  engine_.AddModule(&input_);
  engine_.AddModule(hooks_.get());
  engine_.AddModule(&ui_);
  if (options_.video == VideoOutput::Window) {
    ui_.SetRenderer(video_.get());
    windowLoop_ = std::make_unique<WindowLoop>(*this);
  }
}

Runtime::~Runtime() {
  // Nothing of a device change reaches the engine once it starts to go.
  if (followTimer_) io_->Remove(followTimer_);
  if (realDevice_) realDevice_->SetOnChange({});
  resources_.decoder().SetOnDecoded({});  // the decoder outlives the engine
  engine_.SetWakeUp({});
  windowLoop_.reset();
  Shutdown();
  engine_.RemoveModule(&ui_);
  engine_.RemoveModule(hooks_.get());
  engine_.RemoveModule(&input_);
  ui_.SetRenderer(nullptr);
  engine_.UnloadScene();
  // Objects kept across loads go with the engine; its destructor runs their hooks while the
  // audio engine, the store and the resources still exist. The context goes last.
}

bool Runtime::OpenDevice(const std::string& name) {
  if (realDevice_) {
    realDevice_->SetOnChange({});
    realDevice_->Stop();
    realDevice_.reset();
  }
  if (device_ != offline_.get()) device_ = nullptr;
  try {
    realDevice_ = std::make_unique<SdlAudioDevice>(audio_, options_.audioBufferFrames, name, options_.audioChannels);
  } catch (const std::exception& e) {
    outputProblem_ = e.what();
    return false;
  }
  // A device opened after the offline fallback takes over from it.
  if (offline_) {
    offline_->Stop();
    offline_.reset();
    if (!options_.undecodedClips) audio_.SetUndecodedClips(UndecodedClips::StartWhenReady);
  }
  realDevice_->Start();
  realDevice_->SetOnChange([this] { io_->ArmTimer(followTimer_, 0); });
  device_ = realDevice_.get();
  outputProblem_.clear();
  return true;
}

bool Runtime::SwitchAudioOutput(const std::string& name) {
  // A run whose sound card has gone (none to move to) may still be sent to another output.
  if (options_.audio != AudioOutput::Device || (!realDevice_ && offline_)) {
    Log::Error("Audio output: this run plays to no sound card");
    return false;
  }
  bool switched = true;
  for (const auto& attempt : {name, options_.audioDeviceName}) {
    if (OpenDevice(attempt)) {
      options_.audioDeviceName = attempt;
      return switched;
    }
    Log::Error("Audio output \"" + attempt + "\" unavailable: " + outputProblem_);
    switched = false;
  }
  // Neither opens (the sound server has gone, say): the run goes on silent, and looks again later.
  Log::Error("No audio output: the run goes on without sound");
  io_->ArmTimer(followTimer_, 0.5);
  return false;
}

bool Runtime::OutputCanPlay() const {
  return options_.audio != AudioOutput::Device || (realDevice_ && realDevice_->CanPlay());
}

std::string Runtime::OutputProblem() const {
  if (OutputCanPlay()) return "";
  if (!outputProblem_.empty()) return outputProblem_;
  return "the output \"" + (realDevice_ && !realDevice_->name().empty() ? realDevice_->name() : "default") +
         "\" has gone";
}

void Runtime::Notice(const std::string& message) {
  Log::Info("Audio output: " + message);
  if (outputNotice_) outputNotice_(message);
}

void Runtime::FollowOutputs() {
  if (options_.audio != AudioOutput::Device) return;
  const std::string& chosen = options_.audioDeviceName;
  const bool playing = realDevice_ && realDevice_->CanPlay();
  const bool onChosen = playing && realDevice_->name() == chosen;
  if (onChosen) {
    retrySeconds_ = 0;
    return;
  }
  // On the default while the chosen output is away: stay until SDL lists it again.
  if (playing && !SdlAudioDevice::HasOutput(chosen)) return;
  const bool wasPlaying = realDevice_ != nullptr && outputProblem_.empty();
  const std::string lost =
      realDevice_ && !realDevice_->name().empty() ? "\"" + realDevice_->name() + "\"" : "the default output";
  if (!chosen.empty() && OpenDevice(chosen)) {
    retrySeconds_ = 0;
    Notice("playing on \"" + chosen + "\" again");
    return;
  }
  if (OpenDevice("")) {
    retrySeconds_ = 0;
    Notice(chosen.empty() ? "the default output went away; playing on the default output now"
                          : "\"" + chosen + "\" has gone; playing on the default output");
    return;
  }
  if (wasPlaying) Notice(lost + " has gone and no other output plays: " + outputProblem_);
  retrySeconds_ = std::min(5.0, retrySeconds_ == 0 ? 0.5 : retrySeconds_ * 2);
  io_->ArmTimer(followTimer_, retrySeconds_);
}

void Runtime::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  engine_.Shutdown();
}

void Runtime::Screenshot(const std::string& file) {
  // A headless screen follows the screen profile, which a test may have changed since.
  const auto* headless = dynamic_cast<const HeadlessVideo*>(video_.get());
  if (!video_ || (headless && (headless->width() != Screen::width() || headless->height() != Screen::height())))
    video_ = std::make_unique<HeadlessVideo>(Screen::width(), Screen::height());
  ui_.Layout();
  video_->Screenshot(file, ui_.BuildDrawList());
}

void Runtime::LoadScene(const std::string& sceneOrFile) {
  std::string file = sceneOrFile;
  if (!std::filesystem::exists(file) || std::filesystem::is_directory(file)) {
    auto located = resources_.Locate("scenes/" + sceneOrFile, {".json", ""});
    if (!located && std::filesystem::is_directory(file))
      throw SceneFileError("scene " + file + " is a folder, not a scene file");
    if (!located) throw SceneFileError("scene \"" + sceneOrFile + "\" not found (neither a file nor a built-in scene)");
    file = *located;
  }
  engine_.UnloadScene();
  LoadSceneFile(file);
}

}  // namespace engine
