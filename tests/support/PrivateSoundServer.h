// A sound server of a test's own, as the made-up user of its own scratch folder, whose "hardware"
// is two null sinks ("Speakers", the default, and "Headphones") and whose clients, which add Env()
// to their environment, reach it on a private socket; it stops when the object goes. Of two kinds:
// a PulseAudio daemon started with no default script (-n), never exiting while idle; or a PipeWire
// daemon with its session manager and its PulseAudio-protocol server, on a session bus of their
// own, as a desktop runs them. Header-only, free of the test framework (the benchmarks use it too);
// one thread.
#pragma once

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

inline std::string ReadText(const std::filesystem::path& file) { return ReadWholeFile(file); }

enum class SoundServerKind { PulseAudio, PipeWire };

inline const char* Name(SoundServerKind kind) {
  return kind == SoundServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
}

class PrivateSoundServer {
 public:
  static bool Installed(SoundServerKind kind = SoundServerKind::PulseAudio) {
    if (kind == SoundServerKind::PulseAudio) return OnPath("pulseaudio") && OnPath("pactl");
    return OnPath("pipewire") && OnPath("pipewire-pulse") && OnPath("wireplumber") && OnPath("dbus-daemon") &&
           OnPath("pactl");
  }

  // Starts the server on the scratch folder `dir` (made if missing), sets it up with the lines of
  // its start-up script, which ends with those of `more` (commands pactl takes, one per line), and
  // waits until it answers. Throws std::runtime_error with the servers' logs when it does not.
  explicit PrivateSoundServer(const std::filesystem::path& dir, const std::string& more = "",
                              SoundServerKind kind = SoundServerKind::PulseAudio)
      : dir_(dir), kind_(kind) {
    UserFolders(dir_).Make();
    const std::string script =
        "load-module module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Speakers\n"
        "load-module module-null-sink sink_name=headphones rate=48000 sink_properties=device.description=Headphones\n"
        "set-default-sink speakers\n"
        "set-default-source speakers.monitor\n" +
        more;
    try {
      if (kind_ == SoundServerKind::PulseAudio) StartPulseAudio(script);
      else StartPipeWire(script);
    } catch (...) {
      // No destructor runs for an object that was never made: the daemons that did start go here.
      Stop();
      throw;
    }
  }
  ~PrivateSoundServer() { Stop(); }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // What a client of this server adds to its environment: the server's sockets. A PipeWire
  // server's clients reach both of its protocols, as on a desktop that runs it.
  std::map<std::string, std::optional<std::string>> Env() const {
    const auto runtime = UserFolders(dir_).runtime.string();
    if (kind_ == SoundServerKind::PipeWire)
      return {{"PULSE_SERVER", "unix:" + runtime + "/pulse/native"},
              {"PULSE_RUNTIME_PATH", runtime + "/pulse"},
              {"PIPEWIRE_RUNTIME_DIR", runtime}};
    return {{"PULSE_SERVER", "unix:" + runtime + "/native"}, {"PULSE_RUNTIME_PATH", runtime}};
  }
  SoundServerKind kind() const { return kind_; }
  // Runs each line of `lines` (pactl's commands, one per line) and throws when one fails: the
  // session manager of a PipeWire server takes a moment to make a new device a default.
  void Script(const std::string& lines) const {
    for (std::size_t at = 0; at < lines.size();) {
      const auto end = std::min(lines.find('\n', at), lines.size());
      const std::string line = lines.substr(at, end - at);
      at = end + 1;
      if (line.empty()) continue;
      if (!WaitFor([&] { return RunChild("pactl", Options("pactl", Output::Apart, Words(line)), 30).exitCode == 0; },
                   30))
        Fail("pactl " + line + " failed");
    }
  }
  // pactl's standard output for `args` (words separated by single spaces).
  std::string Pactl(const std::string& args) const {
    return RunChild("pactl", Options("pactl", Output::Apart, Words(args)), 30).out;
  }
  // Lines of `pactl list short sources` (or sinks, modules, ...) whose second field is `name`.
  int CountShort(const std::string& what, const std::string& name) const {
    const std::string list = Pactl("list short " + what);
    int count = 0;
    for (std::size_t at = 0; (at = list.find("\t" + name + "\t", at)) != std::string::npos; ++at) ++count;
    return count;
  }
  const std::filesystem::path& dir() const { return dir_; }
  std::string Log() const { return (dir_ / "server.log").string(); }
  // Every log of the server's daemons, each under its name.
  std::string Logs() const {
    std::string logs;
    for (const auto& daemon : daemons_)
      logs += "--- " + daemon.first + ":\n" + ReadText(dir_ / (daemon.first + ".log"));
    return logs;
  }

  // A child of the server's own user (its scratch folder) with the server's environment.
  ChildOptions Options(const std::string& name, Output output, std::vector<std::string> args) const {
    ChildOptions options;
    options.scratch = dir_;
    options.name = name;
    options.output = output;
    options.args = std::move(args);
    options.env = Env();
    return options;
  }

 private:
  // Starts `program` as the daemon `name`, its output in <name>.log.
  ChildProcess& Daemon(const std::string& name, const std::string& program, std::vector<std::string> args,
                       std::map<std::string, std::optional<std::string>> env = {}) {
    auto options = Options(name, Output::Together, std::move(args));
    for (auto& [key, value] : env) options.env[key] = std::move(value);
    daemons_.emplace_back(name, std::make_unique<ChildProcess>(program, options));
    auto& daemon = *daemons_.back().second;
    if (!daemon.started()) Fail(name + " did not start (" + daemon.Describe() + ")");
    return daemon;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("the private sound server: " + what + ":\n" + Logs());
  }
  // Waits until the server answers pactl, or a daemon ends.
  void AwaitAnswer() {
    const auto ended = [&] {
      return std::any_of(daemons_.begin(), daemons_.end(), [](const auto& daemon) { return daemon.second->Ended(); });
    };
    if (!WaitFor([&] { return ended() || Pactl("info").find("Server Name") != std::string::npos; }, 60) || ended())
      Fail("it does not answer");
  }

  void StartPulseAudio(const std::string& script) {
    std::ofstream(dir_ / "server.pa") << "load-module module-native-protocol-unix auth-anonymous=1\n" << script;
    // As root the daemon warns that it is meant for --system, and runs all the same.
    Daemon("server", "pulseaudio",
           {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit",
            "--log-target=stderr", "-F", (dir_ / "server.pa").string()});
    AwaitAnswer();
  }

  // The daemons a PipeWire desktop runs, on a session bus of their own (the session manager needs
  // one), with its ALSA, camera and Bluetooth monitors off, so that the test's null sinks are its
  // only devices, and without restoring streams to where an earlier stream of the same program
  // went (every recorder is "parec"). Its "hardware" is made through pactl, as the PulseAudio
  // script makes it.
  void StartPipeWire(const std::string& script) {
    const UserFolders user(dir_);
    const auto wireplumber = user.config / "wireplumber";
    std::filesystem::create_directories(wireplumber / "main.lua.d");
    std::filesystem::create_directories(wireplumber / "bluetooth.lua.d");
    std::ofstream(wireplumber / "main.lua.d" / "60-private-server.lua")
        << "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n"
           "stream_defaults.enabled = false\n";
    std::ofstream(wireplumber / "bluetooth.lua.d" / "60-private-server.lua") << "bluez_monitor.enabled = false\n";
    bus_ = std::make_unique<PrivateSessionBus>(user.runtime);
    if (bus_->address().empty()) Fail("the session bus did not come up:\n" + bus_->log());
    const auto env = bus_->Env();
    Daemon("server", "pipewire", {}, env);
    if (!WaitFor([&] { return std::filesystem::exists(user.runtime / "pipewire-0"); }, 30))
      Fail("pipewire did not come up");
    Daemon("session", "wireplumber", {}, env);
    Daemon("pulse", "pipewire-pulse", {}, env);
    AwaitAnswer();
    for (std::size_t at = 0; at < script.size();) {
      const auto end = std::min(script.find('\n', at), script.size());
      const std::string line = script.substr(at, end - at);
      at = end + 1;
      if (line.empty()) continue;
      // The session manager makes the defaults known once it has seen the node.
      if (!WaitFor([&] { return RunChild("pactl", Options("pactl", Output::Apart, Words(line)), 30).exitCode == 0; },
                   30))
        Fail("pactl " + line + " failed");
    }
  }
  static std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at <= line.size();) {
      const auto space = std::min(line.find(' ', at), line.size());
      words.push_back(line.substr(at, space - at));
      at = space + 1;
    }
    return words;
  }
  // Ends the daemons, the last started first.
  void Stop() {
    for (auto daemon = daemons_.rbegin(); daemon != daemons_.rend(); ++daemon) {
      daemon->second->Signal(SIGTERM);
      daemon->second->Wait(20);
      if (daemon->second->timedOut())
        std::fprintf(stderr, "the private sound server's %s had to be killed\n", daemon->first.c_str());
    }
    daemons_.clear();
    bus_.reset();
  }

  std::filesystem::path dir_;
  SoundServerKind kind_;
  std::vector<std::pair<std::string, std::unique_ptr<ChildProcess>>> daemons_;
  std::unique_ptr<PrivateSessionBus> bus_;  // a PipeWire server's, which ends after its daemons
};

// A microphone of the test's own on either kind of server: a real source ("testmic", not a monitor)
// remapped from a null sink that TestMicrophone feeds with a steady 440 Hz tone at half of full
// scale (-6 dBFS). The server's script makes it with these lines, and makes it the default source.
inline const char* const kTestMicrophone =
    "load-module module-null-sink sink_name=micfeed rate=48000 sink_properties=device.description=Micfeed\n"
    "load-module module-remap-source master=micfeed.monitor source_name=testmic\n"
    "set-default-source testmic\n";

// Plays the test microphone's tone into its sink until it goes, over and over.
class TestMicrophone {
 public:
  explicit TestMicrophone(const PrivateSoundServer& server) {
    const auto tone = server.dir() / "testmic.raw";
    if (!std::filesystem::exists(tone)) {
      std::ofstream out(tone, std::ios::binary);
      // Ten seconds, a whole number of periods, so that the loop joins without a click.
      for (int i = 0; i < 48000 * 10; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(16384.0 * std::sin(2 * M_PI * 440.0 * i / 48000.0)));
        out.write(reinterpret_cast<const char*>(&v), sizeof v).write(reinterpret_cast<const char*>(&v), sizeof v);
      }
    }
    player_ = std::make_unique<ChildProcess>(
        "sh", server.Options("testmic", Output::Together,
                             {"-c",
                              "while pacat --device=micfeed --raw --format=s16le --rate=48000 --channels=2 \"$0\"; "
                              "do :; done",
                              tone.string()}));
  }

 private:
  std::unique_ptr<ChildProcess> player_;
};

// Records a source of the server as 16-bit stereo at 48 kHz into `file` from construction until
// Stop. A source that goes hands the recording to the default source.
class SourceRecording {
 public:
  SourceRecording(const PrivateSoundServer& server, const std::string& source, const std::filesystem::path& file)
      : file_(file) {
    auto options =
        server.Options("parec", Output::Apart,
                       {"-d", source, "--raw", "--format=s16le", "--rate=48000", "--channels=2", "--latency-msec=10"});
    options.outFile = file;
    options.errFile = file.string() + ".log";
    parec_ = std::make_unique<ChildProcess>("parec", options);
  }
  ~SourceRecording() { Stop(); }
  SourceRecording(const SourceRecording&) = delete;
  SourceRecording& operator=(const SourceRecording&) = delete;

  // Ends the recording (SIGINT, as at a terminal) and waits for parec to write what it has.
  void Stop() {
    parec_->Signal(SIGINT);
    parec_->Wait(10);
  }
  // The loudest sample so far, 0 to 1.
  float Peak() const {
    std::ifstream in(file_, std::ios::binary);
    float peak = 0;
    for (std::int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);)
      peak = std::max(peak, std::abs(static_cast<float>(v)) / 32768.0f);
    return peak;
  }
  std::size_t Frames() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file_, ec);
    return ec ? 0 : size / 4;
  }

 private:
  std::filesystem::path file_;
  std::unique_ptr<ChildProcess> parec_;
};

}  // namespace testsupport
