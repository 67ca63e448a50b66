// The output choice and the virtual microphone's start of a window run.
#include "main/AudioRouting.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Log.h"
#include "main/Settings.h"

namespace soundboard {
namespace {

// Decides where a window run's sound goes, saves the chosen output and microphone level, and keeps
// the virtual microphone running. StartVirtualMic fills a VirtualMicRun, which VirtualMicKeeper
// then watches. When the server is lost, a posted step runs Lost, which takes the run apart and
// starts a thread that connects again; that thread posts the new parts back to be installed. The
// retry thread itself does not touch the shared run, and each posted step checks alive_ before it
// uses the keeper.
std::string NameList(const std::vector<std::string>& names) {
  if (names.empty()) return "\n  (none: the audio layer lists no output)";
  std::string list;
  for (const auto& name : names) list += "\n  " + name;
  return list;
}

}  // namespace

// Returns 0 after writing one name per line, or 1 with the reason on err for an AudioDeviceError;
// other exceptions reach the caller.
int ListAudioDevices(std::ostream& out, std::ostream& err) {
  try {
    for (const auto& name : engine::SdlAudioDevice::OutputNames()) out << name << '\n';
    return 0;
  } catch (const engine::AudioDeviceError& e) {
    err << "--list-audio-devices: " << e.what() << '\n';
    return 1;
  }
}

// The command line wins, and a name there that does not exist throws. A remembered name that is
// gone is only logged, as devices come and go between runs. No value means the default output.
std::optional<std::string> ChooseOutputDevice(const std::optional<std::string>& fromCommandLine,
                                              const std::optional<std::string>& fromSettings,
                                              const std::vector<std::string>& names) {
  const auto known = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (fromCommandLine) {
    if (!known(*fromCommandLine))
      throw AudioRoutingError("--audio-device: no output named \"" + *fromCommandLine +
                              "\"; the outputs are:" + NameList(names));
    return fromCommandLine;
  }
  if (fromSettings) {
    if (known(*fromSettings)) return fromSettings;
    engine::Log::Info("settings: the output \"" + *fromSettings + "\" is not there now; using the default output");
  }
  return std::nullopt;
}

SettingsOutputChoice::SettingsOutputChoice(std::vector<std::string> names, std::string current,
                                           std::filesystem::path settingsFile,
                                           std::function<bool(const std::string&)> open)
    : names_(std::move(names)),
      current_(std::move(current)),
      settingsFile_(std::move(settingsFile)),
      open_(std::move(open)) {}

bool SettingsOutputChoice::Choose(const std::string& name) {
  // Opening comes first, so a name that cannot be opened changes neither current_ nor the file.
  if (!open_(name)) return false;
  current_ = name;
  // The settings are loaded afresh so that saving this one leaves the others as they are in the
  // file.
  auto settings = LoadSettings(settingsFile_);
  settings.audioDevice = name.empty() ? std::nullopt : std::optional<std::string>(name);
  try {
    SaveSettings(settingsFile_, settings);
  } catch (const std::exception& e) {
    // A failed save does not undo the switch, so the call still returns true.
    engine::Log::Error(std::string("the output is not remembered: ") + e.what());
  }
  engine::Log::Info("output: " + (name.empty() ? std::string("the system default") : name));
  return true;
}

SettingsMicLevel::SettingsMicLevel(engine::CaptureInput& input, std::optional<std::filesystem::path> settingsFile)
    : input_(input), settingsFile_(std::move(settingsFile)) {}

void SettingsMicLevel::SetLevelDb(double decibels) {
  input_.SetLevelDb(decibels);
  engine::Log::Info("microphone level: " + std::to_string(static_cast<int>(std::lround(input_.levelDb()))) + " dB");
  if (!settingsFile_) return;
  auto settings = LoadSettings(*settingsFile_);
  // Reads the level back from the input, so the file holds the level in effect, which need not be
  // the one asked for.
  settings.micLevelDb = input_.levelDb();
  try {
    SaveSettings(*settingsFile_, settings);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("the microphone level is not remembered: ") + e.what());
  }
}

// The run is held by reference and must outlive the keeper. Posted steps change run_, thread_ and
// round_ without a lock, so post must run them on the thread that owns the keeper.
VirtualMicKeeper::VirtualMicKeeper(VirtualMicRun& run, Post post) : run_(run), post_(std::move(post)) { Watch(); }

// The order matters: alive_ turns false first so that steps already queued do nothing, then the
// server's callbacks are removed, and then the retry thread is woken and joined, since it uses the
// mutex, wake_ and post_ until it ends.
VirtualMicKeeper::~VirtualMicKeeper() {
  *alive_ = false;
  if (run_.server) {
    run_.server->SetOnLost({});
    run_.server->SetOnServerChanged({});
  }
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex, or the retry thread could test its condition just before the change,
    // miss the notify and sleep out its whole wait.
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Runs again after each reconnection, because the callbacks are set on a server object and the new
// one has none yet.
void VirtualMicKeeper::Watch() {
  if (!run_.server) return;
  // On the client library's thread: nothing but a post.
  run_.server->SetOnLost([post = post_, alive = std::weak_ptr<bool>(alive_), this] {
    // The flag is tested when the step runs, not when it is queued, because the keeper may be
    // destroyed in between.
    post([alive, this] {
      if (const auto live = alive.lock(); live && *live) Lost();
    });
  });
  // Not every server moves a stream that names no output to its new default output.
  run_.server->SetOnServerChanged([post = post_, alive = std::weak_ptr<bool>(alive_), this] {
    post([alive, this] {
      if (const auto live = alive.lock(); live && *live) FollowDefault();
    });
  });
}

void VirtualMicKeeper::FollowDefault() {
  if (!run_.mic) return;
  try {
    const std::string sink = run_.mic->FollowDefault();
    if (!sink.empty())
      engine::Log::Info("virtual microphone: the board is heard on " + sink + ", the new default output");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("virtual microphone: the monitor cannot follow the default output: ") + e.what());
  }
}

void VirtualMicKeeper::Lost() {
  if (!run_.mic) return;  // already connecting again
  if (thread_.joinable()) {
    // Waiting to record the microphone of devices that are going now: that wait ends here.
    {
      const std::lock_guard lock(mutex_);
      cancel_ = true;
    }
    wake_.notify_all();
    thread_.join();
    const std::lock_guard lock(mutex_);
    // Cleared only after the join; left set, it would end the first wait of the thread started
    // below.
    cancel_ = false;
  }
  // The joined thread may already have posted a step to record. That step carries the old number,
  // sees the difference and leaves the new thread alone.
  ++round_;
  engine::Log::Error("virtual microphone: the sound server has gone; connecting again");
  // The old stream first: it records nothing more, and the audio layer lets go of the old server
  // with it, so that the new stream is opened on the new one.
  run_.capture.reset();
  // Copied before the microphone is released, because Retry builds the new one from the same
  // options.
  const auto options = run_.mic->options();
  run_.mic->Forget();
  // The microphone was built on the server, so it goes first. A null mic also marks a reconnection
  // under way, which makes a second Lost return at once.
  run_.mic.reset();
  run_.server.reset();
  thread_ = std::thread([this, options, round = round_] { Retry(options, 0.5, round); });
}

// Callers must have joined thread_ first: a failure here assigns a new thread to it, and assigning
// over a joinable one terminates the program. That thread waits, then posts a step that calls this
// again.
void VirtualMicKeeper::Record(double wait) {
  if (!run_.micInput || !run_.mic || run_.mic->microphone().empty()) return;
  const std::string& microphone = run_.mic->microphone();
  try {
    // SDL names inputs by their descriptions, as it does outputs.
    std::string input;
    for (const auto& source : run_.server->Sources())
      if (source.name == microphone) input = source.description;
    run_.capture = std::make_unique<engine::SdlCapture>(*run_.micInput, 48000, kMicBufferFrames, input);
  } catch (const std::exception& e) {
    std::ostringstream again;
    again << "virtual microphone: " << microphone << " cannot be recorded: " << e.what() << "; trying again in " << wait
          << " s";
    engine::Log::Error(again.str());
    thread_ = std::thread([this, wait, round = round_] { Retry(std::nullopt, wait, round); });
    return;
  }
  engine::Log::Info("virtual microphone: mixing in " + microphone + " again");
}

// Works in two ways. With options it keeps trying to build a server and microphone until both
// succeed; without them it waits once and posts a call to Record with the next wait.
void VirtualMicKeeper::Retry(std::optional<engine::VirtualMicOptions> options, double wait, int round) {
  pthread_setname_np(pthread_self(), "sb-mic");
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // wait_for returns the condition's value: true means stop or cancel, false means the time is
      // up and the next try is due.
      if (wake_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return stopping_ || cancel_; })) return;
    }
    // Starting from 0.5, the waits run 0.5, 1, 2, 4, 5 and then stay at 5 seconds.
    const double next = std::min(5.0, wait * 2);
    if (!options) {
      // The devices are there; the microphone's stream is opened on the main thread.
      post_([round, next, alive = std::weak_ptr<bool>(alive_), this] {
        const auto live = alive.lock();
        if (!live || !*live || round != round_) return;  // a newer round joined this thread
        // The thread returns right after posting, so this join is brief, and it frees thread_ for
        // another retry.
        if (thread_.joinable()) thread_.join();
        Record(next);
      });
      return;
    }
    // Created anew on each pass, so a connection whose microphone failed is dropped before the
    // next wait. Shared ownership carries the finished parts into the posted step.
    auto again = std::make_shared<VirtualMicRun>();
    try {
      again->server = engine::ConnectSoundServer("Soundboard");
      again->mic = std::make_unique<engine::VirtualMic>(*again->server, *options);
      again->boardOutput = engine::VirtualMic::kSinkDescription;
    } catch (const std::exception& e) {
      engine::Log::Debug(std::string("virtual microphone: not yet: ") + e.what());
      wait = next;
      continue;
    }
    post_([again, alive = std::weak_ptr<bool>(alive_), this] {
      // No round test is needed here: run_.mic stays null until this step installs the new one,
      // and Lost does nothing while it is null.
      const auto live = alive.lock();
      if (!live || !*live) return;  // the run is ending: the new devices go with `again`
      if (thread_.joinable()) thread_.join();
      run_.mic = std::move(again->mic);
      run_.server = std::move(again->server);
      Watch();
      engine::Log::Info(std::string("virtual microphone \"") + engine::VirtualMic::kSourceName + "\" ready again");
      Record(0.5);
    });
    return;
  }
}

// The returned function refers to the run, which must outlive it. It looks up mic and server on
// each call because a reconnection replaces them, and returns false while either is absent.
std::function<bool(const std::string&)> MonitorSwitch(VirtualMicRun& run) {
  return [&run](const std::string& output) {
    if (!run.mic || !run.server) return false;
    try {
      // The choice is a description but MoveMonitor takes a sink's name; the first match wins. An
      // empty output leaves this empty and is passed on so, while a named output without a match
      // is refused.
      std::string sink;
      for (const auto& device : run.server->Sinks())
        if (!output.empty() && device.description == output && sink.empty()) sink = device.name;
      if (!output.empty() && sink.empty()) {
        engine::Log::Error("output: no sink named \"" + output + "\" now; the board is heard where it was");
        return false;
      }
      run.mic->MoveMonitor(sink);
      return true;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("output: the monitor cannot move: ") + e.what());
      return false;
    }
  };
}

// Leaves out the sink the board itself plays into, since the monitor is there to make the board
// heard on some other output.
std::vector<std::string> MonitorOutputs(const std::vector<std::string>& names) {
  std::vector<std::string> outputs;
  for (const auto& name : names)
    if (name != engine::VirtualMic::kSinkDescription) outputs.push_back(name);
  return outputs;
}

// Builds the parts in the order they depend on each other: server, microphone, then capture.
// Exceptions derived from std::exception leave as AudioRoutingError, and the local run releases
// whatever was already built.
VirtualMicRun StartVirtualMic(const CommandLine& cmd, const std::optional<std::string>& output, double micLevelDb) {
  VirtualMicRun run;
  try {
    run.server = engine::ConnectSoundServer("Soundboard");
    engine::VirtualMicOptions options;
    options.micThrough = cmd.micThrough;
    options.monitor = cmd.monitor;
    if (options.micThrough) options.boardChannelMap = engine::SdlQuadChannelMap();
    // The audio layer names outputs by their descriptions; the server's loopback wants the sink's name.
    if (output)
      for (const auto& sink : run.server->Sinks())
        if (sink.description == *output && options.monitorSink.empty()) options.monitorSink = sink.name;
    run.mic = std::make_unique<engine::VirtualMic>(*run.server, options);
    run.boardChannels = run.mic->boardChannels();
    if (!run.mic->microphone().empty()) {
      // SDL names inputs by their descriptions, as it does outputs.
      std::string input;
      for (const auto& source : run.server->Sources())
        if (source.name == run.mic->microphone()) input = source.description;
      run.micInput = std::make_unique<engine::CaptureInput>(kMicQueueFrames);
      // Set before the capture exists, so that nothing is recorded at another level.
      run.micInput->SetLevelDb(micLevelDb);
      try {
        run.capture = std::make_unique<engine::SdlCapture>(*run.micInput, 48000, kMicBufferFrames, input);
      } catch (const std::exception& e) {
        throw AudioRoutingError(std::string("--mic-through: the microphone cannot be recorded: ") + e.what());
      }
    }
  } catch (const AudioRoutingError&) {
    // This handler comes first so that the --mic-through message above keeps its own prefix
    // instead of gaining a second one below.
    throw;
  } catch (const engine::SoundServerUnavailable& e) {
    throw AudioRoutingError(std::string("--virtual-mic: ") + e.what() +
                            " (a PulseAudio or PipeWire sound server must be running)");
  } catch (const std::exception& e) {
    throw AudioRoutingError(std::string("--virtual-mic: ") + e.what());
  }
  run.boardOutput = engine::VirtualMic::kSinkDescription;
  std::string heard = run.mic->monitorSink().empty() ? "nowhere else" : "on " + run.mic->monitorSink();
  if (run.mic->monitorFollowsDefault() && !run.mic->monitorSink().empty())
    heard += ", the default output as it changes";
  engine::Log::Info(std::string("virtual microphone \"") + engine::VirtualMic::kSourceName +
                    "\" ready; the board is heard " + heard +
                    (run.mic->microphone().empty() ? "" : "; mixing in " + run.mic->microphone()));
  return run;
}

}  // namespace soundboard
