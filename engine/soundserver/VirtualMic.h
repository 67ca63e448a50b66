// The virtual microphone: on the sound server, a null sink the board plays into and a source named
// "Soundboard" that remaps the sink's monitor (call programs that hide monitors list it), with a
// loopback to the person's own output (on unless asked otherwise). With the default microphone
// mixed in (the board mixes it itself, through its limiter), the sink has four channels: the
// first pair the board, which the loopback plays, the second the board and the microphone, which
// "Soundboard" carries (boardChannels). Every module carries an owner property (process id and start time);
// before creating its own devices, the board unloads those whose owner has gone (a crashed run's
// leftovers) and leaves a living owner's alone. The devices go with the object. Start-up and exit
// only; the server must outlive the object.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/soundserver/SoundServer.h"

namespace engine {

// The microphone cannot be made as asked; the message says why.
class VirtualMicError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct VirtualMicOptions {
  // The board mixes the default source (the microphone) into the virtual one: the sink takes the
  // four channels of the board's split output.
  bool micThrough = false;
  // Plays the board on the person's own output too.
  bool monitor = true;
  // The sink the person hears the board on, where it stays; empty: the server's default sink, as
  // it changes.
  std::string monitorSink;
  // With micThrough: the server's names of the four channels the board's stream plays, in order
  // (the first pair the person's, the second the call's), which the sink takes as its own so that
  // the server copies the stream as it is.
  std::string boardChannelMap = "front-left,front-right,front-center,lfe";
};

// "PID:START": this process's id and its start time since boot, which together name it even after
// the id has been used again.
std::string ThisProcessOwner();
// True while the process that `owner` names is running (same id, same start time).
bool OwnerIsRunning(const std::string& owner);

class VirtualMic {
 public:
  static constexpr const char* kSourceName = "Soundboard";
  static constexpr const char* kSinkName = "soundboard_board";
  static constexpr const char* kSinkDescription = "Soundboard board output";
  // The device and stream property every module of ours carries.
  static constexpr const char* kOwnerProperty = "soundboard.owner";

  using OwnerCheck = std::function<bool(const std::string& owner)>;

  // The channels the board plays into the sink.
  int boardChannels() const { return microphone_.empty() ? 2 : 4; }

  // Removes leftovers, then creates the devices. Throws VirtualMicError (a living owner's
  // "Soundboard" already there, a name taken by something else, a microphone that would feed the
  // board's own sound back, a module that does not load) after unloading what it loaded.
  VirtualMic(SoundServer& server, const VirtualMicOptions& options, std::string owner = ThisProcessOwner(),
             OwnerCheck running = OwnerIsRunning);
  ~VirtualMic();
  VirtualMic(const VirtualMic&) = delete;
  VirtualMic& operator=(const VirtualMic&) = delete;

  // Unloads this object's modules, newest first; again is a no-op.
  void Remove();
  // Lets go of the modules without unloading them: the server that held them has gone.
  void Forget() {
    modules_.clear();
    monitorModule_.reset();
  }
  // The options that make these devices again as they are now (the monitor where it is now).
  VirtualMicOptions options() const { return options_; }

  // Modules of owners that had gone, unloaded before this one's were made.
  int leftoversRemoved() const { return leftoversRemoved_; }
  // The microphone the board mixes in (the default source's name; empty without micThrough) and
  // the sink the board is heard on (empty without the monitor).
  const std::string& microphone() const { return microphone_; }
  // While the monitor follows the server's default output: moves it to the default there is now
  // when that is another one (a server that does not move the monitor by itself), and returns the
  // new default's name; empty when nothing moved.
  std::string FollowDefault();
  const std::string& monitorSink() const { return monitorSink_; }
  // True while the monitor follows the server's default output (monitorSink is the one at start).
  bool monitorFollowsDefault() const { return monitorFollowsDefault_; }
  // Hears the board on `sink` from now on (empty: the server's default, as it changes), the
  // monitor's loopback made again for it. Throws VirtualMicError when the new one does not load;
  // the board is then heard nowhere else until the next move.
  void MoveMonitor(const std::string& sink);

 private:
  void RemoveLeftovers();
  void Create(const VirtualMicOptions& options);
  void Load(const std::string& module, const std::string& argument);
  void LoadMonitor();

  SoundServer& server_;
  std::string owner_;
  OwnerCheck running_;
  std::vector<std::uint32_t> modules_;  // in load order
  int leftoversRemoved_ = 0;
  std::string microphone_;
  std::string monitorSink_;
  bool monitorFollowsDefault_ = false;
  VirtualMicOptions options_;
  std::optional<std::uint32_t> monitorModule_;
};

// The owner a module's argument names (empty: none of ours).
std::string ModuleOwner(const std::string& argument);

}  // namespace engine
