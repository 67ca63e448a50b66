// Where a window run's sound goes: the output device chosen on the command line (which wins) or
// in the settings file, checked against the names the audio layer can open, and the virtual
// microphone. Start-up and exit on the main thread; nothing here runs per frame.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioOutputChoice.h"
#include "engine/audio/CaptureInput.h"
#include "engine/audio/MicLevelChoice.h"
#include "engine/soundserver/SoundServer.h"
#include "engine/soundserver/VirtualMic.h"
#include "main/CommandLine.h"

namespace soundboard {

// The run cannot have the output it asked for; the message says why (and lists the names).
class AudioRoutingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --list-audio-devices: the names one a line on `out`. 1 (reported on `err`) when the audio layer
// cannot start.
int ListAudioDevices(std::ostream& out, std::ostream& err);

// The output to open among `names`: the command line's (AudioRoutingError listing the names when
// it is not one of them), else the settings file's when it is one of them (one that has gone is
// logged and the default used), else none (the default output).
std::optional<std::string> ChooseOutputDevice(const std::optional<std::string>& fromCommandLine,
                                              const std::optional<std::string>& fromSettings,
                                              const std::vector<std::string>& names);

// The window's output picker behind engine::AudioOutputChoice: opens an output through `open` (the
// runtime's switch) and keeps the choice as the settings file's audio device, the file's other
// keys as they were.
class SettingsOutputChoice : public engine::AudioOutputChoice {
 public:
  SettingsOutputChoice(std::vector<std::string> names, std::string current, std::filesystem::path settingsFile,
                       std::function<bool(const std::string&)> open);

  std::vector<std::string> Names() const override { return names_; }
  std::string Current() const override { return current_; }
  bool Choose(const std::string& name) override;

 private:
  std::vector<std::string> names_;
  std::string current_;
  std::filesystem::path settingsFile_;
  std::function<bool(const std::string&)> open_;
};

// The options panel's microphone level behind engine::MicLevelChoice: sets it on the input and
// keeps it as the settings file's "micLevelDb", the file's other keys as they were.
class SettingsMicLevel : public engine::MicLevelChoice {
 public:
  SettingsMicLevel(engine::CaptureInput& input, std::optional<std::filesystem::path> settingsFile);

  double LevelDb() const override { return input_.levelDb(); }
  double MinDb() const override { return engine::CaptureInput::kMinLevelDb; }
  double MaxDb() const override { return engine::CaptureInput::kMaxLevelDb; }
  void SetLevelDb(double decibels) override;

 private:
  engine::CaptureInput& input_;
  std::optional<std::filesystem::path> settingsFile_;
};

// The virtual microphone of a window run, on its own connection to the sound server; the
// microphone's devices go before the connection they are unloaded through. With --mic-through,
// the microphone's capture stream and the input the engine mixes it from (set on the engine once
// it exists; the run outlives the engine). Main thread only.
struct VirtualMicRun {
  VirtualMicRun() = default;
  VirtualMicRun(VirtualMicRun&&) = default;
  VirtualMicRun& operator=(VirtualMicRun&&) = default;
  ~VirtualMicRun() {
    capture.reset();
    mic.reset();
  }

  std::unique_ptr<engine::SoundServer> server;
  std::unique_ptr<engine::VirtualMic> mic;
  // The name the audio layer opens for the board's sound: the virtual sink's, and the channels the
  // board plays into it (4: the split output, RenderSplit).
  std::string boardOutput;
  int boardChannels = 2;
  std::unique_ptr<engine::CaptureInput> micInput;
  std::unique_ptr<engine::SdlCapture> capture;
};

// The most the microphone's input holds between its capture and the board's buffer: what keeps
// its delay bounded when the two devices' clocks drift.
inline constexpr int kMicQueueFrames = 512;
// The microphone's capture buffer: half the board's, so that a capture's frames wait less for the
// board's next buffer.
inline constexpr int kMicBufferFrames = 128;

// Keeps a window run's virtual microphone across restarts of the sound server. Told by the
// connection that it has gone, the main thread lets go of the old devices (the microphone's capture
// stream first) and a thread of its own ("sb-mic") connects again and makes the microphone again as
// it was (the monitor where it was), waiting 0.5 s before the first try and twice as long after
// each failure, up to 5 s; the new connection and devices are then handed to the main thread
// (through `post`), which puts them in `run` and, when the run mixes a microphone in, opens its
// capture stream again into the same input (the engine's and the level's), the thread waiting
// as before between tries while it cannot. The keeper must go before `run` and before whatever
// `post` posts to.
class VirtualMicKeeper {
 public:
  using Post = std::function<void(std::function<void()>)>;
  VirtualMicKeeper(VirtualMicRun& run, Post post);
  // Ends the retries and joins the thread.
  ~VirtualMicKeeper();
  VirtualMicKeeper(const VirtualMicKeeper&) = delete;
  VirtualMicKeeper& operator=(const VirtualMicKeeper&) = delete;

 private:
  void Watch();
  void Lost();
  // Main thread: the monitor moved to a new default output, where it follows the default.
  void FollowDefault();
  // Main thread: opens the microphone's capture stream of the devices in `run`; when it cannot,
  // tries again after `wait` seconds.
  void Record(double wait);
  // sb-mic: after `wait` seconds, makes the devices from `options` again, or with none asks the
  // main thread to open the capture stream; `round` is the loss it is for.
  void Retry(std::optional<engine::VirtualMicOptions> options, double wait, int round);

  VirtualMicRun& run_;
  Post post_;
  // Whether the keeper is still there, for the tasks it posted.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool cancel_ = false;  // a new loss ends the wait to record the old devices' microphone
  // Main thread: the losses so far, so that a try posted for an earlier one is let go.
  int round_ = 0;
  std::thread thread_;
};

// The picker's switch for a virtual-microphone run: moves the monitor to the output of that name
// (the audio layer's, a sink's description; empty: the server's default, as it changes). False
// (logged) when the run has no monitor or the move fails.
std::function<bool(const std::string&)> MonitorSwitch(VirtualMicRun& run);
// The outputs the picker offers in a virtual-microphone run: the audio layer's, less the board's own sink.
std::vector<std::string> MonitorOutputs(const std::vector<std::string>& names);

// Connects and creates the microphone; the person hears the board on `output` (a name the audio
// layer lists; none: the default output). With --mic-through, opens the default microphone's
// capture at `micLevelDb`. Throws AudioRoutingError when there is no sound server, the
// microphone cannot be made or its capture cannot be opened.
VirtualMicRun StartVirtualMic(const CommandLine& cmd, const std::optional<std::string>& output,
                              double micLevelDb = 0.0);

}  // namespace soundboard
