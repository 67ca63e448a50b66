// A sound server of a test's own: a PulseAudio daemon started with no default script (-n), never
// exiting while idle, in a temporary runtime folder with HOME and XDG_CONFIG_HOME of its own, whose
// "hardware" is two null sinks ("Speakers", the default, and "Headphones") and whose clients reach
// it on a private socket. It stops when the object goes. The processes a test runs against it take
// Env(). Header-only, free of the test framework (the benchmarks use it too); one thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/WaitFor.h"

extern char** environ;

namespace testsupport {

// Starts `args` (searched on PATH) with this process's environment changed by `extraEnv`
// ("NAME=value"; a later one wins over an earlier one and over the environment's), standard output to `out` and standard error to `err` (none: inherited; the same file: both in
// it). Returns the pid, or -1.
inline pid_t SpawnWith(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                       const std::string& out = {}, const std::string& err = {}) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const auto& entry : extraEnv) {
    std::erase_if(envStrings, [&](const std::string& old) { return nameOf(old) == nameOf(entry); });
    envStrings.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!err.empty() && err == out) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else if (!err.empty()) posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit code of `pid` once it has ended within `seconds` (-1: killed by a signal; -2: still
// running after that long, and then killed).
inline int WaitExit(pid_t pid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PrivateSoundServer {
 public:
  static bool Installed() { return std::system("command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1") == 0; }

  // Starts the daemon in `dir` (made if missing) and waits until it answers. Throws
  // std::runtime_error with the daemon's log when it does not.
  explicit PrivateSoundServer(const std::filesystem::path& dir) : dir_(dir) {
    namespace fs = std::filesystem;
    for (const char* sub : {"runtime", "home", "config"}) fs::create_directories(dir_ / sub);
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    std::ofstream(dir_ / "server.pa")
        << "load-module module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Speakers\n"
           "load-module module-null-sink sink_name=headphones rate=48000 sink_properties=device.description=Headphones\n"
           "load-module module-native-protocol-unix auth-anonymous=1\n"
           "set-default-sink speakers\n"
           "set-default-source speakers.monitor\n";
    // As root the daemon warns that it is meant for --system, and runs all the same.
    pid_ = SpawnWith({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                      "--disallow-exit", "--log-target=stderr", "-F", (dir_ / "server.pa").string()},
                     Env(), Log(), Log());
    if (pid_ <= 0 || !WaitFor([&] { return Pactl("info").find("Server Name") != std::string::npos; }, 60)) {
      // No destructor runs for an object that was never made: a daemon that came up late goes here.
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        WaitExit(pid_, 10);
      }
      throw std::runtime_error("the private sound server did not start:\n" + ReadText(Log()));
    }
  }
  ~PrivateSoundServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (WaitExit(pid_, 20) == -2) std::fprintf(stderr, "the private sound server had to be killed\n");
  }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // What a client of this server needs, and nothing of the real user's.
  std::vector<std::string> Env() const {
    const auto runtime = (dir_ / "runtime").string();
    return {"PULSE_SERVER=unix:" + runtime + "/native", "PULSE_RUNTIME_PATH=" + runtime, "XDG_RUNTIME_DIR=" + runtime,
            "HOME=" + (dir_ / "home").string(), "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  }
  // pactl's standard output for `args` (shell words).
  std::string Pactl(const std::string& args) const {
    std::string command = "env";
    for (const auto& e : Env()) command += " '" + e + "'";
    command += " pactl " + args + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
      pclose(pipe);
    }
    return out;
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

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

// Records a source of the server as 16-bit stereo at 48 kHz from construction until Stop.
class SourceRecording {
 public:
  SourceRecording(const PrivateSoundServer& server, const std::string& source, const std::filesystem::path& file)
      : file_(file) {
    pid_ = SpawnWith({"parec", "-d", source, "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                      "--latency-msec=10"},
                     server.Env(), file.string(), file.string() + ".log");
  }
  ~SourceRecording() { Stop(); }
  SourceRecording(const SourceRecording&) = delete;
  SourceRecording& operator=(const SourceRecording&) = delete;

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGINT);
    WaitExit(pid_, 10);
    pid_ = -1;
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
  pid_t pid_ = -1;
};

}  // namespace testsupport
