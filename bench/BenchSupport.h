// What the window benchmarks share: starting a program with extra environment (over the inherited
// one) and its output in a file, a private Xvfb display, a process's CPU time from /proc, the steady
// clock in nanoseconds (the clock the programs' timing lines use), reading a log and its
// first-sound lines, and min / median of a few samples. Header-only; one benchmark process at a
// time uses it from its main thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

inline std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The name of a "NAME=value" entry (all of it when there is no "=").
inline std::string_view EnvName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with `extraEnv` ("NAME=value") over it: a variable of `extraEnv`
// replaces the inherited one of the same name, since a program reads the first of two.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extraEnv) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string_view name = EnvName(*e);
    if (std::none_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) { return EnvName(x) == name; }))
      envStrings.emplace_back(*e);
  }
  envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
  return envStrings;
}

// Starts `args` (searched on PATH) with this process's environment and `extraEnv` over it
// (EnvironmentWith), standard output and error into `log` when one is given. Returns the pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                   const std::string& log = {}) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = EnvironmentWith(extraEnv);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!log.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for `pid` to end; its exit code, or -1 when it did not exit normally.
inline int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The options every measured run of the app takes: no ad network, so that no banner arrives after the
// grid and the figures are those of the board itself.
inline const std::vector<std::string> kAppOptions = {"--ads-config", "none"};

// Makes `dataDir` that of a returning user: a headless run of `app` closes the first-run consent panel,
// so that the measured runs open on the grid, as every run after the first does. False on failure.
inline bool PrepareReturningUser(const std::string& app, const std::filesystem::path& dataDir) {
  std::filesystem::create_directories(dataDir);
  const auto script = dataDir / "first-run.txt";
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nquit\n";
  std::vector<std::string> args = {app, "--headless", "--data-dir", dataDir.string(), "--script", script.string()};
  args.insert(args.end(), kAppOptions.begin(), kAppOptions.end());
  const pid_t pid = Spawn(args, {}, (dataDir / "first-run.log").string());
  return pid >= 0 && Wait(pid) == 0;
}

// CPU seconds (user + system) the process has used so far, from /proc.
inline double CpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) {
      stime = std::stod(field);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The steady times of the app's "timing: first sound at N ns" log lines (each voice the audio
// thread started, in window runs logging at debug level), in order.
inline std::vector<std::int64_t> FirstSoundsIn(const std::string& log) {
  static const std::regex line("timing: first sound at ([0-9]+) ns");
  std::vector<std::int64_t> sounds;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    sounds.push_back(std::stoll((*it)[1]));
  return sounds;
}

// Polls `condition` every `poll` (a few milliseconds unless told) for up to `seconds`; its last answer.
template <class F>
bool WaitFor(F&& condition, double seconds, std::chrono::microseconds poll = std::chrono::milliseconds(2)) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(poll);
  }
  return condition();
}

// A private X server for the benchmark's windows, on the first free display from `first`; stopped
// when it goes. Check ok() before use.
class PrivateXvfb {
 public:
  PrivateXvfb(int first, const std::filesystem::path& log) {
    int number = first;
    while (std::filesystem::exists(Socket(number))) ++number;
    display_ = std::string(":").append(std::to_string(number));  // (GCC 12 warns, wrongly, on ":" + string)
    pid_ = Spawn({"Xvfb", display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, log.string());
    if (pid_ > 0) ok_ = WaitFor([&] { return std::filesystem::exists(Socket(number)); }, 5);
  }
  ~PrivateXvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  bool ok() const { return ok_; }
  const std::string& display() const { return display_; }
  // The environment a window program under test gets: this display and SDL's dummy audio driver.
  std::vector<std::string> Environment() const { return {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}; }

 private:
  static std::string Socket(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

  std::string display_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

struct Spread {
  double min = 0;
  double median = 0;
  bool empty = true;
};

inline Spread SpreadOf(std::vector<double> samples) {
  Spread s;
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  s.min = samples.front();
  const std::size_t n = samples.size();
  s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  s.empty = false;
  return s;
}

}  // namespace bench
