// Latency of a sound started from the control socket against a click's, in the same window run of
// the app (under a private Xvfb with SDL's dummy audio driver, the board idle between steps), in
// rounds. Click: xdotool clicks an icon (press and release in one call); from xdotool's return to
// the app's "first sound" timing line. Socket: the benchmark sends "play NAME" on the board's
// control socket itself; from the request's send to the next "first sound" line. Budget: the
// socket's latency is within one audio buffer of the click's. Beside it, the whole `soundboard
// play NAME` command (start, round trip, exit) against `paplay` of a short WAV (1 ms) on a private
// sound server (a PulseAudio daemon of the benchmark's own), the desktop's own command to play a
// sound; budget: at most twice paplay's. paplay returns once its sound has played, so the server's
// output is kept running at a sound card's pace by a silent stream of 10 ms latency (an idle null
// sink would render in blocks of two seconds). `soundboard --version` (the command handing over to the
// app, which starts and exits) is printed beside them. Usage: bench_control [ROUNDS [APP]]
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchTable.h"
#include "bench/WindowClicks.h"
#include "tests/support/PrivateSoundServer.h"

namespace fs = std::filesystem;

namespace {

constexpr double kAudioBufferMs = 256.0 / 48.0;
// `soundboard play NAME` takes at most this many times paplay's time.
constexpr double kCommandBudgetRatio = 2.0;

// A WAV of 1 ms of a quiet tone, 16-bit stereo at 48 kHz: paplay's baseline sound.
void WriteShortWav(const fs::path& file) {
  constexpr std::uint32_t kRate = 48000, kFrames = 48, kChannels = 2, kBytes = kFrames * kChannels * 2;
  std::ofstream out(file, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + kBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(kChannels);
  u32(kRate);
  u32(kRate * kChannels * 2);
  u16(kChannels * 2);
  u16(16);
  out.write("data", 4);
  u32(kBytes);
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    const auto v = static_cast<std::int16_t>(3000 * std::sin(2 * 3.14159265 * 1000 * i / kRate));
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v));
  }
}

using bench::FirstSoundsIn;
using bench::Ms;

struct Round {
  std::optional<double> clickMs, socketMs, commandMs, paplayMs, versionMs;
  std::string problem;
};

class Bench {
 public:
  Bench(const fs::path& dir, const bench::PrivateXvfb& x, const testsupport::PrivateSoundServer& server,
        std::string app)
      : dir_(dir), x_(x), app_(std::move(app)), xdotool_(dir, x.display()) {
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    for (const auto& [name, value] : server.Env()) soundServerEnv_.push_back(name + "=" + value.value_or(""));
    WriteShortWav(dir_ / "short.wav");
    // Once untimed: the output settles to the silent stream's latency.
    TimedMs({"paplay", (dir_ / "short.wav").string()}, soundServerEnv_, dir_ / "paplay.log");
  }

  Round Run(int round) {
    Round r;
    const auto run = dir_ / ("round-" + std::to_string(round));
    fs::create_directories(run);
    const auto script = run / "script.txt", layout = run / "layout.json", log = run / "app.log";
    // Two commands end the two waits: the benchmark's own request, then the whole command's.
    std::ofstream(script) << "wait 1.0\ndump " << layout.string()
                          << "\nawait-command 60\nawait-command 60\nwait 0.3\nquit\n";
    if (!bench::PrepareReturningUser(app_, run / "data"))
      return Failed("the first run to close the consent panel failed");
    // A fixed seed: the click's interstitial draw lets the first tap through (one in 19 would go to an ad).
    std::vector<std::string> args = {app_,         "--log-level",           "debug",    "--seed",       "1",
                                     "--data-dir", (run / "data").string(), "--script", script.string()};
    args.insert(args.end(), bench::kAppOptions.begin(), bench::kAppOptions.end());
    auto env = x_.Environment();
    env.push_back("XDG_RUNTIME_DIR=" + (dir_ / "run").string());
    const pid_t pid = bench::Spawn(args, env, log.string());
    if (pid < 0) return Failed("the app could not be started");
    if (!bench::WaitFor([&] { return fs::exists(layout) && fs::file_size(layout) > 0; }, 20)) {
      kill(pid, SIGKILL);
      bench::Wait(pid);
      return Failed("the app wrote no layout dump (see " + log.string() + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    r.clickMs = ClickMs(layout, log);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the spin and the sound end
    r.socketMs = SocketMs(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    r.commandMs = CommandMs(run / "data", env, {"play", "boing"});
    r.paplayMs = TimedMs({"paplay", (dir_ / "short.wav").string()}, soundServerEnv_, dir_ / "paplay.log");
    r.versionMs = CommandMs(run / "data", env, {"--version"});
    if (!r.clickMs) r.problem = "the click played no sound";
    if (!r.socketMs) r.problem = "the socket's play played no sound";
    if (!r.commandMs) r.problem = "soundboard play failed";
    if (!r.paplayMs)
      r.problem = "paplay failed on the private sound server (see " + (dir_ / "paplay.log").string() + ")";
    if (!r.problem.empty()) r.problem += " (see " + log.string() + ")";
    const int code = bench::Wait(pid);
    if (code != 0) r.problem = "the app exited with " + std::to_string(code) + " (see " + log.string() + ")";
    return r;
  }

 private:
  static Round Failed(std::string problem) {
    Round r;
    r.problem = std::move(problem);
    return r;
  }

  // A quick click on the grid's first icon.
  std::optional<double> ClickMs(const fs::path& layout, const fs::path& log) {
    const std::string window = xdotool_.WindowNamed("Soundboard");
    const auto icon = bench::FirstIconCentre(layout);
    const auto size = xdotool_.Size(window);
    if (!icon || !size) return std::nullopt;
    const auto [x, y] = bench::WindowPoint(*icon, *size);
    return xdotool_.TapMs(window, x, y, bench::Click::Quick, log);
  }

  // "play boing" on the board's socket (the one socket in the runtime folder), from the send.
  std::optional<double> SocketMs(const fs::path& log) {
    fs::path socket;
    for (const auto& entry : fs::directory_iterator(dir_ / "run" / "soundboard")) socket = entry.path();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return std::nullopt;
    }
    const std::size_t known = FirstSoundsIn(bench::ReadFile(log)).size();
    const std::string request = "play boing\n";
    const bool sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    const std::int64_t at = bench::SteadyNs();
    char reply[64];
    pollfd p{fd, POLLIN, 0};
    const bool answered = sent && poll(&p, 1, 3000) == 1 && recv(fd, reply, sizeof reply, 0) > 0;
    close(fd);
    const auto sound = bench::NextSound(log, known);
    if (!answered || !sound) return std::nullopt;
    return Ms(*sound - at);
  }

  // A whole `soundboard ...` command, from its spawn to its exit (0 wanted).
  std::optional<double> CommandMs(const fs::path& data, const std::vector<std::string>& env,
                                  const std::vector<std::string>& words) {
    std::vector<std::string> args = {app_, "--data-dir", data.string()};
    args.insert(args.end(), words.begin(), words.end());
    return TimedMs(args, env, dir_ / "command.log");
  }

  // A whole command, from its spawn to its exit (0 wanted), its output in `log`.
  static std::optional<double> TimedMs(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                       const fs::path& log) {
    const std::int64_t start = bench::SteadyNs();
    const pid_t pid = bench::Spawn(args, env, log.string());
    if (pid < 0 || bench::Wait(pid) != 0) return std::nullopt;
    return Ms(bench::SteadyNs() - start);
  }

  fs::path dir_;
  const bench::PrivateXvfb& x_;
  std::string app_;
  bench::Xdotool xdotool_;
  std::vector<std::string> soundServerEnv_;
};

std::string FormatMs(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", ms);
  return text;
}

// Prints min / median of both, their difference against `budgetMs` (none: no such budget), their
// ratio against `budgetRatio` (none: no such budget) and the row.
void Report(const char* budget, const char* what, const char* against, const std::vector<double>& figure,
            const std::vector<double>& baseline, std::optional<double> budgetMs,
            std::optional<double> budgetRatio = std::nullopt) {
  const auto f = bench::SpreadOf(figure), b = bench::SpreadOf(baseline);
  std::printf("%s:\n", budget);
  if (f.empty || b.empty) {
    std::printf("  no samples\n");
    return;
  }
  std::printf("  %-28s min %7.2f ms, median %7.2f ms\n", what, f.min, f.median);
  std::printf("  %-28s min %7.2f ms, median %7.2f ms\n", against, b.min, b.median);
  if (budgetMs)
    std::printf("  difference: min %+.2f ms, median %+.2f ms; the budget is %+.2f ms (one audio buffer)\n",
                f.min - b.min, f.median - b.median, *budgetMs);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(figure.size(), baseline.size()); ++i)
    if (baseline[i] > 0) ratios.push_back(figure[i] / baseline[i]);
  const auto r = bench::RatiosOf(ratios);
  if (budgetRatio)
    std::printf("  ratio: min %.2f, median %.2f; the budget is at most %.1f\n", r.min, r.median, *budgetRatio);
  bench::TableRow(budget, FormatMs(f.median), FormatMs(b.median), r.min, r.median);
}

int Main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string app = argc > 2 ? argv[2] : SOUNDBOARD_BINARY;
  if (!testsupport::PrivateSoundServer::Installed()) {
    std::fprintf(stderr, "bench_control: pulseaudio is not installed (scripts/install-deps)\n");
    return 1;
  }
  const auto dir = fs::temp_directory_path() / ("sb-control-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const testsupport::PrivateSoundServer server(dir / "server");
  const testsupport::ChildProcess outputAwake(
      "pacat", server.Options("output-awake", testsupport::Output::Together,
                              {"--playback", "--latency-msec=10", "--raw", "--format=s16le", "--rate=48000",
                               "--channels=2", "/dev/zero"}));
  if (!outputAwake.started()) {
    std::fprintf(stderr, "bench_control: %s\n", outputAwake.error().c_str());
    return 1;
  }
  const bench::PrivateXvfb x(230 + getpid() % 40, dir / "xvfb.log");
  if (!x.ok()) {
    std::fprintf(stderr, "bench_control: Xvfb could not be started (install the xvfb and xdotool packages)\n");
    return 1;
  }
  Bench bench(dir, x, server, app);
  std::vector<double> click, socket, command, paplay, versionCommand, version;
  bool failed = false;
  for (int i = 0; i < rounds; ++i) {
    const Round r = bench.Run(i);
    // Paired per round, so the ratios compare runs side by side.
    if (r.clickMs && r.socketMs) {
      click.push_back(*r.clickMs);
      socket.push_back(*r.socketMs);
    }
    if (r.commandMs && r.paplayMs) {
      command.push_back(*r.commandMs);
      paplay.push_back(*r.paplayMs);
    }
    if (r.commandMs && r.versionMs) {
      versionCommand.push_back(*r.commandMs);
      version.push_back(*r.versionMs);
    }
    if (!r.problem.empty()) {
      std::fprintf(stderr, "bench_control: round %d: %s\n", i + 1, r.problem.c_str());
      failed = true;
    }
  }
  std::printf("%d rounds, window under Xvfb, dummy audio, the board idle before each step\n", rounds);
  Report("socket play to first sample vs a click's, window", "socket request -> sound", "click release -> sound",
         socket, click, kAudioBufferMs);
  Report("soundboard play NAME, whole command", "soundboard play boing", "paplay of a 1 ms WAV", command, paplay,
         std::nullopt, kCommandBudgetRatio);
  const auto v = bench::SpreadOf(version), c = bench::SpreadOf(versionCommand);
  if (!v.empty && !c.empty)
    std::printf(
        "beside it: soundboard --version (the app starts and exits) min %.2f ms, median %.2f ms, "
        "%.1f x soundboard play's median\n",
        v.min, v.median, v.median / c.median);
  if (!failed) fs::remove_all(dir);
  return failed || socket.empty() || command.empty() ? 1 : 0;
}

}  // namespace

// A benchmark that cannot set up (a folder it cannot make or read, a sound server that does not
// start) says why and fails, instead of aborting.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_control: %s\n", e.what());
    return 1;
  }
}
