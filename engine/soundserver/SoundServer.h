// A narrow view of the desktop's sound server, as the virtual microphone needs it: the default
// devices, the loaded modules, the sinks and sources, loading and unloading a module. Calls are
// synchronous and meant for start-up and exit, never for a frame. One object belongs to one
// thread at a time; the real implementation (libpulse) is in PulseSoundServer, tests use a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// No sound server to talk to (none running, or it refused us); the message says which.
class SoundServerUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server refused a request (a module that does not load, say); the message says which.
class SoundServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServerDefaults {
  std::string sink;    // the default output's name; empty: none
  std::string source;  // the default input's name; empty: none
};

struct ServerModule {
  std::uint32_t index = 0;
  std::string name;      // "module-null-sink", ...
  std::string argument;  // as it was loaded
};

struct ServerDevice {
  std::string name;
  std::string description;
  bool isMonitor = false;  // a source that monitors a sink
  std::map<std::string, std::string> properties;
};

class SoundServer {
 public:
  virtual ~SoundServer() = default;

  virtual ServerDefaults Defaults() = 0;
  virtual std::vector<ServerModule> Modules() = 0;
  virtual std::vector<ServerDevice> Sinks() = 0;
  virtual std::vector<ServerDevice> Sources() = 0;
  // The new module's index. Throws SoundServerError naming the module when it does not load.
  virtual std::uint32_t LoadModule(const std::string& name, const std::string& argument) = 0;
  // A module that is no longer loaded is no error.
  virtual void UnloadModule(std::uint32_t index) = 0;
  // `lost` is called once, on the client library's thread, when a ready connection goes (the
  // server ended or dropped us); it must return at once and call nothing on this object. Null:
  // none. The object is of no more use then; a new connection is made in its place.
  virtual void SetOnLost(std::function<void()> lost) { (void)lost; }
  // `changed` is called on the client library's thread each time the server's own settings change
  // (its default output or input among them); the same rules as for `lost`. Null: none.
  virtual void SetOnServerChanged(std::function<void()> changed) { (void)changed; }
};

// Connects to the user's sound server (the libpulse protocol, which PipeWire's server speaks too),
// without starting one. Throws SoundServerUnavailable when there is none.
std::unique_ptr<SoundServer> ConnectSoundServer(const std::string& clientName);

}  // namespace engine
