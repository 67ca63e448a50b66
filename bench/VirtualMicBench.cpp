// What the virtual microphone adds to a tap's latency, against a private sound server (a PulseAudio
// daemon of the benchmark's own) under a private Xvfb. In rounds that run one of each, the app taps
// an icon a few times (its script, in real time) playing either straight to the server's output
// (the baseline: recorded from that output's monitor) or into the virtual microphone (recorded
// from the "Soundboard" source). Each tap is measured from the app's "first sound" timing line (the
// audio thread starting the tap's voice) to the moment its first sample reaches the recording
// client; the way from the click to that voice is the same in both runs (bench_window measures
// it), so the difference is what the virtual microphone adds. Budget: no more than one audio
// buffer. Sounds that come later than kLongestMs (a stream restarting after a silence) are counted
// apart on each path. Usage: bench_virtual_mic [ROUNDS]
#include <pulse/simple.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchTable.h"
#include "tests/support/PrivateSoundServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;
// One audio buffer of the app's device (256 frames at 48 kHz).
constexpr double kAudioBufferMs = 256.0 * 1000.0 / kRate;
// The recording client reads this many frames at a time (its resolution).
constexpr int kReadFrames = 64;
constexpr float kOnsetLevel = 0.02f;
// Silence this long before a sample makes it the start of a new sound.
constexpr double kQuietMs = 150;
// An onset later than this after a voice start is not that voice's (it was not heard).
constexpr double kLongestMs = 200;
constexpr int kTapsPerRun = 4;

// Reads a source from its construction to Stop, noting the steady time at which each sound's
// first sample arrived (a sound starting after kQuietMs of silence).
class OnsetRecorder {
 public:
  OnsetRecorder(const std::string& source) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = kReadFrames * 2 * sizeof(float);
    int error = 0;
    stream_ = pa_simple_new(nullptr, "bench_virtual_mic", PA_STREAM_RECORD, source.c_str(), "onsets", &spec, nullptr,
                            &attr, &error);
    if (stream_) thread_ = std::thread([this] { Read(); });
  }
  ~OnsetRecorder() { Stop(); }
  bool ok() const { return stream_ != nullptr; }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (stream_) pa_simple_free(stream_);
    stream_ = nullptr;
  }
  std::vector<std::int64_t> Onsets() {
    std::lock_guard lock(mutex_);
    return onsets_;
  }

 private:
  void Read() {
    std::vector<float> block(kReadFrames * 2);
    double quietMs = kQuietMs;
    while (!stop_) {
      if (pa_simple_read(stream_, block.data(), block.size() * sizeof(float), nullptr) < 0) return;
      const std::int64_t arrived = bench::SteadyNs();
      int loud = -1;
      for (int i = 0; i < kReadFrames && loud < 0; ++i)
        if (std::abs(block[2 * i]) > kOnsetLevel || std::abs(block[2 * i + 1]) > kOnsetLevel) loud = i;
      if (loud < 0) {
        quietMs += kReadFrames * 1000.0 / kRate;
        continue;
      }
      if (quietMs >= kQuietMs) {
        // The sample arrived with the block; it is this many frames before the block's end.
        const auto before = static_cast<std::int64_t>((kReadFrames - loud) * 1e9 / kRate);
        std::lock_guard lock(mutex_);
        onsets_.push_back(arrived - before);
      }
      quietMs = 0;
    }
  }

  pa_simple* stream_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::int64_t> onsets_;
};

// Milliseconds from each voice start to the first onset after it, for those heard within kLongestMs.
std::vector<double> Latencies(const std::vector<std::int64_t>& sounds, const std::vector<std::int64_t>& onsets) {
  std::vector<double> ms;
  for (const auto sound : sounds)
    for (const auto onset : onsets)
      if (onset >= sound) {
        const double after = static_cast<double>(onset - sound) / 1e6;
        if (after <= kLongestMs) ms.push_back(after);
        break;
      }
  return ms;
}

struct Run {
  std::vector<double> ms;
  int late = 0;  // voices whose sound came later than kLongestMs, or not at all
  std::string problem;
};

Run Failed(std::string problem) {
  Run run;
  run.problem = std::move(problem);
  return run;
}

Run Measure(const fs::path& dir, const std::string& app, const testsupport::PrivateSoundServer& server,
            const bench::PrivateXvfb& x, bool virtualMic, int round) {
  const auto run = dir / ((virtualMic ? "mic-" : "device-") + std::to_string(round));
  fs::create_directories(run);
  Run result;
  if (!bench::PrepareReturningUser(app, run / "data")) return Failed("the first run failed");
  // The first sound of a run waits for the server's stream to start (about a third of a second on
  // either path): a warm-up tap, left out of the figures.
  std::string script = "wait 1.5\ntap boing\nwait 2\n";
  for (int i = 0; i < kTapsPerRun; ++i) script += "tap boing\nwait 2\n";
  std::ofstream(run / "script.txt") << script << "quit\n";
  std::vector<std::string> args = {"--seed",      "1",
                                   "--log-level", "debug",
                                   "--data-dir",  (run / "data").string(),
                                   "--script",    (run / "script.txt").string()};
  args.insert(args.end(), bench::kAppOptions.begin(), bench::kAppOptions.end());
  if (virtualMic) args.push_back("--virtual-mic");
  else args.insert(args.end(), {"--audio-device", "Speakers"});
  // The app runs as the made-up user of the round's folder; its log is app.log there.
  auto options = server.Options("app", testsupport::Output::Together, args);
  options.scratch = run;
  options.env["DISPLAY"] = x.display();
  const auto log = run / "app.log";
  std::unique_ptr<OnsetRecorder> recorder;
  if (!virtualMic) recorder = std::make_unique<OnsetRecorder>("speakers.monitor");
  testsupport::ChildProcess child(app, options);
  if (virtualMic && bench::WaitFor([&] { return server.CountShort("sources", "Soundboard") == 1; }, 30))
    recorder = std::make_unique<OnsetRecorder>("Soundboard");
  const int code = child.Wait(120);
  if (!recorder || !recorder->ok()) return Failed("no recording stream");
  recorder->Stop();
  if (code != 0) return Failed("the app exited with " + std::to_string(code) + " (see " + log.string() + ")");
  auto sounds = bench::FirstSoundsIn(bench::ReadFile(log));
  if (!sounds.empty()) sounds.erase(sounds.begin());
  result.ms = Latencies(sounds, recorder->Onsets());
  // A tap that the ad draw takes starts no voice; a voice whose sound came late is counted apart.
  if (sounds.empty()) result.problem = "no sound started (see " + log.string() + ")";
  result.late = static_cast<int>(sounds.size() - result.ms.size());
  return result;
}

std::string Ms(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f ms", ms);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (!testsupport::PrivateSoundServer::Installed()) {
    std::fprintf(stderr, "bench_virtual_mic: pulseaudio is not installed (scripts/install-deps)\n");
    return 1;
  }
  const fs::path dir = "/tmp/sb-vmic-bench-" + std::to_string(getpid());
  fs::create_directories(dir);
  int status = 0;
  {
    const testsupport::PrivateSoundServer server(dir / "server");
    // The benchmark's own recording streams go to that server too.
    for (const auto& [name, value] : server.Env()) setenv(name.c_str(), value->c_str(), 1);
    const bench::PrivateXvfb x(230 + getpid() % 20, dir / "xvfb.log");
    if (!x.ok()) {
      std::fprintf(stderr, "bench_virtual_mic: Xvfb could not be started\n");
      return 1;
    }
    std::vector<double> device, mic;
    int deviceLate = 0, micLate = 0;
    for (int i = 0; i < rounds; ++i) {
      for (bool virtualMic : {false, true}) {
        const auto run = Measure(dir, SOUNDBOARD_BINARY, server, x, virtualMic, i);
        if (!run.problem.empty()) {
          std::fprintf(stderr, "bench_virtual_mic: round %d: %s\n", i + 1, run.problem.c_str());
          status = 1;
        }
        (virtualMic ? mic : device).insert((virtualMic ? mic : device).end(), run.ms.begin(), run.ms.end());
        (virtualMic ? micLate : deviceLate) += run.late;
      }
    }
    const auto d = bench::SpreadOf(device), m = bench::SpreadOf(mic);
    if (d.empty || m.empty) {
      std::fprintf(stderr, "bench_virtual_mic: no taps measured\n");
      return 1;
    }
    std::printf("voice start -> first sample at the recording client, %d rounds of %d taps after a warm-up one:\n",
                rounds, kTapsPerRun);
    std::printf("  the output's monitor (baseline)  min %6.2f ms, median %6.2f ms; later than %.0f ms: %d\n", d.min,
                d.median, kLongestMs, deviceLate);
    std::printf("  the virtual microphone           min %6.2f ms, median %6.2f ms; later than %.0f ms: %d\n", m.min,
                m.median, kLongestMs, micLate);
    std::printf("  added: min %+.2f ms, median %+.2f ms; budget one buffer (%.2f ms): %.2f, %.2f of it\n",
                m.min - d.min, m.median - d.median, kAudioBufferMs, (m.min - d.min) / kAudioBufferMs,
                (m.median - d.median) / kAudioBufferMs);
    bench::TableRow("virtual microphone adds at most one buffer to a tap", Ms(m.median), Ms(d.median),
                    d.min > 0 ? m.min / d.min : 0, d.median > 0 ? m.median / d.median : 0);
  }
  fs::remove_all(dir);
  return status;
}
