// CPU use and wake-ups of the window app with the grid shown and nothing moving, over a stretch of
// idle time, next to two baselines in the same round: a continuously drawing run of the same build
// (--continuous) and the trivial SDL2 program's idle window without audio (the floor of an SDL
// window waiting for events); start-up is left out. CPU time (the scheduler's nanoseconds) and
// wake-ups (voluntary context switches) are summed over the process's threads
// (/proc/PID/task/*/schedstat and status) over the stretch, and counted per thread: the app's own
// threads (the main thread and those it names "sb-...") apart from the libraries' (SDL's, the GL
// driver's). Frames are those presented in the stretch. All run under a private Xvfb display with
// the dummy audio driver; it prints CPU seconds, wake-ups, each thread's wake-ups a second, frames
// and the ratios, and the rows of the benchmark table over the rounds.
// Usage: bench_idle [SECONDS [ROUNDS]]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchTable.h"

namespace {

// One thread over the idle stretch.
struct ThreadWakeUps {
  std::string name;  // "main" for the process's first thread
  long tid = 0;
  double wakeUps = 0;
  bool ours = false;  // the main thread, or one named "sb-..."
};

struct Measure {
  double cpuSeconds = 0;               // over the idle window only
  double totalCpuSeconds = 0;          // start-up included
  double wakeUps = 0;                  // over the idle window only, all threads
  double ourWakeUps = 0;               // over the idle window only, the app's own threads
  std::vector<ThreadWakeUps> threads;  // every thread alive at the stretch's end
  long framesDrawn = -1;               // the app only, the whole run
  long framesIdle = -1;                // the app only: presented in the idle window
  int exitCode = -1;
};

constexpr double kSettleSeconds = 2.0;  // start-up and the first grid build, not measured

// Voluntary context switches of each thread of `pid` so far, by thread id, with the thread's name
// ("main" for the first thread, whose name is the program's): each is a sleep the thread woke from.
std::map<long, ThreadWakeUps> WakeUpsByThread(pid_t pid) {
  std::map<long, ThreadWakeUps> threads;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    ThreadWakeUps t;
    t.tid = std::stol(task.path().filename().string());
    std::getline(std::ifstream(task.path() / "comm"), t.name);
    if (t.tid == pid) t.name = "main";
    t.ours = t.tid == pid || t.name.rfind("sb-", 0) == 0;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.wakeUps = std::stod(line.substr(24));
    threads[t.tid] = t;
  }
  return threads;
}

// CPU seconds every thread of `pid` has run so far, from the scheduler's nanosecond counts
// (/proc/PID/task/*/schedstat): an idle stretch uses less than the clock ticks of /proc/PID/stat.
double RunSecondsOfThreads(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    double running = 0;
    if (std::ifstream(task.path() / "schedstat") >> running) ns += running;
  }
  return ns / 1e9;
}

// The CPU and the wake-ups of `pid` over `seconds` once it has settled; the stretch's ends on the
// steady clock.
void MeasureIdle(pid_t pid, double seconds, Measure& m, std::int64_t& from, std::int64_t& to) {
  std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
  const double cpu = RunSecondsOfThreads(pid);
  const auto before = WakeUpsByThread(pid);
  from = bench::SteadyNs();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  to = bench::SteadyNs();
  m.cpuSeconds = RunSecondsOfThreads(pid) - cpu;
  // A thread that started in the stretch counts from zero; one that ended is not counted.
  for (auto [tid, thread] : WakeUpsByThread(pid)) {
    const auto was = before.find(tid);
    thread.wakeUps -= was == before.end() ? 0 : was->second.wakeUps;
    m.wakeUps += thread.wakeUps;
    if (thread.ours) m.ourWakeUps += thread.wakeUps;
    m.threads.push_back(thread);
  }
}

// Our threads one by one, "name (tid) N/s, ...", waking or not.
std::string OurThreads(const Measure& m, double seconds) {
  std::string out;
  for (const auto& t : m.threads) {
    if (!t.ours) continue;
    char figure[32];
    std::snprintf(figure, sizeof figure, " %.1f/s", t.wakeUps / seconds);
    out += (out.empty() ? "" : ", ") + t.name + " (" + std::to_string(t.tid) + ")" + figure;
  }
  return out.empty() ? "none" : out;
}

// The other threads by name, their numbers left out ("llvmpipe-N x15 0.0/s"); those that kept the
// program's own name (`program`) were never named by whoever started them.
std::string OtherThreads(const Measure& m, const std::string& program, double seconds) {
  std::map<std::string, std::pair<int, double>> groups;
  for (const auto& t : m.threads) {
    if (t.ours) continue;
    std::string name = t.name == program ? "unnamed" : t.name;
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (name != t.name && name != "unnamed") name += "N";
    auto& [count, wakeUps] = groups[name];
    ++count;
    wakeUps += t.wakeUps;
  }
  std::string out;
  for (const auto& [name, group] : groups) {
    char figure[64];
    std::snprintf(figure, sizeof figure, " x%d %.1f/s", group.first, group.second / seconds);
    out += (out.empty() ? "" : ", ") + name + figure;
  }
  return out.empty() ? "none" : out;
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
  std::vector<std::string> args = {SOUNDBOARD_BINARY, "--log-level", "debug",        "--data-dir",
                                   dir.string(),      "--script",    script.string()};
  args.insert(args.end(), bench::kAppOptions.begin(), bench::kAppOptions.end());
  if (continuous) args.push_back("--continuous");
  Measure m;
  const pid_t pid = bench::Spawn(args, x.Environment(), log);
  if (pid < 0) return m;
  std::int64_t from = 0, to = 0;
  MeasureIdle(pid, seconds, m, from, to);
  Reap(pid, m);
  std::smatch match;
  const std::string s = bench::ReadFile(log);
  if (std::regex_search(s, match, std::regex("frames drawn: ([0-9]+)"))) m.framesDrawn = std::stol(match[1]);
  m.framesIdle = 0;
  static const std::regex presented("timing: frame presented at ([0-9]+) ns");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), presented); it != std::sregex_iterator(); ++it)
    if (const auto at = std::stoll((*it)[1]); at >= from && at < to) ++m.framesIdle;
  return m;
}

Measure RunTrivial(const bench::PrivateXvfb& x, const std::filesystem::path& dir, double seconds) {
  Measure m;
  const pid_t pid = bench::Spawn({TRIVIAL_SDL_BINARY, "--no-audio"}, x.Environment(), (dir / "trivial.log").string());
  if (pid < 0) return m;
  std::int64_t from = 0, to = 0;
  MeasureIdle(pid, seconds, m, from, to);
  kill(pid, SIGTERM);  // SDL turns it into a quit event
  Reap(pid, m);
  return m;
}

void Print(const char* what, const char* program, double seconds, const Measure& m) {
  std::printf("%s, %.0f s after start-up: %.3f CPU s (%.2f %% of a core), %.1f wake-ups/s; whole run %.3f CPU s", what,
              seconds, m.cpuSeconds, 100.0 * m.cpuSeconds / seconds, m.wakeUps / seconds, m.totalCpuSeconds);
  if (m.framesDrawn >= 0) std::printf(", frames drawn %ld (%ld while idle)", m.framesDrawn, m.framesIdle);
  std::printf(", exit %d\n", m.exitCode);
  if (m.framesDrawn >= 0)
    std::printf("    our threads, %.1f wake-ups/s: %s\n", m.ourWakeUps / seconds, OurThreads(m, seconds).c_str());
  std::printf("    %s threads: %s\n", m.framesDrawn >= 0 ? "other" : "its", OtherThreads(m, program, seconds).c_str());
}

// One figure of every round of one program.
template <class F>
std::vector<double> Each(const std::vector<Measure>& rounds, F figure) {
  std::vector<double> out;
  for (const auto& m : rounds) out.push_back(figure(m));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 5.0;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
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
  std::vector<Measure> idle, busy, trivial;
  bool failed = false;
  for (int i = 0; i < rounds; ++i) {
    idle.push_back(RunApp(x, dir, seconds, false));
    busy.push_back(RunApp(x, dir, seconds, true));
    trivial.push_back(RunTrivial(x, dir, seconds));
    std::printf("round %d:\n", i + 1);
    Print("  idle grid in a window", "soundboard", seconds, idle.back());
    Print("  continuous drawing, same build", "soundboard", seconds, busy.back());
    Print("  trivial SDL2 window, idle, no audio", "trivial_sdl", seconds, trivial.back());
    failed |= idle.back().exitCode != 0 || busy.back().exitCode != 0 || trivial.back().exitCode != 0;
  }

  const auto cpu = [&](const Measure& m) { return 100.0 * m.cpuSeconds / seconds; };
  const auto wakeUps = [&](const Measure& m) { return m.wakeUps / seconds; };
  const auto ourWakeUps = [&](const Measure& m) { return m.ourWakeUps / seconds; };
  const auto frames = [&](const Measure& m) { return static_cast<double>(m.framesIdle) / seconds; };
  const double idleCpu = bench::MedianOf(Each(idle, cpu)), busyCpu = bench::MedianOf(Each(busy, cpu));
  const double trivialCpu = bench::MedianOf(Each(trivial, cpu));
  if (idleCpu > 0) std::printf("continuous / idle CPU = %.1fx (medians)\n", busyCpu / idleCpu);
  if (trivialCpu > 0) std::printf("idle / trivial idle CPU = %.1fx (medians)\n", idleCpu / trivialCpu);
  else std::printf("idle app %.2f %% of a core against the trivial window's %.2f %%\n", idleCpu, trivialCpu);

  bench::PairedRow("idle grid, window: CPU (budget: near the trivial program's)", "%.3f %% of a core", Each(idle, cpu),
                   Each(trivial, cpu), "trivial program, idle");
  bench::PairedRow("idle grid, window: CPU against --continuous", "%.3f %% of a core", Each(idle, cpu), Each(busy, cpu),
                   "--continuous");
  bench::PairedRow("idle grid, window: wake-ups/s, all threads (budget: no audio wake-ups while silent)", "%.1f /s",
                   Each(idle, wakeUps), Each(trivial, wakeUps), "trivial program, idle");
  bench::PairedRow("idle grid, window: wake-ups/s, our threads (budget: 0)", "%.1f /s", Each(idle, ourWakeUps),
                   Each(trivial, wakeUps), "trivial program, idle, all its threads");
  bench::PairedRow("idle grid, window: frames presented/s (budget: none)", "%.1f /s", Each(idle, frames),
                   Each(busy, frames), "--continuous");
  std::filesystem::remove_all(dir);
  return failed ? 1 : 0;
}
