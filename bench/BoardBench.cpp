// Launch -> first frame showing the grid of a board made from a folder, for folders of 50, 500 and
// 5,000 short WAV files, against the built-in board, in windows under a private Xvfb with SDL's
// dummy audio driver. Each round runs the four side by side (built-in, 50, 500, 5,000); a run's
// figure is the first presented frame with the run's final number of draw items (nothing moves
// after the grid), from the spawn, and its peak resident memory (wait4's maximum resident set).
// Then, in this process on the headless app, a typed filter key (the filter set and the frame that
// shows it) and Backspace back to every icon, on folders of 5,000 and 20,000 files against the
// built-in board's key. Prints min / median of each and of each board's ratio to the built-in
// board's figure of the same round, and the table rows. Usage: bench_board [ROUNDS]
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/AppTypes.h"
#include "app/FolderBoard.h"
#include "app/PanelIcons.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTable.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/runtime/Runtime.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolderSizes[] = {50, 500, 5000};
// Folder sizes of the filter key, in this process.
constexpr int kFilterSizes[] = {5000, 20000};
// Files up to this many are each written; the rest of a bigger folder are hard links of them.
constexpr int kWrittenFiles = 500;

// `count` files of a fifth of a second each, a tone whose pitch follows the file's number (past
// kWrittenFiles, links to the files written).
bool MakeFolder(const fs::path& folder, int count) {
  fs::create_directories(folder);
  std::vector<float> samples(48000 / 5);
  for (int n = 0; n < count; ++n) {
    const auto file = folder / ("sound " + std::to_string(n + 1) + ".wav");
    if (n >= kWrittenFiles) {
      std::error_code ec;
      fs::create_hard_link(folder / ("sound " + std::to_string(n % kWrittenFiles + 1) + ".wav"), file, ec);
      if (ec) return false;
      continue;
    }
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * (200.0 + n) * static_cast<double>(i) / 48000));
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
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

struct Launch {
  double ms = 0;      // spawn to the first frame showing the grid
  double peakMB = 0;  // the run's peak resident memory
};

// One run of the app in a window, or none (the problem printed).
std::optional<Launch> LaunchMs(const bench::PrivateXvfb& x, const fs::path& run, const fs::path& data,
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
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_board: the run in %s failed (see its app.log)\n", run.c_str());
    return std::nullopt;
  }
  const auto frames = FramesIn(bench::ReadFile(log));
  if (frames.empty()) return std::nullopt;
  for (const auto& [at, items] : frames)
    if (items >= frames.back().second)
      return Launch{static_cast<double>(at - spawned) / 1e6, static_cast<double>(usage.ru_maxrss) / 1024.0};
  return std::nullopt;
}

void Print(const char* what, const bench::Spread& s, const char* unit) {
  if (s.empty) std::printf("  %-28s no samples\n", what);
  else std::printf("  %-28s min %8.2f%s, median %8.2f%s\n", what, s.min, unit, s.median, unit);
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The headless app on the built-in board (no folder) or a folder's board; typed keys set the
// filter as BoardKeys does, and the frame that shows it runs.
class FilterRun {
 public:
  explicit FilterRun(const std::optional<fs::path>& folder) {
    runtime_ = std::make_unique<engine::Runtime>();
    if (folder) board::LoadFolderBoard(board::ListBoardFolder(*folder), runtime_->resources());
    else runtime_->LoadScene("soundboard");
    runtime_->RunFor(0.5);
    panel_ = engine::SceneObject::Find("MainUI")->GetComponent<PanelIcons>();
  }
  // Milliseconds of the key: the filter set to `filter` and the frame after it.
  double Key(const std::string& filter) {
    const auto start = std::chrono::steady_clock::now();
    panel_->SetNameFilter(filter);
    runtime_->RunFrame();
    return MsSince(start);
  }

 private:
  std::unique_ptr<engine::Runtime> runtime_;
  PanelIcons* panel_ = nullptr;
};

struct KeyTimes {
  std::vector<double> typed, back;
};

// `rounds` of a key typed ("o" after nothing) and Backspace back to every icon.
KeyTimes TimeKeys(FilterRun& run, int rounds) {
  KeyTimes times;
  for (int r = 0; r < rounds; ++r) {
    times.typed.push_back(run.Key("o"));
    times.back.push_back(run.Key(""));
  }
  return times;
}

void FilterRows(const fs::path& dir, int rounds) {
  engine::Log::SetLevel(engine::LogLevel::Off);
  RegisterAppTypes();
  constexpr int kKeys = 20;
  std::vector<double> builtIn;
  std::vector<KeyTimes> boards(std::size(kFilterSizes));
  for (std::size_t f = 0; f < std::size(kFilterSizes); ++f) {
    const auto folder = dir / ("filter-" + std::to_string(kFilterSizes[f]));
    if (!MakeFolder(folder, kFilterSizes[f])) {
      std::fprintf(stderr, "bench_board: cannot write %s\n", folder.c_str());
      return;
    }
  }
  for (int r = 0; r < rounds; ++r) {
    {
      FilterRun run(std::nullopt);
      const auto t = TimeKeys(run, kKeys);
      builtIn.insert(builtIn.end(), t.typed.begin(), t.typed.end());
    }
    for (std::size_t f = 0; f < std::size(kFilterSizes); ++f) {
      FilterRun run(dir / ("filter-" + std::to_string(kFilterSizes[f])));
      const auto t = TimeKeys(run, kKeys);
      boards[f].typed.insert(boards[f].typed.end(), t.typed.begin(), t.typed.end());
      boards[f].back.insert(boards[f].back.end(), t.back.begin(), t.back.end());
    }
  }
  const double base = bench::MedianOf(builtIn);
  std::printf("typed filter key, headless (%d rounds of %d keys):\n  built-in board        median %8.2f ms\n", rounds,
              kKeys, base);
  char baseline[64];
  std::snprintf(baseline, sizeof baseline, "%.2f ms", base);
  for (std::size_t f = 0; f < std::size(kFilterSizes); ++f) {
    const std::string files = kFilterSizes[f] == 5000 ? "5,000" : "20,000";
    for (const auto* what : {"typed filter key", "Backspace back to all"}) {
      const auto& samples = std::string(what) == "typed filter key" ? boards[f].typed : boards[f].back;
      std::vector<double> ratios;
      for (const double ms : samples) ratios.push_back(ms / base);
      const double median = bench::MedianOf(samples);
      std::printf("  %-22s %s files: median %8.2f ms, worst %8.2f ms\n", what, files.c_str(), median,
                  *std::max_element(samples.begin(), samples.end()));
      char figure[64];
      std::snprintf(figure, sizeof figure, "%.2f ms", median);
      const auto r = bench::RatiosOf(ratios);
      bench::TableRow(std::string(what) + ", " + files + " files (under 16.7 ms)", figure, baseline, r.min, r.median);
    }
  }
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

  std::vector<double> builtIn, builtInMB;
  std::vector<std::vector<double>> ms(folders.size()), ratios(folders.size()), mb(folders.size()),
      mbRatios(folders.size());
  bool failed = false;
  for (int r = 0; r < rounds; ++r) {
    const auto round = dir / ("round-" + std::to_string(r));
    const auto base = LaunchMs(x, round / "built-in", data, {});
    if (!base) {
      failed = true;
      continue;
    }
    builtIn.push_back(base->ms);
    builtInMB.push_back(base->peakMB);
    for (std::size_t f = 0; f < folders.size(); ++f) {
      const auto figure = LaunchMs(x, round / folders[f].filename(), data, {"--board", folders[f].string()});
      if (!figure) {
        failed = true;
        continue;
      }
      ms[f].push_back(figure->ms);
      ratios[f].push_back(figure->ms / base->ms);
      mb[f].push_back(figure->peakMB);
      mbRatios[f].push_back(figure->peakMB / base->peakMB);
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
    if (kFolderSizes[f] != 5000) {
      bench::TableRow("folder board of " + std::to_string(kFolderSizes[f]) + " files, launch to grid (window)", figure,
                      baseline, r.min, r.median);
      continue;
    }
    bench::TableRow("folder board of 5,000 short files: launch to grid (window, at most 1.3 x)", figure, baseline,
                    r.min, r.median);
    // Memory: the budget is the built-in board's + 300 MB, so the figure is the difference too.
    const double boardMB = bench::MedianOf(mb[f]), baseMB = bench::MedianOf(builtInMB);
    std::printf("  %-28s median %8.1f MB (built-in %8.1f MB)\n", "peak resident, 5,000 files", boardMB, baseMB);
    char memory[96], memoryBase[64];
    std::snprintf(memory, sizeof memory, "%.1f MB (+%.1f MB)", boardMB, boardMB - baseMB);
    std::snprintf(memoryBase, sizeof memoryBase, "%.1f MB", baseMB);
    const auto m = bench::RatiosOf(mbRatios[f]);
    bench::TableRow("folder board of 5,000 short files: resident memory (at most built-in + 300 MB)", memory,
                    memoryBase, m.min, m.median);
  }
  FilterRows(dir, std::max(1, rounds / 2));
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
