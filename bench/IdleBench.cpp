// CPU use of the window app with the grid shown and nothing moving, over 10 s of idle time, next
// to two baselines in the same run: a continuously drawing run of the same build (--continuous)
// and the trivial SDL2 program's idle window without audio (the floor of an SDL window waiting for
// events); start-up is left out. All run under a private Xvfb display with the dummy audio driver;
// it prints CPU seconds, the app's frames drawn and the ratios. Usage: bench_idle [SECONDS]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

struct Measure {
  double cpuSeconds = 0;       // over the idle window only
  double totalCpuSeconds = 0;  // start-up included
  long framesDrawn = -1;       // the app only
  int exitCode = -1;
};

constexpr double kSettleSeconds = 2.0;  // start-up and the first grid build, not measured

// The CPU `pid` uses over `seconds` once it has settled.
double IdleCpu(pid_t pid, double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
  const double before = bench::CpuSecondsOf(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return bench::CpuSecondsOf(pid) - before;
}

// Waits for `pid` and fills in its exit code and total CPU time.
void Reap(pid_t pid, Measure& m) {
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.totalCpuSeconds =
      usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

Measure RunApp(const bench::PrivateXvfb& x, const std::filesystem::path& dir, double seconds, bool continuous) {
  const auto script = dir / "idle.txt";
  // The grid is built within the first half second; then nothing moves until the quit.
  std::ofstream(script) << "wait " << seconds + kSettleSeconds + 1.0 << "\nquit\n";
  const auto log = (dir / (continuous ? "continuous.log" : "idle.log")).string();
  std::vector<std::string> args = {SOUNDBOARD_BINARY, "--log-level", "debug", "--data-dir", dir.string(),
                                   "--script", script.string()};
  args.insert(args.end(), bench::kAppOptions.begin(), bench::kAppOptions.end());
  if (continuous) args.push_back("--continuous");
  Measure m;
  const pid_t pid = bench::Spawn(args, x.Environment(), log);
  if (pid < 0) return m;
  m.cpuSeconds = IdleCpu(pid, seconds);
  Reap(pid, m);
  std::smatch match;
  const std::string s = bench::ReadFile(log);
  if (std::regex_search(s, match, std::regex("frames drawn: ([0-9]+)"))) m.framesDrawn = std::stol(match[1]);
  return m;
}

Measure RunTrivial(const bench::PrivateXvfb& x, const std::filesystem::path& dir, double seconds) {
  Measure m;
  const pid_t pid = bench::Spawn({TRIVIAL_SDL_BINARY, "--no-audio"}, x.Environment(), (dir / "trivial.log").string());
  if (pid < 0) return m;
  m.cpuSeconds = IdleCpu(pid, seconds);
  kill(pid, SIGTERM);  // SDL turns it into a quit event
  Reap(pid, m);
  return m;
}

void Print(const char* what, double seconds, const Measure& m) {
  std::printf("%s, %.0f s after start-up: %.3f CPU s (%.2f %% of a core); whole run %.3f CPU s", what, seconds,
              m.cpuSeconds, 100.0 * m.cpuSeconds / seconds, m.totalCpuSeconds);
  if (m.framesDrawn >= 0) std::printf(", frames drawn %ld", m.framesDrawn);
  std::printf(", exit %d\n", m.exitCode);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 10.0;
  const auto dir = std::filesystem::temp_directory_path() / ("soundboard-idle-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const bench::PrivateXvfb x(140 + getpid() % 50, dir / "xvfb.log");
  if (!x.ok()) {
    std::fprintf(stderr, "bench_idle: Xvfb could not be started (install the xvfb package)\n");
    return 1;
  }

  if (!bench::PrepareReturningUser(SOUNDBOARD_BINARY, dir)) {
    std::fprintf(stderr, "bench_idle: the first run to close the consent panel failed (see %s)\n",
                 (dir / "first-run.log").c_str());
    return 1;
  }
  const Measure idle = RunApp(x, dir, seconds, false);
  const Measure busy = RunApp(x, dir, seconds, true);
  const Measure trivial = RunTrivial(x, dir, seconds);

  Print("idle grid in a window", seconds, idle);
  Print("continuous drawing, same build", seconds, busy);
  Print("trivial SDL2 window, idle, no audio", seconds, trivial);
  if (idle.cpuSeconds > 0) std::printf("continuous / idle CPU = %.1fx\n", busy.cpuSeconds / idle.cpuSeconds);
  if (trivial.cpuSeconds > 0) std::printf("idle / trivial idle CPU = %.1fx\n", idle.cpuSeconds / trivial.cpuSeconds);
  else std::printf("idle app %.3f CPU s against the trivial window's %.3f\n", idle.cpuSeconds, trivial.cpuSeconds);
  std::filesystem::remove_all(dir);
  return idle.exitCode == 0 && busy.exitCode == 0 && trivial.exitCode == 0 ? 0 : 1;
}
