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

namespace fs = std::filesystem;

namespace {

// One audio buffer of the app's device (256 frames at 48 kHz).
constexpr double kAudioBufferMs = 256.0 / 48.0;
// The grid is built by a routine this long after the board starts.
constexpr double kGridDelayMs = 100.0;
constexpr double kLaunchSlackMs = 20.0;
// The emulated screen the app's window shows, letterboxed.
constexpr double kScreenWidth = 1080, kScreenHeight = 1920;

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

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

enum class Click { Quick, TwoCalls };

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
  Bench(const fs::path& dir, const bench::PrivateXvfb& x, std::string app) : dir_(dir), x_(x), app_(std::move(app)) {}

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
    const std::string window = WindowNamed("Soundboard");
    const auto icon = IconCentre(layout);
    const auto size = Size(window);
    if (icon && size) {
      const double scale = std::min(size->first / kScreenWidth, size->second / kScreenHeight);
      const int x = static_cast<int>(std::lround((size->first - kScreenWidth * scale) / 2 + icon->first * scale));
      const int y = static_cast<int>(std::lround((size->second - kScreenHeight * scale) / 2 + icon->second * scale));
      r.quickTapMs = TapMs(window, x, y, Click::Quick, log);
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the spin and the sound end
      r.twoCallTapMs = TapMs(window, x, y, Click::TwoCalls, log);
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
    const std::string window = WindowNamed("baseline");
    if (!window.empty()) {
      r.quickTapMs = TapMs(window, 100, 100, Click::Quick, log);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      r.twoCallTapMs = TapMs(window, 100, 100, Click::TwoCalls, log);
    }
    kill(pid, SIGTERM);  // SDL turns it into a quit event
    const int code = bench::Wait(pid);
    if (code != 0) r.problem = "the trivial program exited with " + std::to_string(code);
    return r;
  }

 private:
  // One xdotool call on the benchmark's display; its output, or none when it failed.
  std::optional<std::string> Xdotool(const std::vector<std::string>& args) {
    const auto out = dir_ / "xdotool.out";
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t pid = bench::Spawn(command, {"DISPLAY=" + x_.display()}, out.string());
    if (pid < 0 || bench::Wait(pid) != 0) return std::nullopt;
    return bench::ReadFile(out);
  }

  std::string WindowNamed(const std::string& name) {
    const auto id = Xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + name + "$"});
    return id ? id->substr(0, id->find('\n')) : std::string();
  }

  std::optional<std::pair<double, double>> Size(const std::string& window) {
    if (window.empty()) return std::nullopt;
    const auto shell = Xdotool({"getwindowgeometry", "--shell", window});
    if (!shell) return std::nullopt;
    std::istringstream lines(*shell);
    double width = 0, height = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stod(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stod(line.substr(7));
    }
    if (width <= 0 || height <= 0) return std::nullopt;
    return std::pair{width, height};
  }

  // The centre of the grid's first icon in layout units, from a scene dump.
  static std::optional<std::pair<double, double>> IconCentre(const fs::path& layout) {
    const auto tree = nlohmann::json::parse(bench::ReadFile(layout), nullptr, false);
    if (tree.is_discarded() || !tree.contains("objects")) return std::nullopt;
    const nlohmann::json* content = nullptr;
    const auto find = [&](const auto& self, const nlohmann::json& node) -> void {
      if (node.value("path", "") == "MainUI/Viewport/Content") content = &node;
      if (node.contains("children"))
        for (const auto& child : node["children"]) self(self, child);
    };
    for (const auto& root : tree["objects"]) find(find, root);
    if (!content || content->at("children").empty() || content->at("children")[0]["children"].empty())
      return std::nullopt;
    const auto& rect = content->at("children")[0]["children"][0]["rect"];
    if (!rect.is_array() || rect.size() != 4) return std::nullopt;
    return std::pair{rect[0].get<double>() + rect[2].get<double>() / 2,
                     rect[1].get<double>() + rect[3].get<double>() / 2};
  }

  // Clicks at the window point (the pointer moved there first and left to settle) and measures
  // from the return of the xdotool call that sent the release to the program's next "first sound"
  // line. `xdotool click` is given no delay: after its last click it would sleep 100 ms first.
  std::optional<double> TapMs(const std::string& window, int x, int y, Click click, const fs::path& log) {
    if (!Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)})) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::size_t known = bench::FirstSoundsIn(bench::ReadFile(log)).size();
    if (click == Click::Quick) {
      if (!Xdotool({"click", "--delay", "0", "1"})) return std::nullopt;
    } else if (!Xdotool({"mousedown", "1"}) || !Xdotool({"mouseup", "1"})) {
      return std::nullopt;
    }
    const std::int64_t released = bench::SteadyNs();
    std::optional<std::int64_t> sound;
    bench::WaitFor(
        [&] {
          const auto sounds = bench::FirstSoundsIn(bench::ReadFile(log));
          if (sounds.size() > known) sound = sounds[known];
          return sound.has_value();
        },
        3.0);
    if (!sound) return std::nullopt;
    return Ms(*sound - released);
  }

  fs::path dir_;
  const bench::PrivateXvfb& x_;
  std::string app_;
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
