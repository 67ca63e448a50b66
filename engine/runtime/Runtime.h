// The assembled engine: the frame loop with input, UI, audio, the preference store, resources,
// the screen profile, the URL opener and the video backend, in one of two modes. Headless runs mix
// on an offline device in step with the game clock (optionally recording it) and draw only for
// screenshots; window runs draw each frame that runs into a window and play through SDL2, their
// frames driven by a window loop (their own, or one set as the frame driver), which also hands the
// window's input to the input module. The Runtime owns the engine context that every service is
// reached through; it is current from construction to destruction, so a second Runtime made after
// the first has gone sees none of its objects, managers or values. It also owns the run's one I/O
// loop (engine/platform/IoLoop.h), on the context from construction to destruction, which every
// outside source (a socket, a watched folder, a signal, a child process) is a source of. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/OfflineAudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/platform/Application.h"
#include "engine/platform/DesktopBus.h"
#include "engine/platform/IoLoop.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/VideoBackend.h"
#include "engine/video/WindowPlace.h"

namespace engine {

enum class AudioOutput { Offline, Recording, Device };
// None: no window; a headless screen is made when a screenshot is asked for. Window: a window
// that shows every frame drawn (it opens with the Runtime); its input comes in through the loop.
enum class VideoOutput { None, Window };

// Advances a run's frames in place of the plain fixed-step loop: the window loop, which follows
// real time and runs frames only on demand. One set with SetFrameDriver is not owned by the Runtime.
class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  // One frame of `dt` seconds now.
  virtual void RunFrame(float dt) = 0;
  // Frames until `seconds` of game time have passed (or the app has quit); `dt` is a hint.
  virtual void RunFor(double seconds, float dt) = 0;
};

struct RuntimeOptions {
  DeviceProfile profile = DeviceProfile::Phone();
  // Folder of the preference file; empty keeps preferences in memory.
  std::string dataDir;
  AudioOutput audio = AudioOutput::Offline;
  int audioBufferFrames = 256;
  // AudioOutput::Device: the output's name as SdlAudioDevice::OutputNames gives it; empty: the
  // default output. SwitchAudioOutput changes it.
  std::string audioDeviceName;
  // AudioOutput::Device: 4 plays the engine's split output (AudioEngine::RenderSplit), 2 its mix.
  int audioChannels = 2;
  // Searched in order; empty means the built-in resources (installed, else source tree, then
  // generated files).
  std::vector<std::string> resourceRoots;
  std::optional<std::uint32_t> seed;
  std::string mixer = "mixers/Main";
  VideoOutput video = VideoOutput::None;
  std::string windowTitle = "Soundboard";
  // Where the window opens (put on the displays there are now); none: centred, sized to fit.
  std::optional<WindowPlace> windowPlace;
  // The window's icon: an SVG by resource path; empty leaves the desktop's default.
  std::string windowIcon = "icons/soundboard.svg";
  // What a play of a clip still decoding does; none: it waits when mixing offline (game time must
  // not run ahead of it) and starts once decoded on a real device.
  std::optional<UndecodedClips> undecodedClips;
  // The cap of the audio engine's clip cache in bytes; none: ClipCache::kDefaultBytes.
  std::optional<std::size_t> clipCacheBytes;
  // VideoOutput::Window: connect to the desktop's session bus (desktopBus()).
  bool desktopBus = true;
};

class Runtime {
 public:
  // Throws WindowUnavailable (before anything global is set up) when a window was asked for and
  // cannot be opened.
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Registers every component type of the engine (audio, UI); idempotent.
  static void RegisterEngineTypes();
  // The installed resource folder beside the executable (bin/../share/soundboard), else the folders
  // compiled in: the source tree's resources/ and the build's generated/.
  static std::vector<std::string> BuiltInResourceRoots();

  // "soundboard" (a scene in resources/scenes/) or a path to a scene file.
  void LoadScene(const std::string& sceneOrFile);

  // Through the frame driver when one is set, else through a window run's own window loop (frames
  // on demand, in real time), else straight on the engine.
  void RunFrame(float dt = 1.0f / 60.0f) {
    if (auto* driver = activeDriver()) driver->RunFrame(dt);
    else engine_.RunFrame(dt);
  }
  void RunFor(double seconds, float dt = 1.0f / 60.0f) {
    if (auto* driver = activeDriver()) driver->RunFor(seconds, dt);
    else engine_.RunFor(seconds, dt);
  }
  // Null puts the default back (the window run's own loop, or the plain loop). The driver runs its
  // frames on engine() directly.
  void SetFrameDriver(FrameDriver* driver) { driver_ = driver; }
  FrameDriver* frameDriver() const { return driver_; }
  // Final commit and module shutdown; the destructor calls it too.
  void Shutdown();

  Context& context() { return context_; }
  Engine& engine() { return engine_; }
  IoLoop& ioLoop() { return *io_; }
  // A window run's connection to the desktop's session bus, also on the context; null in headless
  // runs and where there is no bus (said once in the log). Whatever is made on it must go before
  // the Runtime does: the scene's components go first.
  DesktopBus* desktopBus() { return bus_.get(); }
  InputModule& input() { return input_; }
  UiSystem& ui() { return ui_; }
  AudioEngine& audio() { return audio_; }
  OfflineAudioDevice* offlineAudio() { return offline_.get(); }
  AudioDevice* audioDevice() { return device_; }
  // True while the run plays through a sound card (AudioOutput::Device, and it opened).
  bool PlaysToDevice() const { return realDevice_ != nullptr; }
  // Reopens the sound card on the output `name` (SdlAudioDevice::OutputNames; empty: the default).
  // False (logged) when the run has no sound card or `name` cannot be opened; the output in use
  // then stays.
  bool SwitchAudioOutput(const std::string& name);
  // False when the run was to play through a sound card and none plays now (the chosen output and
  // the default both gone, or the sound server with them); runs that mix offline always can.
  bool OutputCanPlay() const;
  // Why OutputCanPlay is false (the last output's error); empty while it is true.
  std::string OutputProblem() const;
  // Told, on the main thread, each time the run moves its sound by itself: to the default output
  // when the output in use goes away, back to the chosen one when it returns, or to none.
  void SetOutputNotice(std::function<void(const std::string&)> notice) { outputNotice_ = std::move(notice); }
  PreferenceStore& store() { return *store_; }
  Resources& resources() { return resources_; }
  RecordingUrlOpener& urls() { return urls_; }
  const RuntimeOptions& options() const { return options_; }

  // The window (VideoOutput::Window), the headless screen made for a screenshot, or null.
  VideoBackend* video() { return video_.get(); }
  // Writes the emulated screen, drawn from the UI as it is now, to `file` as PNG at the emulated
  // resolution. Throws VideoError naming the file (or the font) when it cannot.
  void Screenshot(const std::string& file);
  // An extra answer to "is anything moving?" for the window loop, set by the app or a test; the
  // loop keeps drawing while it answers true.
  void SetBusyCheck(std::function<bool()> check) { busyCheck_ = std::move(check); }
  // A played sound that waits for its clip's decode is no cause for frames: the decoder posts each
  // clip it finishes, and the frame that post brings starts the sound.
  bool AppBusy() const { return busyCheck_ && busyCheck_(); }
  // What the window's close button does (a window manager's close, SDL's quit on the last window):
  // the handler answers true when it took the close (the tray hides the window and the run goes
  // on), false to quit as without one. Escape and every other way of quitting stay as they are.
  // Null puts the quit back. Main thread.
  void SetCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }
  // True when a close handler took the close; false when the window should quit.
  bool TakeClose() { return closeHandler_ && closeHandler_(); }

 private:
  class FrameHooks;

  FrameDriver* activeDriver() const { return driver_ ? driver_ : windowLoop_.get(); }
  // Opens the sound card on `name` in place of the one open (closed first: one device renders at
  // a time). False (the error kept in outputProblem_) when it cannot be opened.
  bool OpenDevice(const std::string& name);
  // Moves the sound after a device came or went: back to the chosen output when it is listed
  // again, to the default when the output in use is lost, and while none opens tries again later.
  void FollowOutputs();
  void Notice(const std::string& message);

  // First made and last gone: every service below lives on it.
  Context context_;
  RuntimeOptions options_;
  // Outlives everything that adds sources to it: the scene's components, the URL opener.
  std::unique_ptr<IoLoop> io_;
  std::unique_ptr<DesktopBus> bus_;
  // Declared before the rest so that it goes after them: the window is SDL's last user, after the
  // audio device.
  std::unique_ptr<VideoBackend> video_;
  Resources resources_;
  AudioEngine audio_;
  std::unique_ptr<OfflineAudioDevice> offline_;
  std::unique_ptr<SdlAudioDevice> realDevice_;
  std::string outputProblem_;
  std::function<void(const std::string&)> outputNotice_;
  std::function<bool()> closeHandler_;
  // Fires FollowOutputs (through a post) when SDL reports a device change, and for the retries
  // while no output opens, whose wait doubles up to a few seconds.
  IoLoop::SourceId followTimer_ = 0;
  double retrySeconds_ = 0;
  AudioDevice* device_ = nullptr;
  std::unique_ptr<PreferenceStore> store_;
  RecordingUrlOpener urls_;
  DesktopUrlOpener desktopUrls_;
  Engine engine_;
  InputModule input_;
  UiSystem ui_;
  std::unique_ptr<FrameHooks> hooks_;
  FrameDriver* driver_ = nullptr;
  std::unique_ptr<FrameDriver> windowLoop_;  // a window run's own WindowLoop
  std::function<bool()> busyCheck_;
  bool shutDown_ = false;
};

}  // namespace engine
