// Resident memory of a window run on a folder board of 50 and of 500 three-minute songs, against
// the built-in board's in the same round, under a private Xvfb with SDL's dummy audio driver. Each
// run waits for its board to answer on the control socket, plays every song through it
// (`soundboard --data-dir D play NAME` for each name `list` gives, each of which must succeed: every
// song is playable), gives
// the last plays a few seconds, and is then ended with SIGTERM; its figure is its peak resident
// memory (wait4's maximum resident set). The songs are a few FLAC files made here, hard-linked under
// many names, so that 500 songs take the disk of five. The loudness of the songs is measured in a
// first run that is not counted (a board measures each file once). Prints min / median of each
// figure and one table row per folder. Usage: bench_songs [ROUNDS]
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchTable.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolderSizes[] = {50, 500};
constexpr int kDistinctSongs = 5;
constexpr int kSongSeconds = 180;
constexpr int kRate = 48000;

// A three-minute stereo song: a few chords that change every two seconds, with a beat.
bool WriteSong(const fs::path& file, int number) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!out) return false;
  std::vector<float> block(2 * 4800);
  const double root = 110.0 * (1.0 + 0.1 * number);
  for (int at = 0; at < kSongSeconds * kRate; at += 4800) {
    const double chord = 1.0 + 0.25 * ((at / (2 * kRate)) % 4);
    for (int i = 0; i < 4800; ++i) {
      const double t = static_cast<double>(at + i) / kRate;
      const double beat = std::exp(-8.0 * std::fmod(t, 0.5));
      const double tone = std::sin(2 * M_PI * root * chord * t) + 0.5 * std::sin(2 * M_PI * root * chord * 1.5 * t);
      block[2 * i] = static_cast<float>(0.2 * tone * (0.6 + 0.4 * beat));
      block[2 * i + 1] = static_cast<float>(0.2 * tone * (0.6 + 0.4 * (1.0 - beat)));
    }
    sf_writef_float(out, block.data(), 4800);
  }
  return sf_close(out) == 0;
}

// `count` songs named "song 1" ... hard-linked to the distinct ones in `songs`.
bool MakeFolder(const fs::path& folder, const std::vector<fs::path>& songs, int count) {
  fs::create_directories(folder);
  std::error_code ec;
  for (int n = 0; n < count; ++n) {
    fs::create_hard_link(songs[static_cast<std::size_t>(n) % songs.size()],
                         folder / ("song " + std::to_string(n + 1) + ".flac"), ec);
    if (ec) return false;
  }
  return true;
}

// Runs `soundboard --data-dir D ARGS...` to its end; its exit code.
int Control(const fs::path& data, std::vector<std::string> args, const fs::path& log) {
  args.insert(args.begin(), {SOUNDBOARD_BINARY, "--data-dir", data.string()});
  const pid_t pid = bench::Spawn(args, {}, log.string());
  return pid < 0 ? -1 : bench::Wait(pid);
}

// The songs of a folder board (none for the built-in board).
int MeasuredSongs(const std::optional<fs::path>& board) {
  if (!board) return 0;
  int n = 0;
  for (const auto& entry : fs::directory_iterator(*board)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

// One window run on `board` (none: the built-in board) that plays `songs` songs: its peak resident
// memory in MB, or none (the problem printed).
std::optional<double> PeakMB(const bench::PrivateXvfb& x, const fs::path& run, const fs::path& data,
                             const std::optional<fs::path>& board, int songs) {
  fs::create_directories(run);
  std::vector<std::string> args = {SOUNDBOARD_BINARY, "--data-dir", data.string()};
  args.insert(args.end(), bench::kAppOptions.begin(), bench::kAppOptions.end());
  if (board) args.insert(args.end(), {"--board", board->string()});
  const pid_t pid = bench::Spawn(args, x.Environment(), (run / "app.log").string());
  if (pid < 0) return std::nullopt;
  bool ok = bench::WaitFor([&] { return Control(data, {"list"}, run / "list.log") == 0; }, 600.0,
                           std::chrono::milliseconds(200));
  if (!ok) std::fprintf(stderr, "bench_songs: the board in %s never answered\n", run.c_str());
  // Every icon the board lists, by the name the control socket knows it by.
  std::vector<std::string> names;
  std::istringstream listed(bench::ReadFile(run / "list.log"));
  for (std::string line; std::getline(listed, line);)
    if (!line.empty()) names.push_back(line);
  if (ok && songs > 0 && static_cast<int>(names.size()) != songs) {
    std::fprintf(stderr, "bench_songs: the board in %s lists %zu icons, not %d\n", run.c_str(), names.size(), songs);
    ok = false;
  }
  for (std::size_t n = 0; ok && songs > 0 && n < names.size(); ++n) {
    if (Control(data, {"play", names[n]}, run / "play.log") != 0) {
      std::fprintf(stderr, "bench_songs: %s of %s did not play (see %s)\n", names[n].c_str(), run.c_str(),
                   (run / "play.log").c_str());
      ok = false;
    }
  }
  // The last plays stream a while; a run that plays nothing measures the songs' loudness meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(songs > 0 ? 3000 : 3000 + 50 * MeasuredSongs(board)));
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_songs: the run in %s did not end cleanly (see its app.log)\n", run.c_str());
    ok = false;
  }
  if (!ok) return std::nullopt;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Print(const char* what, const bench::Spread& s, const char* unit) {
  if (s.empty) std::printf("  %-32s no samples\n", what);
  else std::printf("  %-32s min %8.1f%s, median %8.1f%s\n", what, s.min, unit, s.median, unit);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  const auto dir = fs::temp_directory_path() / ("soundboard-songs-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const bench::PrivateXvfb x(270 + getpid() % 40, dir / "xvfb.log");
  if (!x.ok()) {
    std::fprintf(stderr, "bench_songs: Xvfb could not be started (install the xvfb package)\n");
    return 1;
  }
  const auto data = dir / "data";
  if (!bench::PrepareReturningUser(SOUNDBOARD_BINARY, data)) {
    std::fprintf(stderr, "bench_songs: the first run to close the consent panel failed\n");
    return 1;
  }
  std::vector<fs::path> songs;
  for (int n = 0; n < kDistinctSongs; ++n) {
    songs.push_back(dir / ("distinct-" + std::to_string(n) + ".flac"));
    if (!WriteSong(songs.back(), n)) {
      std::fprintf(stderr, "bench_songs: cannot write %s\n", songs.back().c_str());
      return 1;
    }
  }
  std::vector<fs::path> folders;
  for (int size : kFolderSizes) {
    folders.push_back(dir / ("songs-" + std::to_string(size)));
    if (!MakeFolder(folders.back(), songs, size)) {
      std::fprintf(stderr, "bench_songs: cannot link the songs into %s\n", folders.back().c_str());
      return 1;
    }
  }
  // The loudness of every song is measured once and kept in the data folder's cache.
  for (std::size_t f = 0; f < folders.size(); ++f)
    if (!PeakMB(x, dir / "measure" / folders[f].filename(), data, folders[f], 0)) return 1;

  std::vector<double> builtIn;
  std::vector<std::vector<double>> mb(folders.size()), extra(folders.size()), ratios(folders.size());
  bool failed = false;
  for (int r = 0; r < rounds; ++r) {
    const auto round = dir / ("round-" + std::to_string(r));
    const auto base = PeakMB(x, round / "built-in", data, std::nullopt, 0);
    if (!base) {
      failed = true;
      continue;
    }
    builtIn.push_back(*base);
    for (std::size_t f = 0; f < folders.size(); ++f) {
      const auto figure = PeakMB(x, round / folders[f].filename(), data, folders[f], kFolderSizes[f]);
      if (!figure) {
        failed = true;
        continue;
      }
      mb[f].push_back(*figure);
      extra[f].push_back(*figure - *base);
      ratios[f].push_back(*figure / *base);
    }
  }

  std::printf("peak resident memory, window, every song played (%d rounds, side by side):\n", rounds);
  const auto base = bench::SpreadOf(builtIn);
  Print("built-in board", base, " MB");
  char baseline[64];
  std::snprintf(baseline, sizeof baseline, "%.1f MB", base.median);
  for (std::size_t f = 0; f < folders.size(); ++f) {
    const std::string what = std::to_string(kFolderSizes[f]) + " three-minute songs";
    const auto s = bench::SpreadOf(mb[f]);
    Print(what.c_str(), s, " MB");
    Print(("  more than built-in, " + what).c_str(), bench::SpreadOf(extra[f]), " MB");
    if (s.empty || base.empty) continue;
    char figure[64];
    std::snprintf(figure, sizeof figure, "%.1f MB", s.median);
    const auto r = bench::RatiosOf(ratios[f]);
    bench::TableRow("folder board of " + std::to_string(kFolderSizes[f]) + " songs, peak memory (built-in + " +
                        (kFolderSizes[f] == 50 ? "150" : "300") + " MB)",
                    figure, baseline, r.min, r.median);
  }
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
