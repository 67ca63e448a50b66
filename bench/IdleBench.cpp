// CPU use of the window app with the grid shown and nothing moving, over 10 s of idle time,
// next to a continuously drawing run of the same build (--continuous), start-up left out. Runs both under a
// private Xvfb display with the dummy audio driver and prints CPU seconds, frames drawn and
// the ratio. Usage: bench_idle [SECONDS]
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Measure {
  double cpuSeconds = 0;       // over the idle window only
  double totalCpuSeconds = 0;  // start-up included
  long framesDrawn = -1;
  int exitCode = -1;
};

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& log) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const auto& e : extraEnv) envStrings.push_back(e);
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

// CPU seconds (user + system) the process has used so far, from /proc.
double CpuSecondsOf(pid_t pid) {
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

constexpr double kSettleSeconds = 2.0;  // start-up and the first grid build, not measured

Measure RunApp(const std::string& binary, const std::string& display, const std::filesystem::path& dir,
               double seconds, bool continuous) {
  const auto script = dir / "idle.txt";
  // The grid is built within the first half second; then nothing moves until the quit.
  std::ofstream(script) << "wait " << seconds + kSettleSeconds + 1.0 << "\nquit\n";
  const auto log = (dir / (continuous ? "continuous.log" : "idle.log")).string();
  std::vector<std::string> args = {binary, "--log-level", "debug", "--data-dir", dir.string(), "--script", script.string()};
  if (continuous) args.push_back("--continuous");
  Measure m;
  const pid_t pid = Spawn(args, {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"}, log);
  if (pid < 0) return m;
  std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
  const double before = CpuSecondsOf(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  m.cpuSeconds = CpuSecondsOf(pid) - before;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.totalCpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  std::smatch match;
  const std::string s = text.str();
  if (std::regex_search(s, match, std::regex("frames drawn: ([0-9]+)"))) m.framesDrawn = std::stol(match[1]);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 10.0;
  const std::string binary = SOUNDBOARD_BINARY;
  const auto dir = std::filesystem::temp_directory_path() / ("soundboard-idle-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  int displayNumber = 140 + getpid() % 50;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(displayNumber))) ++displayNumber;
  const std::string display = ":" + std::to_string(displayNumber);
  const pid_t xvfb = Spawn({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, (dir / "xvfb.log").string());
  if (xvfb < 0) {
    std::fprintf(stderr, "bench_idle: Xvfb could not be started (install the xvfb package)\n");
    return 1;
  }
  for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(displayNumber)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  const Measure idle = RunApp(binary, display, dir, seconds, false);
  const Measure busy = RunApp(binary, display, dir, seconds, true);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);

  std::printf("idle grid in a window, %.0f s after start-up: %.3f CPU s (%.2f %% of a core); whole run %.3f CPU s, "
              "frames drawn %ld, exit %d\n",
              seconds, idle.cpuSeconds, 100.0 * idle.cpuSeconds / seconds, idle.totalCpuSeconds, idle.framesDrawn,
              idle.exitCode);
  std::printf("continuous drawing, same build, same %.0f s: %.3f CPU s (%.2f %% of a core); whole run %.3f CPU s, "
              "frames drawn %ld, exit %d\n",
              seconds, busy.cpuSeconds, 100.0 * busy.cpuSeconds / seconds, busy.totalCpuSeconds, busy.framesDrawn,
              busy.exitCode);
  if (idle.cpuSeconds > 0)
    std::printf("continuous / idle CPU = %.1fx\n", busy.cpuSeconds / idle.cpuSeconds);
  std::filesystem::remove_all(dir);
  return idle.exitCode == 0 && busy.exitCode == 0 ? 0 : 1;
}
