// Mode selection, the headless loop, and the hand-over to the window loop. Everything that can be
// checked without the engine (the command line, the script, the folders) is checked before the
// Runtime is built.
#include "main/Program.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>

#include "ads/sdk/AdSdk.h"
#include "ads/sdk/NetworkSettings.h"
#include "ads/sdk/SimulatedAdNetwork.h"
#include "app/AppTypes.h"
#include "app/BoardDrop.h"
#include "app/BoardLoudness.h"
#include "app/FolderBoard.h"
#include "app/GameController.h"
#include "app/IconSettings.h"
#include "app/Theme.h"
#include "control/BoardCommands.h"
#include "control/ControlService.h"
#include "control/remote/RemotePage.h"
#include "control/tray/TrayItem.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/ScopeExit.h"
#include "engine/platform/Application.h"
#include "engine/platform/DesktopAppearance.h"
#include "engine/platform/IoLoop.h"
#include "engine/platform/Screen.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowLoop.h"
#include "main/AudioRouting.h"
#include "main/ControlCommand.h"
#include "main/DesktopHotkeys.h"
#include "main/Inspect.h"
#include "main/InstanceHandOver.h"
#include "main/Script.h"
#include "main/ScriptRunner.h"
#include "main/Settings.h"
#include "main/SettingsRemotePage.h"
#include "main/WindowPlaceSaver.h"
#include "popup/Bramble.h"
#include "services/sdk/Services.h"

#ifndef SOUNDBOARD_APP_ID
#define SOUNDBOARD_APP_ID "org.soundboard.Soundboard"
#endif

namespace soundboard {
namespace {

// How long a headless run without a script lasts, in seconds of game time.
constexpr double kUnscriptedSeconds = 10.0;

void CreateFolder(const std::filesystem::path& folder, const std::string& what) {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::runtime_error(what + " " + folder.string() + " cannot be created: " + ec.message());
}

// Quits the run at the end of the frame when SIGINT, SIGTERM or SIGHUP comes (blocked in every
// thread, see engine::BlockedSignals), headless or in a window: the run then ends as after a quit,
// its store committed and its control socket removed. A source of the runtime's I/O loop, gone
// before the runtime. Main thread.
class QuitOnSignals {
 public:
  explicit QuitOnSignals(engine::Runtime& runtime) : loop_(runtime.ioLoop()) {
    source_ = loop_.AddSignals(engine::QuitSignals(), [&engine = runtime.engine()](int signal) {
      engine::Log::Info(std::string("quitting on ") + engine::SignalName(signal));
      engine.Post([] { engine::Application::Quit(); });
    });
  }
  ~QuitOnSignals() { loop_.Remove(source_); }
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

 private:
  engine::IoLoop& loop_;
  engine::IoLoop::SourceId source_ = 0;
};

// One run of the program, step by step: plan it, read the script, build the runtime (falling back
// to headless when no window opens), run the script or the loop, then the final screenshot and the
// audio. Each step that can fail reports to `err` and gives the exit code.
// The remote page of a run, on its context while it lives (the page itself for the options panel,
// its link for the control command `remote-page`); it stops listening before the runtime goes.
class RemotePageRun {
 public:
  RemotePageRun(engine::Runtime& runtime, const std::string& dataDir)
      : context_(runtime.context()), page_(runtime.engine(), dataDir), link_{[this] { return page_.Url(); }} {
    context_.Provide<control::RemotePage>(&page_);
    context_.Provide<control::RemotePageLink>(&link_);
  }
  ~RemotePageRun() {
    context_.Withdraw<control::RemotePageLink>(&link_);
    context_.Withdraw<control::RemotePage>(&page_);
  }
  RemotePageRun(const RemotePageRun&) = delete;
  RemotePageRun& operator=(const RemotePageRun&) = delete;

  control::RemotePage& page() { return page_; }

 private:
  engine::Context& context_;
  control::RemotePage page_;
  control::RemotePageLink link_;
};

class ProgramRun {
 public:
  ProgramRun(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err)
      : cmd_(cmd), env_(env), out_(out), err_(err) {}

  int Execute() {
    if (cmd_.logLevel) engine::Log::SetLevel(*cmd_.logLevel);
    if (!PlanTheRun()) return 1;
    ReadSettings();
    if (!LoadTheScript()) return 2;
    if (!ListTheBoard()) return 2;
    if (!LoadAdSettings()) return 1;
    if (!LoadServicesSettings()) return 1;
    if (cmd_.continuous && !plan_.window)
      engine::Log::Debug("--continuous only changes window mode; headless runs step as fast as they can");
    try {
      // First, before any thread starts: every thread of the run then leaves SIGINT, SIGTERM and
      // SIGHUP to the I/O loop's watch, which ends the run like a quit.
      const engine::BlockedSignals quitSignals(engine::QuitSignals());
      CreateFolder(dataDir_, "data folder");
      // Before the store opens, for the whole run: two instances on one folder would each save
      // over the other's favourites. A start the board there can take is handed over to it.
      const auto instance = LockOrHandOver(cmd_, dataDir_, env_, out_, err_);
      if (!instance.lock) return instance.exitCode;
      // Said once the run is this process's own: a start handed over runs nothing here.
      if (plan_.notice) out_ << *plan_.notice << std::endl;
      RememberTheBoard();
      // What follows is released in the reverse order: the microphone outlives the runtime, whose
      // sound plays into it; everything that hands the runtime a callback or a pointer goes first.
      VirtualMicRun mic;
      if (!RouteAudio(mic)) return 1;
      auto runtime = BuildRuntime();
      if (!runtime) return 2;
      const QuitOnSignals quitOnSignals(*runtime);
      // The microphone made again after a restart of the sound server; it goes before the runtime.
      const auto keeper =
          mic.mic ? std::make_unique<VirtualMicKeeper>(
                        mic, [&runtime](std::function<void()> task) { runtime->engine().Post(std::move(task)); })
                  : nullptr;
      const auto outputs = OfferOutputChoice(*runtime, mic);
      const engine::ScopeExit withdrawOutputs([&] {
        if (outputs) runtime->context().Withdraw<engine::AudioOutputChoice>(outputs.get());
      });
      const auto micLevel = MixInMicrophone(*runtime, mic);
      const engine::ScopeExit withdrawMicLevel([&] {
        if (micLevel) runtime->context().Withdraw<engine::MicLevelChoice>(micLevel.get());
        runtime->audio().SetCaptureInput(nullptr);
      });
      InstallAdNetwork();
      services::sdk::ServicesPlatform::Use(servicesSettings_);
      UseIconSettings();
      StartScene(*runtime);
      auto theme = StartTheme(*runtime);
      const BoardDrop drops(runtime->input(), board_ ? std::optional(board_->folder) : std::nullopt,
                            [](const std::filesystem::path& folder) { OpenBoardInThisProcess(folder); });
      // `open FOLDER` on the control socket (a second start with a folder) goes the same way.
      control::BoardOpening opening{board_ ? std::optional(board_->folder) : std::nullopt,
                                    [](const std::filesystem::path& folder) { OpenBoardInThisProcess(folder); }};
      runtime->context().Provide<control::BoardOpening>(&opening);
      const engine::ScopeExit withdrawOpening([&] { runtime->context().Withdraw<control::BoardOpening>(&opening); });
      if (plan_.window) ShowUnreadableSettings();
      // Where the run moves its sound by itself (an output gone or back) is said on screen too.
      runtime->SetOutputNotice([](const std::string& message) {
        if (Vintrel::Bramble::Bramble::Instance()) Vintrel::Bramble::Bramble::Show("Output", message);
      });
      auto control = StartControl(*runtime);
      auto remotePage = StartRemotePage(*runtime);
      // The options panel's phone remote switch over the page; it goes before the page does.
      auto remoteChoice = std::make_unique<SettingsRemotePage<control::RemotePage>>(remotePage->page(), settingsFile_,
                                                                                    settings_.remotePageEnabled);
      runtime->context().Provide<RemotePageChoice>(remoteChoice.get());
      const engine::ScopeExit withdrawRemoteChoice(
          [&] { runtime->context().Withdraw<RemotePageChoice>(remoteChoice.get()); });
      auto hotkeys = plan_.window ? std::make_unique<DesktopHotkeys>(*runtime, env_, HotkeyBoard()) : nullptr;
      auto tray = plan_.window ? StartTray(*runtime) : nullptr;
      StartRecording(*runtime);
      auto windowPlace =
          settingsFile_ ? std::make_unique<WindowPlaceSaver>(*runtime, *settingsFile_, WindowKind()) : nullptr;
      int exitCode = RunScriptOrLoop(*runtime);
      windowPlace.reset();
      tray.reset();
      if (!TakeFinalScreenshot(*runtime) && exitCode == 0) exitCode = 1;
      hotkeys.reset();
      runtime->context().Withdraw<RemotePageChoice>(remoteChoice.get());
      remoteChoice.reset();
      remotePage.reset();
      control.reset();
      theme.reset();
      runtime->Shutdown();
      FinishRecording(*runtime);
      // The store has logged what it could not keep; the run did not end well.
      if (runtime->store().lostChanges() > 0 && exitCode == 0) exitCode = 1;
      return exitCode;
    } catch (const std::exception& e) {
      err_ << e.what() << '\n';
      return 1;
    }
  }

  // The folder whose board the run asked to go on with (OpenBoardInThisProcess), once it has
  // ended; none when it ended for good.
  const std::optional<std::string>& nextBoard() const { return NextBoard(); }

 private:
  // A folder board goes first in the settings file's recent boards, for the desktop's menus; a
  // file that cannot be written costs the list only.
  void RememberTheBoard() const {
    if (!board_ || !settingsFile_) return;
    try {
      if (!SaveRecentBoard(*settingsFile_, HotkeyBoard()))
        engine::Log::Info("instance: the recent boards are not kept: the settings file cannot be read");
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("instance: the recent boards are not kept: ") + e.what());
    }
  }

  // The control socket of this data folder. A board that cannot listen still runs (logged), only
  // without control from outside.
  std::unique_ptr<control::ControlService> StartControl(engine::Runtime& runtime) const {
    try {
      return std::make_unique<control::ControlService>(runtime, ControlSocketFor(dataDir_, env_));
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("control from outside is off: ") + e.what());
      return nullptr;
    }
  }

  // The remote page, on the context of every run; listening when --remote-page or the settings
  // file's "remotePage" asks (the command line wins). A page that cannot listen leaves the run as it
  // is, without it (the log says why).
  std::unique_ptr<RemotePageRun> StartRemotePage(engine::Runtime& runtime) const {
    auto run = std::make_unique<RemotePageRun>(runtime, dataDir_);
    std::optional<control::RemoteAddress> bindTo = cmd_.remotePage;
    if (!bindTo && settings_.remotePage && settings_.remotePage->enabled)
      bindTo = control::RemoteAddress{settings_.remotePage->address.value_or(""), settings_.remotePage->port};
    if (bindTo) {
      std::string why;
      run->page().Enable(bindTo, &why);
    }
    return run;
  }

  // The board's item in the desktop's tray, on a window run with a session bus; none otherwise.
  // Its last boards opened come from the settings file, and a click on one opens it as a folder
  // dropped on the window does.
  std::unique_ptr<control::tray::TrayItem> StartTray(engine::Runtime& runtime) {
    control::tray::TrayOptions options;
    options.iconName = SOUNDBOARD_APP_ID;
    options.recentBoards = settings_.recentBoards;
    options.closeToTray = settings_.closeToTray;
    options.closeToTrayTold = settings_.closeToTrayTold;
    if (settingsFile_)
      options.keepTold = [file = *settingsFile_] {
        try {
          SaveCloseToTrayTold(file);
        } catch (const std::exception& e) {
          engine::Log::Error(e.what());
        }
      };
    options.openBoard = [](const std::string& folder) { OpenBoardInThisProcess(folder); };
    return control::tray::TrayItem::Start(runtime, std::move(options));
  }

  // The mode, the script file, the audio file and the data folder. False (reported) when a default
  // folder or the demo script cannot be found.
  bool PlanTheRun() {
    try {
      plan_ = PlanRun(cmd_, env_);
      dataDir_ = cmd_.dataDir ? *cmd_.dataDir : DefaultDataDir(env_);
      return true;
    } catch (const std::exception& e) {
      err_ << e.what() << '\n';
      return false;
    }
  }

  bool PlaysToDevice() const { return plan_.window && !plan_.audioOut; }

  // The resource folders of the run, searched in order: --resources, else the environment's (a test
  // puts damaged files before the built-in ones), else the built-in ones.
  std::vector<std::string> Roots() const {
    if (cmd_.resources || env_.resourceRoots.empty()) return ResourceRoots(cmd_);
    return env_.resourceRoots;
  }

  // The output device (the command line's, else the settings file's) and the virtual microphone.
  // False (reported) for an output that is not there or a microphone that cannot be made. Runs that
  // mix offline say that they ignore both.
  bool RouteAudio(VirtualMicRun& mic) {
    if (!PlaysToDevice()) {
      if (cmd_.audioDevice)
        out_ << "--audio-device is ignored: this run mixes offline (headless or --audio-out)." << std::endl;
      if (cmd_.virtualMic)
        out_ << "--virtual-mic is ignored: it needs a window run that plays to a device." << std::endl;
      return true;
    }
    try {
      std::optional<std::string> fromSettings;
      if (!cmd_.audioDevice) fromSettings = SettingsDevice();
      std::optional<std::string> output;
      outputNames_ = OutputNames();
      if (cmd_.audioDevice || fromSettings) output = ChooseOutputDevice(cmd_.audioDevice, fromSettings, outputNames_);
      if (cmd_.virtualMic) mic = StartVirtualMic(cmd_, output, settings_.micLevelDb.value_or(0.0));
      audioDeviceName_ = cmd_.virtualMic ? mic.boardOutput : output.value_or("");
      audioChannels_ = mic.boardChannels;
      chosenOutput_ = output.value_or("");
      return true;
    } catch (const std::exception& e) {
      err_ << e.what() << '\n';
      return false;
    }
  }

  // With --mic-through, the engine mixes the microphone's input into the call's half of its output,
  // and the options panel's level control sets it; none otherwise.
  std::unique_ptr<SettingsMicLevel> MixInMicrophone(engine::Runtime& runtime, VirtualMicRun& mic) const {
    if (!mic.micInput || !runtime.PlaysToDevice()) return nullptr;
    runtime.audio().SetCaptureInput(mic.micInput.get());
    auto level = std::make_unique<SettingsMicLevel>(*mic.micInput, settingsFile_);
    runtime.context().Provide<engine::MicLevelChoice>(level.get());
    return level;
  }

  // The window's output picker, for a run that plays to a sound card of its choosing, or hears the
  // virtual microphone's monitor there; none otherwise (--no-monitor, and --mic-through, whose level
  // control takes the picker's place in the options panel), and then the picker is not shown.
  std::unique_ptr<SettingsOutputChoice> OfferOutputChoice(engine::Runtime& runtime, VirtualMicRun& mic) const {
    if (!PlaysToDevice() || !runtime.PlaysToDevice() ||
        (cmd_.virtualMic && (!mic.mic || !cmd_.monitor || cmd_.micThrough)))
      return nullptr;
    if (!settingsFile_) {
      engine::Log::Info("no output picker: " + noSettingsFile_);
      return nullptr;
    }
    auto choice = cmd_.virtualMic
                      ? std::make_unique<SettingsOutputChoice>(MonitorOutputs(outputNames_), chosenOutput_,
                                                               *settingsFile_, MonitorSwitch(mic))
                      : std::make_unique<SettingsOutputChoice>(
                            outputNames_, audioDeviceName_, *settingsFile_,
                            [&runtime](const std::string& name) { return runtime.SwitchAudioOutput(name); });
    runtime.context().Provide<engine::AudioOutputChoice>(choice.get());
    return choice;
  }

  // A settings file that cannot be read is named on screen as well as in the log; the run goes on
  // with the defaults, and the next change saved moves the file aside.
  void ShowUnreadableSettings() const {
    if (settings_.unreadable && Vintrel::Bramble::Bramble::Instance())
      Vintrel::Bramble::Bramble::Show("Settings not read", *settings_.unreadable + "; the defaults are used");
  }

  // The settings file, read once for the whole start. A file that has no place (no HOME, no
  // XDG_CONFIG_HOME) gives the defaults, which is no reason to refuse the run.
  void ReadSettings() {
    try {
      settingsFile_ = DefaultSettingsPath(env_);
      settings_ = LoadSettings(*settingsFile_);
    } catch (const std::exception& e) {
      settingsFile_.reset();
      noSettingsFile_ = e.what();
    }
  }

  // The shown board's icons' settings on the runtime's context, before the scene draws a label.
  // Each change writes the file again as it is then, with this board's icons replaced, so that the
  // hotkeys, other boards and keys of newer versions are kept.
  void UseIconSettings() const {
    const std::string board = HotkeyBoard();
    const auto own = settings_.icons.find(board);
    IconSettings::Map icons = own == settings_.icons.end() ? IconSettings::Map{} : own->second;
    if (!settingsFile_) {
      engine::Log::Info("the icons' settings are not kept: " + noSettingsFile_);
      IconSettings::Current().Load(std::move(icons), nullptr);
      return;
    }
    IconSettings::Current().Load(std::move(icons), [file = *settingsFile_, board](const IconSettings::Map& changed) {
      try {
        SaveBoardIcons(file, board, changed);
      } catch (const std::exception& e) {
        engine::Log::Error(e.what());
      }
    });
  }

  // The settings file's output; none when the file has none or has no place.
  std::optional<std::string> SettingsDevice() const {
    if (!settingsFile_) engine::Log::Info("no settings file: " + noSettingsFile_);
    return settings_.audioDevice;
  }

  // The audio layer's outputs; none when it cannot start (a device from the command line is then
  // refused, one from the settings left for the default).
  std::vector<std::string> OutputNames() const {
    try {
      return engine::SdlAudioDevice::OutputNames();
    } catch (const engine::AudioDeviceError& e) {
      engine::Log::Error(e.what());
      return {};
    }
  }

  // A script is read whole before anything is built. False (reported) for a bad one.
  bool LoadTheScript() {
    try {
      if (plan_.scriptFile && !script_) script_ = LoadScript(*plan_.scriptFile);
      return true;
    } catch (const ScriptError& e) {
      err_ << e.what() << '\n';
      return false;
    }
  }

  // Whose hotkeys the settings file holds for this run's board: a folder board's are kept under
  // its canonical folder (the same folder reached by another path is the same board).
  std::string HotkeyBoard() const {
    if (!board_) return kBuiltInBoard;
    std::error_code ec;
    const auto real = std::filesystem::canonical(board_->folder, ec);
    return (ec ? std::filesystem::absolute(board_->folder, ec) : real).string();
  }

  // The window's place is remembered per kind of board: a folder board is wider than the phone.
  const char* WindowKind() const { return board_ ? kFolderBoards : kBuiltInBoard; }

  // The folder of --board is read before anything is built. False (reported) for a folder that
  // cannot be read; the files in it that cannot be used are logged and left out later.
  bool ListTheBoard() {
    if (!cmd_.board) return true;
    try {
      board_ = board::ListBoardFolder(*cmd_.board);
      return true;
    } catch (const board::BoardFolderError& e) {
      err_ << "--board: " << e.what() << '\n';
      return false;
    }
  }

  // The ad network's settings are read whole before anything is built. False (reported) for a
  // settings file that cannot be read or holds a wrong value.
  bool LoadAdSettings() {
    try {
      withoutAds_ = !cmd_.ads || !settings_.ads;
      if (withoutAds_ || (cmd_.adsConfig && *cmd_.adsConfig == "none")) adSettings_ = ads::sdk::NetworkSettings::None();
      else adSettings_ = ads::sdk::NetworkSettings::Load(cmd_.adsConfig ? *cmd_.adsConfig : LocateAdSettings(Roots()));
      return true;
    } catch (const std::exception& e) {
      err_ << "--ads-config: " << e.what() << '\n';
      return false;
    }
  }

  // The services' settings, with the remote configuration's address from the command line (or the
  // built-in file) and the run's folders. False (reported) for a settings file that cannot be read.
  bool LoadServicesSettings() {
    try {
      auto settings = services::sdk::ServicesSettings::Load(
          cmd_.servicesConfig ? *cmd_.servicesConfig
                              : LocateResource("services/settings.json", "the services settings", Roots()));
      if (cmd_.remoteConfig) {
        settings.remoteConfigUrl = *cmd_.remoteConfig == "none" ? "" : services::sdk::ToConfigUrl(*cmd_.remoteConfig);
      } else if (settings.remoteConfigUrl.empty()) {
        settings.remoteConfigUrl =
            services::sdk::ToConfigUrl(LocateResource("remote-config.json", "the remote configuration", Roots()));
      }
      settings.dataDir = dataDir_;
      settings.cacheDir = cmd_.dataDir ? (std::filesystem::path(dataDir_) / "cache").string() : DefaultCacheDir(env_);
      servicesSettings_ = std::move(settings);
      return true;
    } catch (const std::exception& e) {
      err_ << (cmd_.servicesConfig ? "--services-config: " : "") << e.what() << '\n';
      return false;
    }
  }

  // The simulated network on the runtime's context: a headless run closes full-screen ads by
  // itself; the fill draws follow --seed when one is given.
  void InstallAdNetwork() const {
    const ads::sdk::SimulatedAdNetwork::Options options{!plan_.window, cmd_.seed ? *cmd_.seed : std::random_device{}()};
    ads::sdk::AdSdk::UseNetwork(std::make_shared<ads::sdk::SimulatedAdNetwork>(adSettings_, options));
    GameController::withoutAds = withoutAds_;
    engine::Log::Debug(withoutAds_                                   ? "ads: none in this run, and every tap plays"
                       : cmd_.adsConfig && *cmd_.adsConfig == "none" ? "ads: none fill in this run"
                                                                     : "ads: simulated network from its settings");
  }

  std::unique_ptr<engine::Runtime> MakeRuntime() const {
    engine::RuntimeOptions options;
    options.profile = cmd_.device;
    options.dataDir = dataDir_;
    // A recorded run mixes offline, in step with game time, and streams the mix to the WAV.
    options.audio = plan_.window && !plan_.audioOut ? engine::AudioOutput::Device : engine::AudioOutput::Offline;
    options.audioBufferFrames = cmd_.audioBufferFrames;
    options.audioDeviceName = audioDeviceName_;
    options.audioChannels = audioChannels_;
    options.seed = cmd_.seed;
    if (settings_.clipCacheMB) options.clipCacheBytes = static_cast<std::size_t>(*settings_.clipCacheMB) << 20;
    options.video = plan_.window ? engine::VideoOutput::Window : engine::VideoOutput::None;
    options.resourceRoots = Roots();
    if (board_) options.windowTitle = board_->name + " \u2014 Soundboard";
    if (const auto place = settings_.window.find(WindowKind()); place != settings_.window.end())
      options.windowPlace = place->second;
    return std::make_unique<engine::Runtime>(std::move(options));
  }

  // The runtime of the plan. A display that cannot be used is as good as none: the plan turns into
  // the default headless run, whose demo script may need reading (null when it is bad).
  std::unique_ptr<engine::Runtime> BuildRuntime() {
    if (plan_.window) {
      try {
        return MakeRuntime();
      } catch (const engine::WindowUnavailable& e) {
        Environment headless = env_;
        headless.display.reset();
        headless.waylandDisplay.reset();
        plan_ = PlanRun(cmd_, headless);
        out_ << (cmd_.script || cmd_.board ? "Running headless: "
                                           : "Running the default board headless with the demo script: ")
             << e.what() << "." << std::endl;
        if (!LoadTheScript()) return nullptr;
      }
    }
    return MakeRuntime();
  }

  void StartScene(engine::Runtime& runtime) const {
    std::string folders;
    for (const auto& root : Roots()) folders += (folders.empty() ? "" : ", ") + root;
    engine::Log::Debug("resource folders: " + folders);
    RegisterAppTypes();
    // A headless run lays out as in the window it was told of (a folder board fills its width); a
    // window run lays out for its own window.
    if (cmd_.windowSize && !plan_.window)
      engine::Screen::SetWindow(float(cmd_.windowSize->first), float(cmd_.windowSize->second));
    else if (cmd_.windowSize)
      out_ << "--window-size is ignored: a window run lays out for its own window." << std::endl;
    if (board_) {
      // Measurements kept with the other caches, never in the person's folder.
      board::SetBoardLoudness(
          {cmd_.normalise, std::make_shared<engine::LoudnessCache>(std::filesystem::path(servicesSettings_.cacheDir) /
                                                                   "loudness.json")});
      board::LoadFolderBoard(*board_, runtime.resources());
    } else {
      runtime.LoadScene(cmd_.scene);
    }
    engine::Log::Debug(std::string(plan_.window ? "window" : "headless") + " run of " +
                       (board_ ? "the board of " + board::ValidUtf8(*cmd_.board) : "scene " + cmd_.scene) + " on " +
                       cmd_.device.ToString());
  }

  // The board's look and, when it follows the desktop, the watch of the desktop's colour scheme,
  // which goes first.
  struct ThemeRun {
    std::unique_ptr<board::BoardTheme> theme;
    std::unique_ptr<engine::DesktopAppearance> appearance;
    ~ThemeRun() { appearance.reset(); }
  };

  // The look asked for (--color-scheme, else the settings file), else the desktop's colour scheme:
  // the shipped look until the portal answers, and for good without a bus.
  std::unique_ptr<ThemeRun> StartTheme(engine::Runtime& runtime) {
    const std::string name = cmd_.colorScheme.value_or(settings_.colorScheme.value_or("desktop"));
    const auto choice = board::LookChoiceFromName(name).value_or(board::LookChoice{});
    auto run = std::make_unique<ThemeRun>();
    run->theme = std::make_unique<board::BoardTheme>(runtime.engine(), choice.look);
    if (!choice.followDesktop) {
      engine::Log::Info(std::string("theme: the ") + board::LookName(choice.look) + " look, as asked");
    } else if (auto* bus = runtime.desktopBus()) {
      board::BoardTheme* theme = run->theme.get();
      run->appearance =
          std::make_unique<engine::DesktopAppearance>(*bus, runtime.engine(), [theme](engine::ColourScheme scheme) {
            const board::Look look = board::LookFromColourScheme(scheme);
            if (look != theme->look())
              engine::Log::Info(std::string("theme: the desktop prefers ") + board::LookName(look) +
                                "; the board follows");
            theme->SetLook(look);
          });
    }
    return run;
  }

  // The script (in a window its frames and waits follow real time, with frames on demand), the
  // window loop, or a fixed stretch of game time. Answers the exit code.
  int RunScriptOrLoop(engine::Runtime& runtime) {
    const engine::WindowLoopOptions loopOptions{cmd_.continuous ? engine::FramePolicy::Continuous
                                                                : engine::FramePolicy::OnDemand};
    int exitCode = 0;
    if (script_) {
      std::optional<engine::WindowLoop> loop;
      if (plan_.window) {
        loop.emplace(runtime, loopOptions);
        runtime.SetFrameDriver(&*loop);
      }
      ScriptRunner runner(runtime, std::move(*script_));
      const auto outcome = runner.Run();
      runtime.SetFrameDriver(nullptr);
      if (!outcome.message.empty()) err_ << outcome.message << '\n';
      exitCode = outcome.ExitCode();
    } else if (plan_.window) {
      engine::RunWindowLoop(runtime, loopOptions);
    } else {
      runtime.RunFor(kUnscriptedSeconds, ScriptRunner::kFrameSeconds);
    }
    if (plan_.window) engine::Log::Debug("frames drawn: " + std::to_string(runtime.video()->framesDrawn()));
    return exitCode;
  }

  // A screenshot that cannot be written fails the run (false, reported), but the audio is still
  // written.
  bool TakeFinalScreenshot(engine::Runtime& runtime) const {
    if (!cmd_.screenshot) return true;
    try {
      runtime.Screenshot(*cmd_.screenshot);
      engine::Log::Debug("wrote the screenshot " + *cmd_.screenshot);
      return true;
    } catch (const engine::VideoError& e) {
      err_ << "--screenshot: " << e.what() << '\n';
      return false;
    }
  }

  // The WAV is written as the run mixes it, from the first frame on; nothing has been mixed yet.
  void StartRecording(engine::Runtime& runtime) const {
    if (!plan_.audioOut) return;
    CreateFolder(std::filesystem::path(*plan_.audioOut).parent_path(), "audio folder");
    runtime.offlineAudio()->StreamWav(*plan_.audioOut, engine::WavSampleFormat::Pcm16);
  }

  // Completes the WAV's header.
  void FinishRecording(engine::Runtime& runtime) const {
    if (!plan_.audioOut) return;
    runtime.offlineAudio()->FinishWav();
    out_ << "Wrote the audio of this run to " << *plan_.audioOut << std::endl;
  }

  const CommandLine& cmd_;
  const Environment& env_;
  std::ostream& out_;
  std::ostream& err_;
  RunPlan plan_;
  std::optional<Script> script_;
  std::optional<board::BoardListing> board_;
  std::string dataDir_;
  std::string audioDeviceName_;
  int audioChannels_ = 2;
  // The output the person chose (empty: the default); a virtual-microphone run's monitor plays there.
  std::string chosenOutput_;
  std::vector<std::string> outputNames_;
  ads::sdk::NetworkSettings adSettings_;
  bool withoutAds_ = false;                            // --no-ads, or "ads": false in the settings file
  std::optional<std::filesystem::path> settingsFile_;  // none: no place for one (noSettingsFile_ says why)
  std::string noSettingsFile_;
  DesktopSettings settings_;
  services::sdk::ServicesSettings servicesSettings_;
};

}  // namespace

std::optional<std::string>& NextBoard() {
  static std::optional<std::string> next;
  return next;
}

void OpenBoardInThisProcess(const std::filesystem::path& folder) {
  NextBoard() = folder.string();
  engine::Application::Quit();
}

std::vector<std::string> ResourceRoots(const CommandLine& cmd) {
  if (cmd.resources) return {*cmd.resources};
  return engine::Runtime::BuiltInResourceRoots();
}

std::string LocateDemoScript(const std::vector<std::string>& roots) {
  for (const auto& root : roots) {
    const auto file = std::filesystem::path(root) / "scripts" / "demo.txt";
    if (std::filesystem::is_regular_file(file)) return file.string();
  }
  std::string listed;
  for (const auto& root : roots) listed += (listed.empty() ? "" : ", ") + root;
  throw std::runtime_error("demo script scripts/demo.txt not found in the resources (" + listed + ")");
}

std::string LocateResource(const std::string& relative, const std::string& what,
                           const std::vector<std::string>& roots) {
  for (const auto& root : roots) {
    const auto file = std::filesystem::path(root) / relative;
    if (std::filesystem::is_regular_file(file)) return file.string();
  }
  throw std::runtime_error(what + " (" + relative + ") not found in the resources");
}

std::string LocateAdSettings(const std::vector<std::string>& roots) {
  for (const auto& root : roots) {
    const auto file = std::filesystem::path(root) / "ads" / "network.json";
    if (std::filesystem::is_regular_file(file)) return file.string();
  }
  throw std::runtime_error("the ad network settings ads/network.json are not in the resources");
}

RunPlan PlanRun(const CommandLine& cmd, const Environment& env) {
  RunPlan plan;
  plan.scriptFile = cmd.script;
  plan.audioOut = cmd.audioOut;
  if (cmd.headless) return plan;
  if (env.HasDisplay()) {
    plan.window = true;
    return plan;
  }
  if (cmd.board) {
    // The demo script taps the built-in board's icons, which a folder's board does not have.
    plan.notice = cmd.script ? "No display found: running the board headless."
                             : "No display found: running the board headless for 10 s of game time.";
    return plan;
  }
  plan.notice = "No display found: running the default board headless with the demo script.";
  if (!plan.scriptFile) plan.scriptFile = LocateDemoScript(ResourceRoots(cmd));
  if (!plan.audioOut) plan.audioOut = DefaultDemoAudioPath(env);
  return plan;
}

int RunProgram(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err,
               std::optional<std::string>* nextBoard) {
  if (cmd.inspect) return RunInspect(cmd, env, out, err);
  if (cmd.control) return RunControlCommand(cmd, env, out, err);
  if (cmd.listAudioDevices) return ListAudioDevices(out, err);
  NextBoard().reset();
  ProgramRun run(cmd, env, out, err);
  const int exitCode = run.Execute();
  if (nextBoard) *nextBoard = run.nextBoard();
  return exitCode;
}

std::vector<std::string> ArgumentsForBoard(const std::vector<std::string>& args, const std::string& folder) {
  // What names the board (the options, and the folders given without one), and the script that
  // drove the last one (it would run again from the top).
  static const std::vector<std::string> kLeftOut = {"--board", "--scene", "--script"};
  std::vector<std::string> out;
  if (!args.empty()) out.push_back(args.front());
  bool onlyFolders = false;  // after "--"
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFolders) continue;
    if (arg == "--") {
      onlyFolders = true;
      continue;
    }
    if (arg.empty() || arg.front() != '-') continue;  // a folder: no option's value comes here
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool valueFollows = equals == std::string::npos && OptionTakesValue(name);
    if (std::find(kLeftOut.begin(), kLeftOut.end(), name) != kLeftOut.end()) {
      if (valueFollows) ++i;
      continue;
    }
    out.push_back(arg);
    if (valueFollows && i + 1 < args.size()) out.push_back(args[++i]);
  }
  out.push_back("--board=" + folder);
  return out;
}

int RunProgram(int argc, const char* const* argv) {
  // The window's class (X11) and app id (Wayland) are the desktop entry's name, so that the desktop
  // gives the window the entry's name and icon. SDL 2.26 reads both from the environment only: set
  // here, before any thread starts; a value already set wins.
  setenv("SDL_VIDEO_X11_WMCLASS", SOUNDBOARD_APP_ID, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", SOUNDBOARD_APP_ID, 0);
  auto parsed = ParseCommandLine(argc, argv);
  std::cout << parsed.output;
  std::cerr << parsed.error;
  if (!parsed.options) return parsed.exitCode;
  std::optional<std::string> nextBoard;
  const int exitCode = RunProgram(*parsed.options, Environment::FromProcess(), std::cout, std::cerr, &nextBoard);
  if (!nextBoard) return exitCode;
  // Everything of the run is released; this process becomes the run of the dropped folder's board.
  const auto args = ArgumentsForBoard(std::vector<std::string>(argv, argv + argc), *nextBoard);
  std::vector<char*> pointers;
  for (const auto& arg : args) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  std::cout.flush();
  std::cerr.flush();
  execv("/proc/self/exe", pointers.data());
  std::cerr << "cannot open the board of " << *nextBoard << ": " << std::strerror(errno) << '\n';
  return 1;
}

}  // namespace soundboard
