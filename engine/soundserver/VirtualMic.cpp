// Creation and removal of the virtual microphone's modules, and the owner marks that tell a
// crashed run's leftovers from a running board's devices.
#include "engine/soundserver/VirtualMic.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Field 22 of /proc/PID/stat, the start time in clock ticks since boot; empty when unreadable.
// The command name (field 2) may hold spaces and parentheses, so fields are counted after its
// last ')'.
std::string StartTime(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return "";
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) return field;
  return "";
}

// Module arguments: `key=value` pairs, where a value may be quoted; property lists nest a second
// level of quotes inside single ones. Our names and marks hold no quotes or backslashes.
std::string Properties(const std::string& description, const std::string& owner) {
  return "device.description=\"" + description + "\" " + VirtualMic::kOwnerProperty + "=" + owner;
}

std::string StreamProperties(const std::string& name, const std::string& owner, const std::string& more = "") {
  return "'media.name=\"" + name + "\" " + std::string(VirtualMic::kOwnerProperty) + "=" + owner + more + "'";
}

// Loopbacks first, then the remapped source, then the sink, so that no stream is ever moved to
// another device while its own goes away.
int RemovalRank(const std::string& module) {
  if (module == "module-loopback") return 0;
  if (module == "module-remap-source") return 1;
  return 2;
}

}  // namespace

std::string ThisProcessOwner() {
  const long pid = static_cast<long>(getpid());
  return std::to_string(pid) + ":" + StartTime(pid);
}

bool OwnerIsRunning(const std::string& owner) {
  const auto colon = owner.find(':');
  long pid = 0;
  try {
    pid = std::stol(owner.substr(0, colon));
  } catch (const std::exception&) {
    return false;
  }
  if (pid <= 0) return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // Without a start time to compare (no /proc), a process of that id counts as the owner.
  const std::string start = colon == std::string::npos ? "" : owner.substr(colon + 1);
  const std::string now = StartTime(pid);
  return start.empty() || now.empty() || start == now;
}

std::string ModuleOwner(const std::string& argument) {
  const std::string key = std::string(VirtualMic::kOwnerProperty) + "=";
  const auto at = argument.find(key);
  if (at == std::string::npos) return "";
  const auto begin = at + key.size();
  const auto end = argument.find_first_not_of("0123456789:", begin);
  return argument.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

VirtualMic::VirtualMic(SoundServer& server, const VirtualMicOptions& options, std::string owner, OwnerCheck running)
    : server_(server), owner_(std::move(owner)), running_(std::move(running)), options_(options) {
  RemoveLeftovers();
  try {
    Create(options);
  } catch (...) {
    Remove();
    throw;
  }
}

VirtualMic::~VirtualMic() { Remove(); }

void VirtualMic::Remove() {
  while (!modules_.empty()) {
    const auto index = modules_.back();
    modules_.pop_back();
    try {
      server_.UnloadModule(index);
    } catch (const std::exception& e) {
      Log::Error(std::string("virtual microphone: ") + e.what());
    }
  }
}

void VirtualMic::RemoveLeftovers() {
  std::vector<ServerModule> leftovers;
  for (const auto& module : server_.Modules()) {
    const auto owner = ModuleOwner(module.argument);
    if (owner.empty()) continue;
    if (running_(owner)) {
      if (module.name == "module-remap-source")
        throw VirtualMicError("the virtual microphone \"" + std::string(kSourceName) +
                              "\" belongs to another running soundboard (process " + owner.substr(0, owner.find(':')) +
                              ")");
      continue;
    }
    leftovers.push_back(module);
  }
  std::stable_sort(leftovers.begin(), leftovers.end(),
                   [](const auto& a, const auto& b) { return RemovalRank(a.name) < RemovalRank(b.name); });
  for (const auto& module : leftovers) {
    server_.UnloadModule(module.index);
    ++leftoversRemoved_;
  }
  if (leftoversRemoved_ > 0)
    Log::Info("virtual microphone: removed " + std::to_string(leftoversRemoved_) +
              " module(s) left by a soundboard that is no longer running");
}

void VirtualMic::Create(const VirtualMicOptions& options) {
  for (const auto& source : server_.Sources())
    if (source.name == kSourceName)
      throw VirtualMicError("a source named \"" + std::string(kSourceName) +
                            "\" exists already and is not the board's: remove it or rename it");
  for (const auto& sink : server_.Sinks())
    if (sink.name == kSinkName)
      throw VirtualMicError("a sink named \"" + std::string(kSinkName) + "\" exists already and is not this board's");

  const auto defaults = server_.Defaults();
  if (options.micThrough) {
    if (defaults.source.empty()) throw VirtualMicError("--mic-through: the sound server has no default microphone");
    for (const auto& source : server_.Sources()) {
      if (source.name != defaults.source) continue;
      // A monitor carries an output's sound, ours among them once the monitor loopback runs: mixed
      // in, it would feed the board back into itself.
      if (source.isMonitor || source.properties.count(kOwnerProperty))
        throw VirtualMicError("--mic-through: the default source \"" + source.name +
                              "\" is not a microphone but an output's monitor; mixing it in would feed the "
                              "board's sound back; choose a microphone as the default source");
    }
    microphone_ = defaults.source;
  }
  if (options.monitor) {
    monitorFollowsDefault_ = options.monitorSink.empty();
    monitorSink_ = monitorFollowsDefault_ ? defaults.sink : options.monitorSink;
    if (monitorSink_.empty()) Log::Info("virtual microphone: no default output to hear the board on");
  }

  // With the microphone mixed in, the board plays four channels into the sink: the first pair the
  // board alone, which the person hears, the second the board and the microphone, which the call
  // hears. The sink's channel map is the board stream's own, so that the server copies the stream
  // as it is, and nothing remixes one pair into the other.
  const bool split = options.micThrough;
  const auto secondPair = options.boardChannelMap.find(',', options.boardChannelMap.find(',') + 1);
  if (split && (secondPair == std::string::npos ||
                std::count(options.boardChannelMap.begin(), options.boardChannelMap.end(), ',') != 3))
    throw VirtualMicError("the board's channel map \"" + options.boardChannelMap + "\" does not name four channels");
  const std::string channels = split ? " channels=4 channel_map=" + options.boardChannelMap : " channels=2";
  const std::string callPair = split ? options.boardChannelMap.substr(secondPair + 1) : "";
  const std::string pair = " channel_map=front-left,front-right remix=no";
  Load("module-null-sink", std::string("sink_name=") + kSinkName + " rate=48000" + channels + " sink_properties='" +
                               Properties(kSinkDescription, owner_) + "'");
  Load("module-remap-source", std::string("master=") + kSinkName + ".monitor source_name=" + kSourceName +
                                  (split ? " master_channel_map=" + callPair + pair : "") + " source_properties='" +
                                  Properties(kSourceName, owner_) +
                                  " device.class=sound device.icon_name=audio-input-microphone'");
  if (!monitorSink_.empty()) LoadMonitor();
}

// The monitor's loopback names its sink only for a chosen output, where it stays; without one it
// goes to the server's default and moves with it (to the new default, or when the default goes).
void VirtualMic::LoadMonitor() {
  const std::string sink = monitorFollowsDefault_ ? "" : " sink=" + monitorSink_ + " sink_dont_move=true";
  // With the microphone mixed in, the person hears the sink's first pair only: the board alone.
  // remix=no keeps PulseAudio from mixing the other pair in; a PipeWire server applies it to the
  // playing side alone, and takes the recording side's own property for the same.
  const std::string channels = options_.micThrough ? " channels=2 channel_map=front-left,front-right remix=no" : "";
  const std::string noRemix = options_.micThrough ? " stream.dont-remix=true" : "";
  Load("module-loopback", std::string("source=") + kSinkName + ".monitor" + sink + channels +
                              " latency_msec=20 source_dont_move=true sink_input_properties=" +
                              StreamProperties("Soundboard monitor", owner_) +
                              " source_output_properties=" + StreamProperties("Soundboard monitor", owner_, noRemix));
  monitorModule_ = modules_.back();
}

void VirtualMic::MoveMonitor(const std::string& sink) {
  if (monitorModule_) {
    const auto index = *monitorModule_;
    monitorModule_.reset();
    modules_.erase(std::remove(modules_.begin(), modules_.end(), index), modules_.end());
    server_.UnloadModule(index);
  }
  monitorFollowsDefault_ = sink.empty();
  options_.monitorSink = sink;
  monitorSink_ = monitorFollowsDefault_ ? server_.Defaults().sink : sink;
  if (!monitorSink_.empty()) LoadMonitor();
}

std::string VirtualMic::FollowDefault() {
  if (!monitorFollowsDefault_) return "";
  const std::string sink = server_.Defaults().sink;
  if (sink.empty() || sink == monitorSink_) return "";
  MoveMonitor("");
  return monitorSink_;
}

void VirtualMic::Load(const std::string& module, const std::string& argument) {
  try {
    modules_.push_back(server_.LoadModule(module, argument));
  } catch (const SoundServerError& e) {
    throw VirtualMicError(e.what());
  }
}

}  // namespace engine
