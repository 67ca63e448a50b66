// Latencies and peak memory of the app against the trivial SDL2 program, under a private Xvfb with
// SDL's dummy audio driver, in rounds that run one of each, for audio buffers of 64, 128, 256 and
// 512 frames. Launch -> first frame showing the grid (the first presented frame with the board's
// final number of draw items) against the trivial program's first present, both from the spawn;
// headless, launch -> the script step after the grid's build is reached. Click release -> first
// sample of its sound at the device (xdotool clicks an icon of the app, anywhere in the trivial
// window), from the start of the xdotool call that sends the release to the program's "first
// sound" timing line, for two clicks: a quick one (press and release in one xdotool call, so both
// arrive between two frames: the figure holds the wait for the frame and the queue to the audio
// thread) and one whose release comes from a second call, tens of milliseconds after the press. Headless, a scripted
// tap's release -> its first sample in the recorded WAV, in samples of the offline device. Peak resident memory of each
// run (wait4's maximum resident set, the process's VmHWM). Prints min / median of each, its rows of
// the benchmark table, and the app's own first present beside the trivial program's. The trivial
// program runs twice a round: with SDL's default renderer (the rows' baseline; a GL driver where
// there is one) and with the software renderer the app draws with (two more rows, like for like).
// Usage: bench_window [ROUNDS [APP]] (ROUNDS per buffer size; APP: another build of the app)
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
#include "bench/BenchTable.h"
#include "bench/WindowClicks.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBuffers[] = {64, 128, 256, 512};
constexpr double kRate = 48000;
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

using bench::Click;
using bench::Ms;

// One round's figures for one program; a missing one was not measured (see problem).
struct Round {
  std::optional<double> launchMs, firstPresentMs, quickTapMs, twoCallTapMs, peakMB;
  std::optional<double> tapSamples;  // headless
  std::string problem;
};

// Waits for `pid`; its exit code (-1 when it did not exit normally) and its peak resident memory.
int Reap(pid_t pid, std::optional<double>& peakMB) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first frame of the WAV that is not silent, or -1 (the offline device's silence is exact zeros).
long FirstSoundFrame(const fs::path& wav) {
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  if (!file) return -1;
  std::vector<short> frames(4096 * static_cast<std::size_t>(info.channels));
  long at = 0, found = -1;
  for (sf_count_t n; found < 0 && (n = sf_readf_short(file, frames.data(), 4096)) > 0; at += n)
    for (sf_count_t i = 0; i < n * info.channels; ++i)
      if (frames[i] != 0) {
        found = at + i / info.channels;
        break;
      }
  sf_close(file);
  return found;
}

Round Failed(std::string problem) {
  Round r;
  r.problem = std::move(problem);
  return r;
}

class Bench {
 public:
  Bench(const fs::path& dir, const bench::PrivateXvfb& x, std::string app) : dir_(dir), x_(x), app_(std::move(app)) {}

  Round App(int round, int buffer) {
    Round r;
    const auto run = dir_ / ("app-" + std::to_string(buffer) + "-" + std::to_string(round));
    fs::create_directories(run);
    const auto script = run / "script.txt", layout = run / "layout.json", log = run / "app.log";
    // The grid is up by the dump; the two clicks come in the long wait, each after the last has settled.
    std::ofstream(script) << "wait 1.0\ndump " << layout.string() << "\nwait 3.5\nquit\n";
    if (!bench::PrepareReturningUser(app_, run / "data"))
      return Failed("the first run to close the consent panel failed (see " + (run / "data").string() + ")");
    std::vector<std::string> args = {
        app_,       "--log-level",   "debug",          "--data-dir",          (run / "data").string(),
        "--script", script.string(), "--audio-buffer", std::to_string(buffer)};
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
      r.quickTapMs = xdotool_.TapMs(window, x, y, Click::Quick, log);
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the spin and the sound end
      r.twoCallTapMs = xdotool_.TapMs(window, x, y, Click::TwoCalls, log);
    } else {
      r.problem = "no icon to click in the layout dump or no window";
    }
    const int code = Reap(pid, r.peakMB);
    if (code != 0) r.problem = "the app exited with " + std::to_string(code) + " (see " + log.string() + ")";
    return r;
  }

  // The headless app: launch to the script step after the grid's build, then a tap on the board's
  // "boing" icon and the sample its sound starts at in the recording, against the release's time.
  Round Headless(int round, int buffer) {
    Round r;
    const auto run = dir_ / ("headless-" + std::to_string(buffer) + "-" + std::to_string(round));
    fs::create_directories(run);
    const auto script = run / "script.txt", log = run / "app.log", wav = run / "out.wav";
    // The grid is built 0.1 s into the run; the step after the wait checks it is there.
    std::ofstream(script) << "wait 0.12\nexpect \"Boing\"\nwait 0.3\ntap boing\nwait 0.3\nquit\n";
    if (!bench::PrepareReturningUser(app_, run / "data"))
      return Failed("the first run to close the consent panel failed (see " + (run / "data").string() + ")");
    std::vector<std::string> args = {app_,
                                     "--headless",
                                     "--log-level",
                                     "debug",
                                     "--seed",
                                     "7",
                                     "--data-dir",
                                     (run / "data").string(),
                                     "--script",
                                     script.string(),
                                     "--audio-out",
                                     wav.string(),
                                     "--audio-buffer",
                                     std::to_string(buffer)};
    args.insert(args.end(), bench::kAppOptions.begin(), bench::kAppOptions.end());
    const std::int64_t spawned = bench::SteadyNs();
    const pid_t pid = bench::Spawn(args, {}, log.string());
    if (pid < 0) return Failed("the app could not be started");
    std::int64_t gridAt = 0;
    bench::WaitFor(
        [&] {
          if (bench::ReadFile(log).find("script: line 2:") == std::string::npos) return false;
          gridAt = bench::SteadyNs();
          return true;
        },
        20, std::chrono::microseconds(200));
    const int code = Reap(pid, r.peakMB);
    if (code != 0)
      return Failed("the headless app exited with " + std::to_string(code) + " (see " + log.string() + ")");
    if (gridAt) r.launchMs = Ms(gridAt - spawned);
    // The release after the tap step's line (the first run closed the consent panel elsewhere).
    std::smatch released;
    const std::string text = bench::ReadFile(log);
    const auto tap = text.find("tap boing");
    const std::string after = tap == std::string::npos ? std::string() : text.substr(tap);
    const long first = FirstSoundFrame(wav);
    if (std::regex_search(after, released, std::regex("released at ([0-9.]+) s")) && first >= 0)
      r.tapSamples = static_cast<double>(first) - std::stod(released[1]) * kRate;
    else r.problem = "the headless tap gave no sound (see " + log.string() + ")";
    return r;
  }

  // The trivial program with SDL's default renderer, or (software) with the software renderer the
  // app draws with.
  Round Baseline(int round, int buffer, bool software = false) {
    Round r;
    const auto log = dir_ / ((software ? "baseline-software-" : "baseline-") + std::to_string(buffer) + "-" +
                             std::to_string(round) + ".log");
    std::vector<std::string> args = {TRIVIAL_SDL_BINARY, "--audio-buffer", std::to_string(buffer)};
    if (software) args.push_back("--software");
    const std::int64_t spawned = bench::SteadyNs();
    const pid_t pid = bench::Spawn(args, x_.Environment(), log.string());
    if (pid < 0) return Failed("the trivial program could not be started");
    if (bench::WaitFor([&] { return !FramesIn(bench::ReadFile(log)).empty(); }, 10))
      r.launchMs = Ms(FramesIn(bench::ReadFile(log)).front().at - spawned);
    const std::string window = xdotool_.WindowNamed("baseline");
    if (!window.empty()) {
      r.quickTapMs = xdotool_.TapMs(window, 100, 100, Click::Quick, log);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      r.twoCallTapMs = xdotool_.TapMs(window, 100, 100, Click::TwoCalls, log);
    }
    kill(pid, SIGTERM);  // SDL turns it into a quit event
    const int code = Reap(pid, r.peakMB);
    if (code != 0) r.problem = "the trivial program exited with " + std::to_string(code);
    return r;
  }

 private:
  fs::path dir_;
  const bench::PrivateXvfb& x_;
  std::string app_;
  bench::Xdotool xdotool_{dir_, x_.display()};
};

void Print(const char* what, const bench::Spread& s, const char* unit = "ms") {
  if (s.empty) std::printf("  %-34s no samples\n", what);
  else std::printf("  %-34s min %7.1f %s, median %7.1f %s\n", what, s.min, unit, s.median, unit);
}

std::string Latency(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f samples (%.2f ms)", ms * kRate / 1000, ms);
  return text;
}

// Rounds of one program, each figure in the order the rounds ran.
struct Samples {
  std::vector<double> launch, firstPresent, quick, twoCalls, peakMB, tapSamples;
  void Add(const Round& r) {
    for (auto [from, to] : {std::pair{&r.launchMs, &launch},
                            {&r.firstPresentMs, &firstPresent},
                            {&r.quickTapMs, &quick},
                            {&r.twoCallTapMs, &twoCalls},
                            {&r.peakMB, &peakMB},
                            {&r.tapSamples, &tapSamples}})
      if (*from) to->push_back(**from);
  }
};

void PrintTap(const char* what, int buffer, const std::vector<double>& app, const std::vector<double>& trivial) {
  const auto a = bench::SpreadOf(app), t = bench::SpreadOf(trivial);
  std::printf("click release -> first sample, window, %d-frame buffer, %s:\n", buffer, what);
  Print("app, an icon", a);
  Print("trivial program", t);
  if (a.empty || t.empty) return;
  const double bufferMs = buffer * 1000 / kRate;
  const double dMin = a.min - t.min, dMedian = a.median - t.median;
  std::printf(
      "  app - trivial: min %+.1f ms, median %+.1f ms; against the budget of one audio buffer (%.1f ms): "
      "min %.2f, median %.2f of it\n",
      dMin, dMedian, bufferMs, dMin / bufferMs, dMedian / bufferMs);
}

void TapRows(int buffer, const Samples& app, const Samples& headless, const Samples& trivial) {
  const std::string frames = std::to_string(buffer) + "-frame buffer";
  if (!headless.tapSamples.empty()) {
    // The offline device renders whole buffers once the clock has passed them, so a sound started
    // in a frame goes into the buffer under way: its first sample may lie before the release.
    std::vector<double> offsets, ratios;
    for (double t : headless.tapSamples) {
      offsets.push_back(std::abs(t));
      ratios.push_back(std::abs(t) / buffer);
    }
    const double median = bench::MedianOf(headless.tapSamples);
    const auto r = bench::RatiosOf(ratios);
    bench::TableRow("tap release -> first sample at the device, headless, " + frames +
                        " (budget: within one buffer of the release)",
                    Latency(std::abs(median) * 1000 / kRate) + (median < 0 ? " before" : " after"),
                    "one buffer, " + Latency(buffer * 1000 / kRate), r.min, r.median);
  }
  if (!app.quick.empty() && !trivial.quick.empty()) {
    const auto r = bench::PairedRatios(app.quick, trivial.quick);
    bench::TableRow("click release -> first sample at the device, window, " + frames +
                        " (budget: the trivial program's + one buffer)",
                    Latency(bench::MedianOf(app.quick)), "trivial program " + Latency(bench::MedianOf(trivial.quick)),
                    r.min, r.median);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string app = argc > 2 ? argv[2] : SOUNDBOARD_BINARY;
  const auto dir = fs::temp_directory_path() / ("soundboard-window-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const bench::PrivateXvfb x(190 + getpid() % 40, dir / "xvfb.log");
  if (!x.ok()) {
    std::fprintf(stderr, "bench_window: Xvfb could not be started (install the xvfb and xdotool packages)\n");
    return 1;
  }

  Bench bench(dir, x, app);
  Samples allOurs, allHeadless, allTrivial, allSoftware;  // every buffer size: launch and memory
  bool failed = false;
  const auto collect = [&](int i, const Round& round, Samples& into, Samples& all) {
    into.Add(round);
    all.Add(round);
    if (!round.problem.empty()) {
      std::fprintf(stderr, "bench_window: round %d: %s\n", i + 1, round.problem.c_str());
      failed = true;
    }
  };
  for (int buffer : kBuffers) {
    Samples ours, headless, trivial;
    for (int i = 0; i < rounds; ++i) {
      collect(i, bench.App(i, buffer), ours, allOurs);
      collect(i, bench.Headless(i, buffer), headless, allHeadless);
      collect(i, bench.Baseline(i, buffer), trivial, allTrivial);
      Samples software;  // its taps are not compared: only its launch and memory
      collect(i, bench.Baseline(i, buffer, true), software, allSoftware);
    }
    PrintTap("a quick click (press and release together)", buffer, ours.quick, trivial.quick);
    PrintTap("the release from a second xdotool call", buffer, ours.twoCalls, trivial.twoCalls);
    std::printf("tap release -> first sample, headless, %d-frame buffer:\n", buffer);
    Print("app, boing (samples)", bench::SpreadOf(headless.tapSamples), "samples");
    TapRows(buffer, ours, headless, trivial);
  }

  const auto al = bench::SpreadOf(allOurs.launch), tl = bench::SpreadOf(allTrivial.launch);
  std::printf("launch -> first frame showing the grid, window (%d rounds):\n", static_cast<int>(allOurs.launch.size()));
  Print("app, the grid", al);
  Print("app, headless, the grid", bench::SpreadOf(allHeadless.launch));
  Print("trivial program, its first present", tl);
  Print("trivial program, software renderer", bench::SpreadOf(allSoftware.launch));
  if (!al.empty && !tl.empty) {
    const double budgetMin = tl.min + kGridDelayMs + kLaunchSlackMs;
    const double budgetMedian = tl.median + kGridDelayMs + kLaunchSlackMs;
    std::printf("  budget (its first present + %.0f ms grid delay + %.0f ms): min %.1f ms, median %.1f ms\n",
                kGridDelayMs, kLaunchSlackMs, budgetMin, budgetMedian);
    std::printf("  app - budget: min %+.1f ms, median %+.1f ms; app / budget: min %.2f, median %.2f\n",
                al.min - budgetMin, al.median - budgetMedian, al.min / budgetMin, al.median / budgetMedian);
  }
  Print("app, its first present", bench::SpreadOf(allOurs.firstPresent));
  Print("peak memory, app in a window", bench::SpreadOf(allOurs.peakMB), "MB");
  Print("peak memory, app headless", bench::SpreadOf(allHeadless.peakMB), "MB");
  Print("peak memory, trivial program", bench::SpreadOf(allTrivial.peakMB), "MB");
  Print("peak memory, trivial, software", bench::SpreadOf(allSoftware.peakMB), "MB");
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf("  (this benchmark's own peak, a floor of its children's: %.1f MB)\n", self.ru_maxrss / 1024.0);

  bench::PairedRow("launch -> first frame showing the grid, window (budget: the trivial program's + 0.1 s + 20 ms)",
                   "%.1f ms", allOurs.launch, allTrivial.launch, "trivial program's first present");
  bench::PairedRow("launch -> first frame showing the grid, headless (the grid is built 0.1 s of game time in)",
                   "%.1f ms", allHeadless.launch, allTrivial.launch, "trivial program's first present");
  bench::PairedRow("peak memory (VmHWM), default board, window", "%.1f MB", allOurs.peakMB, allTrivial.peakMB,
                   "trivial program");
  bench::PairedRow("peak memory (VmHWM), default board, headless", "%.1f MB", allHeadless.peakMB, allTrivial.peakMB,
                   "trivial program");
  // The same two against the trivial program on the app's own renderer: what the app adds to the
  // least a software-drawn SDL window costs.
  bench::PairedRow(
      "launch -> first frame showing the grid, window, against the trivial program on the software renderer (budget: "
      "its first present + 0.1 s + 20 ms)",
      "%.1f ms", allOurs.launch, allSoftware.launch, "trivial program's first present, software renderer");
  bench::PairedRow(
      "peak memory (VmHWM), default board, window, against the trivial program on the software renderer (budget: + 25 "
      "MB)",
      "%.1f MB", allOurs.peakMB, allSoftware.peakMB, "trivial program, software renderer");
  fs::remove_all(dir);
  return failed || allOurs.launch.empty() || allOurs.quick.empty() ? 1 : 0;
}
