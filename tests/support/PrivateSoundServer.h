// A sound server of a test's own: a PulseAudio daemon started with no default script (-n), never
// exiting while idle, as the made-up user of its own scratch folder, whose "hardware" is two null
// sinks ("Speakers", the default, and "Headphones") and whose clients, which add Env() to their
// environment, reach it on a private socket; it stops when the object goes. Header-only, free of
// the test framework (the benchmarks use it too); one thread.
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
#include "tests/support/WaitFor.h"

namespace testsupport {

inline std::string ReadText(const std::filesystem::path& file) { return ReadWholeFile(file); }

class PrivateSoundServer {
 public:
  static bool Installed() { return OnPath("pulseaudio") && OnPath("pactl"); }

  // Starts the daemon on the scratch folder `dir` (made if missing), its start-up script ending with
  // the lines of `more`, and waits until it answers. Throws std::runtime_error with the daemon's
  // log when it does not.
  explicit PrivateSoundServer(const std::filesystem::path& dir, const std::string& more = "") : dir_(dir) {
    UserFolders(dir_).Make();
    std::ofstream(dir_ / "server.pa")
        << "load-module module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Speakers\n"
           "load-module module-null-sink sink_name=headphones rate=48000 "
           "sink_properties=device.description=Headphones\n"
           "load-module module-native-protocol-unix auth-anonymous=1\n"
           "set-default-sink speakers\n"
           "set-default-source speakers.monitor\n"
        << more;
    // As root the daemon warns that it is meant for --system, and runs all the same.
    daemon_ = std::make_unique<ChildProcess>(
        "pulseaudio", Options("server", Output::Together,
                              {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit",
                               "--log-target=stderr", "-F", (dir_ / "server.pa").string()}));
    if (!daemon_->started() ||
        !WaitFor([&] { return daemon_->Ended() || Pactl("info").find("Server Name") != std::string::npos; }, 60) ||
        daemon_->Ended()) {
      // No destructor runs for an object that was never made: a daemon that came up late goes here.
      daemon_->Kill();
      throw std::runtime_error("the private sound server did not start (" + daemon_->Describe() + "):\n" +
                               ReadText(Log()));
    }
  }
  ~PrivateSoundServer() {
    daemon_->Signal(SIGTERM);
    daemon_->Wait(20);
    if (daemon_->timedOut()) std::fprintf(stderr, "the private sound server had to be killed\n");
  }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // What a client of this server adds to its environment: the server's socket.
  std::map<std::string, std::optional<std::string>> Env() const {
    const auto runtime = UserFolders(dir_).runtime.string();
    return {{"PULSE_SERVER", "unix:" + runtime + "/native"}, {"PULSE_RUNTIME_PATH", runtime}};
  }
  // pactl's standard output for `args` (words separated by single spaces).
  std::string Pactl(const std::string& args) const {
    std::vector<std::string> words;
    for (std::size_t at = 0; at <= args.size();) {
      const auto space = std::min(args.find(' ', at), args.size());
      words.push_back(args.substr(at, space - at));
      at = space + 1;
    }
    return RunChild("pactl", Options("pactl", Output::Apart, words), 30).out;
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
  std::filesystem::path dir_;
  std::unique_ptr<ChildProcess> daemon_;
};

// Records a source of the server as 16-bit stereo at 48 kHz into `file` from construction until
// Stop.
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
