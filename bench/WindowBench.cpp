// Window latencies of the app against the trivial SDL2 program, under a private Xvfb with SDL's
// dummy audio driver, in rounds that run one of each. Launch -> first frame showing the grid (the
// first presented frame with the board's final number of draw items) against the trivial program's
// first present, both from the spawn. Click release -> first sample of its sound (xdotool clicks an
// icon of the app, anywhere in the trivial window), from xdotool's return to the program's "first
// sound" timing line, for two clicks: a quick one (press and release in one xdotool call, so both
// arrive between two frames) and one whose release comes from a second call, tens of milliseconds
// after the press. Prints min / median of each and how the app stands against its budgets, and
// the app's own first present beside the trivial program's (start-up before the grid's wait).
// Usage: bench_window [ROUNDS [APP]] (APP: another build of the app to measure, the same way)
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchSupport.h"
#include "bench/WindowClicks.h"

namespace fs = std::filesystem;

namespace {

// One audio buffer of the app's device (256 frames at 48 kHz).
constexpr double kAudioBufferMs = 256.0 / 48.0;
// The grid is built by a routine this long after the board starts.
constexpr double kGridDelayMs = 100.0;
constexpr double kLaunchSlackMs = 20.0;

struct Frame {
  std::int64_t at = 0;
  long items = -1;
};

std::vector<Frame> FramesIn(const std::string& log) {
  static const std::regex line("timing: frame presented at ([0-9]+) ns(, ([0-9]+) items)?");
  std::vector<Frame> frames;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    frames.push_back({std::stoll((*it)[1]), (*it)[3].matched ? std::stol((*it)[3]) : -1});
  return frames;
}

using bench::Ms;

// One round's figures for one program; a missing one was not measured (see problem).
struct Round {
  std::optional<double> launchMs, firstPresentMs, quickTapMs, twoCallTapMs;
  std::string problem;
};

Round Failed(std::string problem) {
  Round r;
  r.problem = std::move(problem);
  return r;
}

class Bench {
 public:
  Bench(const fs::path& dir, const bench::PrivateXvfb& x, std::string app)
      : dir_(dir), x_(x), app_(std::move(app)), xdotool_(dir, x.display()) {}

  Round App(int round) {
    Round r;
    const auto run = dir_ / ("app-" + std::to_string(round));
    fs::create_directories(run);
    const auto script = run / "script.txt", layout = run / "layout.json", log = run / "app.log";
    // The grid is up by the dump; the two clicks come in the long wait, each after the last has settled.
    std::ofstream(script) << "wait 1.0\ndump " << layout.string() << "\nwait 4.0\nquit\n";
    if (!bench::PrepareReturningUser(app_, run / "data"))
      return Failed("the first run to close the consent panel failed (see " + (run / "data").string() + ")");
    std::vector<std::string> args = {app_, "--log-level", "debug", "--data-dir", (run / "data").string(),
                                     "--script", script.string()};
    args.insert(args.end(), bench::kAppOptions.begin(), bench::kAppOptions.end());
    const std::int64_t spawned = bench::SteadyNs();
    const pid_t pid = bench::Spawn(args, x_.Environment(), log.string());
    if (pid < 0) return Failed("the app could not be started");
    if (!bench::WaitFor([&] { return fs::exists(layout) && fs::file_size(layout) > 0; }, 20)) {
      kill(pid, SIGKILL);
      bench::Wait(pid);
      return Failed("the app wrote no layout dump (see " + log.string() + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // The board's final count is that of the last frame so far: nothing has moved since the grid.
    const auto frames = FramesIn(bench::ReadFile(log));
    if (!frames.empty()) r.firstPresentMs = Ms(frames.front().at - spawned);
    for (const auto& f : frames)
      if (!frames.empty() && f.items >= frames.back().items) {
        r.launchMs = Ms(f.at - spawned);
        break;
      }

    // The first icon of the grid, through the window's letterbox fit of the emulated screen.
    const std::string window = xdotool_.WindowNamed("Soundboard");
    const auto icon = bench::FirstIconCentre(layout);
    const auto size = xdotool_.Size(window);
    if (icon && size) {
      const auto [x, y] = bench::WindowPoint(*icon, *size);
      r.quickTapMs = xdotool_.TapMs(window, x, y, bench::Click::Quick, log);
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the spin and the sound end
      r.twoCallTapMs = xdotool_.TapMs(window, x, y, bench::Click::TwoCalls, log);
    } else {
      r.problem = "no icon to click in the layout dump or no window";
    }
    const int code = bench::Wait(pid);
    if (code != 0) r.problem = "the app exited with " + std::to_string(code) + " (see " + log.string() + ")";
    return r;
  }

  Round Baseline(int round) {
    Round r;
    const auto log = dir_ / ("baseline-" + std::to_string(round) + ".log");
    const std::int64_t spawned = bench::SteadyNs();
    const pid_t pid = bench::Spawn({TRIVIAL_SDL_BINARY}, x_.Environment(), log.string());
    if (pid < 0) return Failed("the trivial program could not be started");
    if (bench::WaitFor([&] { return !FramesIn(bench::ReadFile(log)).empty(); }, 10))
      r.launchMs = Ms(FramesIn(bench::ReadFile(log)).front().at - spawned);
    const std::string window = xdotool_.WindowNamed("baseline");
    if (!window.empty()) {
      r.quickTapMs = xdotool_.TapMs(window, 100, 100, bench::Click::Quick, log);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      r.twoCallTapMs = xdotool_.TapMs(window, 100, 100, bench::Click::TwoCalls, log);
    }
    kill(pid, SIGTERM);  // SDL turns it into a quit event
    const int code = bench::Wait(pid);
    if (code != 0) r.problem = "the trivial program exited with " + std::to_string(code);
    return r;
  }

 private:
  fs::path dir_;
  const bench::PrivateXvfb& x_;
  std::string app_;
  bench::Xdotool xdotool_;
};

void Print(const char* what, const bench::Spread& s) {
  if (s.empty) std::printf("  %-34s no samples\n", what);
  else std::printf("  %-34s min %7.1f ms, median %7.1f ms\n", what, s.min, s.median);
}

void PrintTap(const char* what, const std::vector<double>& app, const std::vector<double>& trivial) {
  const auto a = bench::SpreadOf(app), t = bench::SpreadOf(trivial);
  std::printf("click release -> first sample, window, %s:\n", what);
  Print("app, an icon", a);
  Print("trivial program", t);
  if (a.empty || t.empty) return;
  const double dMin = a.min - t.min, dMedian = a.median - t.median;
  std::printf("  app - trivial: min %+.1f ms, median %+.1f ms; against the budget of one audio buffer (%.1f ms): "
              "min %.2f, median %.2f of it\n",
              dMin, dMedian, kAudioBufferMs, dMin / kAudioBufferMs, dMedian / kAudioBufferMs);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string app = argc > 2 ? argv[2] : SOUNDBOARD_BINARY;
  const auto dir = fs::temp_directory_path() / ("soundboard-window-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const bench::PrivateXvfb x(190 + getpid() % 40, dir / "xvfb.log");
  if (!x.ok()) {
    std::fprintf(stderr, "bench_window: Xvfb could not be started (install the xvfb and xdotool packages)\n");
    return 1;
  }

  Bench bench(dir, x, app);
  struct Samples {
    std::vector<double> launch, firstPresent, quick, twoCalls;
  } ours, trivial;
  bool failed = false;
  const auto collect = [&](int i, const Round& round, Samples& into) {
    if (round.launchMs) into.launch.push_back(*round.launchMs);
    if (round.firstPresentMs) into.firstPresent.push_back(*round.firstPresentMs);
    if (round.quickTapMs) into.quick.push_back(*round.quickTapMs);
    if (round.twoCallTapMs) into.twoCalls.push_back(*round.twoCallTapMs);
    if (!round.problem.empty()) {
      std::fprintf(stderr, "bench_window: round %d: %s\n", i + 1, round.problem.c_str());
      failed = true;
    }
  };
  for (int i = 0; i < rounds; ++i) {
    collect(i, bench.App(i), ours);
    collect(i, bench.Baseline(i), trivial);
  }

  const auto al = bench::SpreadOf(ours.launch), tl = bench::SpreadOf(trivial.launch);
  std::printf("launch -> first frame showing the grid, window (%d rounds):\n", rounds);
  Print("app, the grid", al);
  Print("trivial program, its first present", tl);
  if (!al.empty && !tl.empty) {
    const double budgetMin = tl.min + kGridDelayMs + kLaunchSlackMs;
    const double budgetMedian = tl.median + kGridDelayMs + kLaunchSlackMs;
    std::printf("  budget (its first present + %.0f ms grid delay + %.0f ms): min %.1f ms, median %.1f ms\n",
                kGridDelayMs, kLaunchSlackMs, budgetMin, budgetMedian);
    std::printf("  app - budget: min %+.1f ms, median %+.1f ms; app / budget: min %.2f, median %.2f\n",
                al.min - budgetMin, al.median - budgetMedian, al.min / budgetMin, al.median / budgetMedian);
  }
  Print("app, its first present", bench::SpreadOf(ours.firstPresent));
  PrintTap("a quick click (press and release together)", ours.quick, trivial.quick);
  PrintTap("the release from a second xdotool call", ours.twoCalls, trivial.twoCalls);
  fs::remove_all(dir);
  return failed || ours.launch.empty() || ours.quick.empty() ? 1 : 0;
}
