// Latency of a sound started from the remote page against `soundboard play`, in the same window run
// of the app (under a private Xvfb with SDL's dummy audio driver, the board idle between steps), in
// rounds. Page: a new connection to the page's server on 127.0.0.1 and a POST /api/play as the
// page sends it, from the connect to the app's next "first sound" timing line. Command: the whole
// `soundboard play NAME` (start, round trip on the control socket), from its spawn to the next
// "first sound" line. Budget: the page's play is within 5 ms of the command's.
// Usage: bench_remote_page [ROUNDS [APP]]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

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
#include "tests/support/FreePort.h"

namespace fs = std::filesystem;

namespace {

// Main builds a scratch directory, a virtual display and one Bench, then calls Bench::Run once a
// round. Each Run starts a fresh app process, waits until its page answers, plays the same icon
// first through Request and then through a spawned command, and takes both end times from the
// app's log. It hands back a Round with up to two figures and a problem text. Main keeps the
// figures of complete rounds only, and a problem in one round makes the exit code 1 without
// stopping the later ones.
constexpr double kBudgetMs = 5.0;

using bench::FirstSoundsIn;
using bench::Ms;
using testsupport::FreePort;

// One request on a new connection; its status line's code, 0 for none.
int Request(int port, const std::string& request) {
  // Close-on-exec keeps this socket out of the processes the benchmark spawns.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int status = 0;
  // A short send counts as a failure, and MSG_NOSIGNAL turns a connection closed by the peer into
  // an error return instead of a SIGPIPE that would end the benchmark.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    std::string reply;
    char buffer[1024];
    pollfd p{fd, POLLIN, 0};
    // Reads until the peer closes, an error occurs or three seconds pass without data, so a server
    // that held the connection open would delay the return by those three seconds.
    while (poll(&p, 1, 3000) == 1) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(n));
    }
    // The code starts after the nine characters of "HTTP/1.1 ", and atoi stops at the next space:
    // "HTTP/1.1 200 OK" gives 200.
    if (reply.rfind("HTTP/1.1 ", 0) == 0) status = std::atoi(reply.c_str() + 9);
  }
  close(fd);
  return status;
}

// An empty figure was not measured. Both figures can be present together with a problem, for
// instance when the app exits with an error after two good plays.
struct Round {
  std::optional<double> pageMs, commandMs;
  std::string problem;
};

class Bench {
 public:
  Bench(const fs::path& dir, const bench::PrivateXvfb& x, std::string app) : dir_(dir), x_(x), app_(std::move(app)) {
    fs::create_directories(dir_ / "run");
    // The XDG base directory specification wants the runtime directory accessible to its owner
    // alone, and create_directories follows the umask.
    fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  }

  Round Run(int round) {
    Round r;
    const auto run = dir_ / ("round-" + std::to_string(round));
    fs::create_directories(run);
    const auto script = run / "script.txt", log = run / "app.log", data = run / "data";
    // The app quits by itself after its two await-command steps, one for each play below, so the
    // normal path sends it no signal.
    std::ofstream(script) << "wait 1.0\nawait-command 60\nawait-command 60\nwait 0.3\nquit\n";
    if (!bench::PrepareReturningUser(app_, data)) return Failed("the first run to close the consent panel failed");
    const int port = FreePort();
    std::vector<std::string> args = {app_,
                                     "--log-level",
                                     "debug",
                                     "--seed",
                                     "1",
                                     "--data-dir",
                                     data.string(),
                                     "--script",
                                     script.string(),
                                     "--remote-page",
                                     "127.0.0.1:" + std::to_string(port)};
    args.insert(args.end(), bench::kAppOptions.begin(), bench::kAppOptions.end());
    auto env = x_.Environment();
    env.push_back("XDG_RUNTIME_DIR=" + (dir_ / "run").string());
    const pid_t pid = bench::Spawn(args, env, log.string());
    if (pid < 0) return Failed("the app could not be started");
    std::string token;
    const bool up = bench::WaitFor(
        [&] {
          // A file that cannot be opened yet leaves the string untouched, so it is cleared before
          // each try. The token that finally gets a 200 stays in the outer variable for the POST.
          token.clear();
          std::ifstream(data / "remote-token") >> token;
          return !token.empty() && Request(port, "GET /?t=" + token + " HTTP/1.1\r\nHost: b\r\n\r\n") == 200;
        },
        20);
    if (!up) {
      kill(pid, SIGKILL);
      // Reaps the killed process before the round is given up, so that it does not linger into the
      // next one.
      bench::Wait(pid);
      return Failed("the remote page did not answer (see " + log.string() + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    const std::string body = R"({"name": "boing"})";
    // Content-Length has to match the body exactly, 17 bytes here, and the Origin carries the port
    // chosen for this round.
    const std::string play =
        "POST /api/play HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://127.0.0.1:" + std::to_string(port) +
        "\r\nX-Soundboard-Token: " + token +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // Sounds already in the log are counted before the clock is read, so reading the log is not
    // part of the figure and an earlier sound is not taken for this play's.
    std::size_t known = FirstSoundsIn(bench::ReadFile(log)).size();
    std::int64_t at = bench::SteadyNs();
    const bool played = Request(port, play) == 200;
    // The end time comes from the log line, not from when Request returned, so the wait for the
    // reply does not lengthen the figure. It must be on the same steady clock as the start time.
    if (const auto sound = bench::NextSound(log, known); played && sound) r.pageMs = Ms(*sound - at);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the spin and the sound end

    known = FirstSoundsIn(bench::ReadFile(log)).size();
    at = bench::SteadyNs();
    // Runs with the app's own environment and data directory, so that it addresses this round's
    // app.
    const pid_t command =
        bench::Spawn({app_, "--data-dir", data.string(), "play", "boing"}, env, (run / "command.log").string());
    const bool commanded = command >= 0 && bench::Wait(command) == 0;
    if (const auto sound = bench::NextSound(log, known); commanded && sound) r.commandMs = Ms(*sound - at);

    if (!r.pageMs) r.problem = "the page's play played no sound";
    // The later problem replaces the earlier one: if both plays fail, only this one is reported,
    // and a bad exit code below replaces either.
    if (!r.commandMs) r.problem = "soundboard play played no sound";
    if (!r.problem.empty()) r.problem += " (see " + log.string() + ")";
    const int code = bench::Wait(pid);
    if (code != 0) r.problem = "the app exited with " + std::to_string(code) + " (see " + log.string() + ")";
    return r;
  }

 private:
  // Leaves both figures empty, so Main takes no sample from the round.
  static Round Failed(std::string problem) {
    Round r;
    r.problem = std::move(problem);
    return r;
  }

  fs::path dir_;
  // Held by reference, so the display must outlive the Bench; Main declares it first.
  const bench::PrivateXvfb& x_;
  std::string app_;
};

std::string FormatMs(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", ms);
  return text;
}

int Main(int argc, char** argv) {
  // Zero, a negative number or text that is not a number all end up as one round.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string app = argc > 2 ? argv[2] : SOUNDBOARD_BINARY;
  const auto dir = fs::temp_directory_path() / ("sb-remote-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The number lies between 190 and 229 (process id 12345 gives 215), which makes a clash between
  // simultaneous runs less likely.
  const bench::PrivateXvfb x(190 + getpid() % 40, dir / "xvfb.log");
  if (!x.ok()) {
    std::fprintf(stderr, "bench_remote_page: Xvfb could not be started (install the xvfb package)\n");
    return 1;
  }
  Bench bench(dir, x, app);
  std::vector<double> page, command;
  bool failed = false;
  for (int i = 0; i < rounds; ++i) {
    const Round r = bench.Run(i);
    // Only complete pairs are kept, so the same index in both vectors means the same round, as the
    // paired ratios below need.
    if (r.pageMs && r.commandMs) {
      page.push_back(*r.pageMs);
      command.push_back(*r.commandMs);
    }
    if (!r.problem.empty()) {
      std::fprintf(stderr, "bench_remote_page: round %d: %s\n", i + 1, r.problem.c_str());
      failed = true;
    }
  }
  std::printf("%d rounds, window under Xvfb, dummy audio, the board idle before each step\n", rounds);
  const char* budget = "remote page play to first sample vs soundboard play, window";
  const auto f = bench::SpreadOf(page), b = bench::SpreadOf(command);
  std::printf("%s:\n", budget);
  if (f.empty || b.empty) {
    std::printf("  no samples\n");
    return 1;
  }
  std::printf("  %-28s min %7.2f ms, median %7.2f ms\n", "POST /api/play -> sound", f.min, f.median);
  std::printf("  %-28s min %7.2f ms, median %7.2f ms\n", "soundboard play -> sound", b.min, b.median);
  // Subtracts the two minima and the two medians, which may come from different rounds. Minima of
  // 12.0 and 9.5 ms print +2.50 ms; going over the budget does not change the exit code.
  std::printf("  difference: min %+.2f ms, median %+.2f ms; the budget is %+.2f ms\n", f.min - b.min,
              f.median - b.median, kBudgetMs);
  const auto r = bench::PairedRatios(page, command);
  bench::TableRow(budget, FormatMs(f.median), FormatMs(b.median), r.min, r.median);
  // After a failure the directory stays, because the messages printed point to logs inside it.
  if (!failed) fs::remove_all(dir);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Throwing filesystem calls end up in the handler below, and catching here makes sure that
    // Main's locals, the display among them, are destroyed on the way out.
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_remote_page: %s\n", e.what());
    return 1;
  }
}
