// Mixing 16 voices on one core, as x real time: the engine's Render (every voice through the SFX
// group under the master, ramps checked each buffer, the master limiter on the sum) against a
// plain reference mixer written here, a scalar loop over frames and voices with a clamp at full
// scale. Both mix the same 16 one-second clips at -3 dBFS, in 256-frame buffers, a second of
// audio per iteration. Prints both and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchTable.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"

namespace {

constexpr int kVoices = 16;
constexpr int kRate = 48000;
constexpr int kBufferFrames = 256;
constexpr int kClipFrames = kRate;  // one second
constexpr double kSecondsPerIteration = static_cast<double>(kClipFrames) / kRate;

constexpr const char* kMixerJson = R"({
  "name": "Bench",
  "groups": [ { "name": "Master", "children": [ { "name": "SFX" } ] } ],
  "exposed": [ { "name": "MasterVol", "group": "Master", "value": 0 },
               { "name": "SFXVol", "group": "Master/SFX", "value": 0 } ]
})";

// Sixteen different clips, as the board's: a tone each at -3 dBFS, left and right apart.
const std::vector<std::shared_ptr<const engine::AudioClip>>& Clips() {
  static const auto clips = [] {
    std::vector<std::shared_ptr<const engine::AudioClip>> made;
    const double amplitude = std::pow(10.0, -3.0 / 20);
    for (int v = 0; v < kVoices; ++v) {
      std::vector<float> pcm(2 * static_cast<std::size_t>(kClipFrames));
      const double hz = 110.0 * (v + 1);
      for (int i = 0; i < kClipFrames; ++i) {
        const double phase = 2 * std::numbers::pi * hz * i / kRate;
        pcm[2 * i] = static_cast<float>(amplitude * std::sin(phase));
        pcm[2 * i + 1] = static_cast<float>(amplitude * std::cos(phase));
      }
      made.push_back(engine::AudioClip::FromSamples("tone" + std::to_string(v), pcm, 2, kRate, kRate));
    }
    return made;
  }();
  return clips;
}

void ReportRealTime(benchmark::State& state) {
  state.counters["x_real_time"] =
      benchmark::Counter(kSecondsPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EngineRender16Voices(benchmark::State& state) {
  engine::Log::SetLevel(engine::LogLevel::Off);
  engine::AudioEngine audio(kRate, 64);
  audio.SetMixer(engine::AudioMixer::Parse(kMixerJson, "bench mixer"));
  const engine::AudioMixerGroup* sfx = audio.mixer()->FindMatchingGroups("SFX").front();
  std::vector<float> out(2 * kBufferFrames);
  for (auto _ : state) {
    for (const auto& clip : Clips()) audio.Play(clip, sfx, 1.0f);
    for (int done = 0; done < kClipFrames; done += kBufferFrames) {
      audio.Render(out.data(), kBufferFrames);
      benchmark::DoNotOptimize(out.data());
    }
    audio.ReleaseFinishedVoices();
  }
  ReportRealTime(state);
}

// The plain way to mix: for each frame, the sum over the voices of sample times gain, clamped.
struct ReferenceVoice {
  const float* samples;
  int frames;
  int position;
  float gain;
};

void ReferenceMix(std::vector<ReferenceVoice>& voices, float* out, int frames) {
  for (int f = 0; f < frames; ++f) {
    float left = 0.0f, right = 0.0f;
    for (auto& voice : voices) {
      if (voice.position >= voice.frames) continue;
      left += voice.samples[2 * voice.position] * voice.gain;
      right += voice.samples[2 * voice.position + 1] * voice.gain;
      ++voice.position;
    }
    out[2 * f] = std::clamp(left, -1.0f, 1.0f);
    out[2 * f + 1] = std::clamp(right, -1.0f, 1.0f);
  }
}

// A clip as the float stereo the plain mixer reads, converted once from the 16-bit it is kept in.
const std::vector<float>& StereoOf(const engine::AudioClip& clip) {
  static std::map<const engine::AudioClip*, std::vector<float>> made;
  auto& stereo = made[&clip];
  if (stereo.empty()) stereo = clip.StereoSamples();
  return stereo;
}

void BM_BaselineReferenceMixer16Voices(benchmark::State& state) {
  std::vector<float> out(2 * kBufferFrames);
  std::vector<ReferenceVoice> voices;
  for (auto _ : state) {
    voices.clear();
    for (const auto& clip : Clips())
      voices.push_back({StereoOf(*clip).data(), static_cast<int>(clip->frames()), 0, 1.0f});
    for (int done = 0; done < kClipFrames; done += kBufferFrames) {
      ReferenceMix(voices, out.data(), kBufferFrames);
      benchmark::DoNotOptimize(out.data());
    }
  }
  ReportRealTime(state);
}

BENCHMARK(BM_EngineRender16Voices)->Unit(benchmark::kMicrosecond)->Repetitions(bench::kRepetitions);
BENCHMARK(BM_BaselineReferenceMixer16Voices)->Unit(benchmark::kMicrosecond)->Repetitions(bench::kRepetitions);

// Prints ours / baseline, in x real time, after the table.
class RatioReporter : public bench::SampleReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto ours = Counter("BM_EngineRender16Voices", "x_real_time");
    const auto baseline = Counter("BM_BaselineReferenceMixer16Voices", "x_real_time");
    if (ours.empty() || baseline.empty()) return;
    const double o = bench::MedianOf(ours), b = bench::MedianOf(baseline);
    std::printf(
        "mixing %d voices on one core: engine %.0f x real time; baseline (plain scalar mixer) %.0f x real "
        "time; engine/baseline = %.2fx (medians)\n",
        kVoices, o, b, o / b);
    bench::PairedRow("mixing 16 voices on one core, shipped build (budget: at least 3,000x real time)",
                     "%.0fx real time", ours, baseline, "plain reference mixer");
  }
};

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks<RatioReporter>(argc, argv); }
