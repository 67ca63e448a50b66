// Launch -> first frame showing the grid of a board made from a folder, for folders of 50 and 500
// short WAV files, against the built-in board, in windows under a private Xvfb with SDL's dummy
// audio driver. Each round runs the three side by side (built-in, 50, 500); a run's figure is the
// first presented frame with the run's final number of draw items (nothing moves after the grid),
// from the spawn. Prints min / median of each and of each board's ratio to the built-in board's
// figure of the same round, and one table row per folder size. Usage: bench_board [ROUNDS]
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchTable.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolderSizes[] = {50, 500};

// `count` files of a fifth of a second each, a tone whose pitch follows the file's number.
bool MakeFolder(const fs::path& folder, int count) {
  fs::create_directories(folder);
  std::vector<float> samples(48000 / 5);
  for (int n = 0; n < count; ++n) {
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * (200.0 + n) * static_cast<double>(i) / 48000));
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const auto file = folder / ("sound " + std::to_string(n + 1) + ".wav");
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) return false;
    sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(out);
  }
  return true;
}

// The frame times (steady clock, ns) and draw item counts of a window run's debug log.
std::vector<std::pair<std::int64_t, long>> FramesIn(const std::string& log) {
  static const std::regex line("timing: frame presented at ([0-9]+) ns, ([0-9]+) items");
  std::vector<std::pair<std::int64_t, long>> frames;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    frames.emplace_back(std::stoll((*it)[1]), std::stol((*it)[2]));
  return frames;
}

// One run of the app in a window: milliseconds from the spawn to the first frame showing the grid,
// or none (the problem printed).
std::optional<double> LaunchMs(const bench::PrivateXvfb& x, const fs::path& run, const fs::path& data,
                               const std::vector<std::string>& board) {
  fs::create_directories(run);
  const auto script = run / "script.txt", log = run / "app.log";
  std::ofstream(script) << "wait 1.5\nquit\n";
  std::vector<std::string> args = {SOUNDBOARD_BINARY, "--log-level", "debug",        "--data-dir",
                                   data.string(),     "--script",    script.string()};
  args.insert(args.end(), bench::kAppOptions.begin(), bench::kAppOptions.end());
  args.insert(args.end(), board.begin(), board.end());
  const std::int64_t spawned = bench::SteadyNs();
  const pid_t pid = bench::Spawn(args, x.Environment(), log.string());
  if (pid < 0 || bench::Wait(pid) != 0) {
    std::fprintf(stderr, "bench_board: the run in %s failed (see its app.log)\n", run.c_str());
    return std::nullopt;
  }
  const auto frames = FramesIn(bench::ReadFile(log));
  if (frames.empty()) return std::nullopt;
  for (const auto& [at, items] : frames)
    if (items >= frames.back().second) return static_cast<double>(at - spawned) / 1e6;
  return std::nullopt;
}

void Print(const char* what, const bench::Spread& s, const char* unit) {
  if (s.empty) std::printf("  %-28s no samples\n", what);
  else std::printf("  %-28s min %8.2f%s, median %8.2f%s\n", what, s.min, unit, s.median, unit);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const auto dir = fs::temp_directory_path() / ("soundboard-board-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const bench::PrivateXvfb x(230 + getpid() % 40, dir / "xvfb.log");
  if (!x.ok()) {
    std::fprintf(stderr, "bench_board: Xvfb could not be started (install the xvfb package)\n");
    return 1;
  }
  const auto data = dir / "data";
  if (!bench::PrepareReturningUser(SOUNDBOARD_BINARY, data)) {
    std::fprintf(stderr, "bench_board: the first run to close the consent panel failed\n");
    return 1;
  }
  std::vector<fs::path> folders;
  for (int size : kFolderSizes) {
    folders.push_back(dir / ("folder-" + std::to_string(size)));
    if (!MakeFolder(folders.back(), size)) {
      std::fprintf(stderr, "bench_board: cannot write %s\n", folders.back().c_str());
      return 1;
    }
  }

  std::vector<double> builtIn;
  std::vector<std::vector<double>> ms(folders.size()), ratios(folders.size());
  bool failed = false;
  for (int r = 0; r < rounds; ++r) {
    const auto round = dir / ("round-" + std::to_string(r));
    const auto base = LaunchMs(x, round / "built-in", data, {});
    if (!base) {
      failed = true;
      continue;
    }
    builtIn.push_back(*base);
    for (std::size_t f = 0; f < folders.size(); ++f) {
      const auto figure = LaunchMs(x, round / folders[f].filename(), data, {"--board", folders[f].string()});
      if (!figure) {
        failed = true;
        continue;
      }
      ms[f].push_back(*figure);
      ratios[f].push_back(*figure / *base);
    }
  }

  std::printf(
      "launch -> first frame showing the grid, window (%d rounds, side "
      "by side):\n",
      rounds);
  const auto base = bench::SpreadOf(builtIn);
  Print("built-in board", base, " ms");
  char baseline[64];
  std::snprintf(baseline, sizeof baseline, "%.1f ms", base.median);
  for (std::size_t f = 0; f < folders.size(); ++f) {
    const std::string what = "folder of " + std::to_string(kFolderSizes[f]) + " files";
    const auto s = bench::SpreadOf(ms[f]);
    Print(what.c_str(), s, " ms");
    Print(("  / built-in, " + what).c_str(), bench::SpreadOf(ratios[f]), "  ");
    if (s.empty || base.empty) continue;
    char figure[64];
    std::snprintf(figure, sizeof figure, "%.1f ms", s.median);
    const auto r = bench::RatiosOf(ratios[f]);
    bench::TableRow("folder board of " + std::to_string(kFolderSizes[f]) + " files, launch to grid (window)", figure,
                    baseline, r.min, r.median);
  }
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
