// Decoding with libsndfile and resampling with libsamplerate, done once when a clip is loaded.
// Runs on whichever thread loads the clip (normally the main thread); nothing here is shared.
#include "engine/audio/AudioClip.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <utility>

namespace engine {
namespace {

struct SndFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

struct SrcStateDeleter {
  void operator()(SRC_STATE* state) const { src_delete(state); }
};

[[noreturn]] void Fail(const std::string& name, const std::string& reason) {
  throw AudioClipError("cannot decode audio clip '" + name + "': " + reason);
}

// Keeps at most two channels: mono stays mono, stereo stays stereo, for more channels the
// first two are taken (front left and right in the usual channel order).
std::vector<float> KeepTwoChannels(std::span<const float> interleaved, int channels) {
  if (channels <= 2) return {interleaved.begin(), interleaved.end()};
  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
  std::vector<float> out(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    out[i * 2] = interleaved[i * channels];
    out[i * 2 + 1] = interleaved[i * channels + 1];
  }
  return out;
}

// Converts `in` (interleaved, `channels` wide) from `fromRate` to `toRate`. The result has
// exactly round(frames * toRate / fromRate) frames, so the clip's length in seconds is kept.
std::vector<float> Resample(const std::string& name, std::vector<float> in, int channels,
                            int fromRate, int toRate) {
  if (fromRate == toRate) return in;
  const double ratio = static_cast<double>(toRate) / fromRate;
  if (!src_is_valid_ratio(ratio))
    Fail(name, "cannot resample from " + std::to_string(fromRate) + " Hz to " +
                   std::to_string(toRate) + " Hz");

  const auto inFrames = static_cast<long>(in.size() / static_cast<std::size_t>(channels));
  const auto outFrames = static_cast<long>(std::llround(static_cast<double>(inFrames) * ratio));
  const long capacity = outFrames + 256;  // the converter may hand out a few frames more
  std::vector<float> out(static_cast<std::size_t>(capacity) * channels, 0.0f);

  int error = 0;
  std::unique_ptr<SRC_STATE, SrcStateDeleter> state(
      src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error));
  if (!state) Fail(name, std::string("resampler: ") + src_strerror(error));

  long used = 0;
  long produced = 0;
  while (produced < outFrames) {
    SRC_DATA data{};
    data.data_in = in.data() + used * channels;
    data.input_frames = inFrames - used;
    data.data_out = out.data() + produced * channels;
    data.output_frames = capacity - produced;
    data.end_of_input = 1;
    data.src_ratio = ratio;
    error = src_process(state.get(), &data);
    if (error != 0) Fail(name, std::string("resampler: ") + src_strerror(error));
    used += data.input_frames_used;
    produced += data.output_frames_gen;
    if (data.output_frames_gen == 0) break;  // drained; any shortfall stays silent
  }
  out.resize(static_cast<std::size_t>(outFrames) * channels);
  return out;
}

std::vector<float> ToStereo(const std::vector<float>& samples, int channels) {
  if (channels == 2) return samples;
  std::vector<float> stereo(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) stereo[i * 2] = stereo[i * 2 + 1] = samples[i];
  return stereo;
}

// Non-finite samples (possible in float files) would poison the whole mix; they become silence.
void ReplaceNonFinite(std::vector<float>& samples) {
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0.0f;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> stereo, int sampleRate, int sourceRate,
                     int sourceChannels)
    : name_(std::move(name)),
      samples_(std::move(stereo)),
      sampleRate_(sampleRate),
      sourceSampleRate_(sourceRate),
      sourceChannels_(sourceChannels) {}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(const std::string& name,
                                                        std::span<const float> interleaved,
                                                        int channels, int sourceRate,
                                                        int sampleRate) {
  if (channels < 1 || channels > 2)
    Fail(name, "expected 1 or 2 channels, got " + std::to_string(channels));
  if (sourceRate <= 0 || sampleRate <= 0)
    Fail(name, "sample rates must be positive (source " + std::to_string(sourceRate) +
                   " Hz, target " + std::to_string(sampleRate) + " Hz)");
  if (interleaved.size() % static_cast<std::size_t>(channels) != 0)
    Fail(name, "sample count " + std::to_string(interleaved.size()) +
                   " is not a whole number of frames");

  std::vector<float> pcm(interleaved.begin(), interleaved.end());
  ReplaceNonFinite(pcm);
  pcm = Resample(name, std::move(pcm), channels, sourceRate, sampleRate);
  return std::shared_ptr<const AudioClip>(
      new AudioClip(name, ToStereo(pcm, channels), sampleRate, sourceRate, channels));
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& path, int sampleRate) {
  if (sampleRate <= 0) Fail(path, "target sample rate must be positive");

  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) Fail(path, sf_strerror(nullptr));
  if (info.channels <= 0 || info.samplerate <= 0)
    Fail(path, "the file reports " + std::to_string(info.channels) + " channels at " +
                   std::to_string(info.samplerate) + " Hz");

  // Read in blocks until the decoder stops: some formats only estimate their frame count.
  const int channels = info.channels;
  std::vector<float> decoded;
  if (info.frames > 0 && info.frames < (sf_count_t{1} << 31))
    decoded.reserve(static_cast<std::size_t>(info.frames) * channels);
  constexpr sf_count_t kBlockFrames = 8192;
  std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * channels);
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), block.data(), kBlockFrames);
    if (got <= 0) break;
    decoded.insert(decoded.end(), block.begin(), block.begin() + got * channels);
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) Fail(path, sf_strerror(file.get()));
  if (decoded.empty()) Fail(path, "the file holds no audio frames");
  file.reset();

  const int kept = channels > 2 ? 2 : channels;
  std::vector<float> pcm = KeepTwoChannels(decoded, channels);
  decoded = {};
  ReplaceNonFinite(pcm);
  pcm = Resample(path, std::move(pcm), kept, info.samplerate, sampleRate);
  return std::shared_ptr<const AudioClip>(
      new AudioClip(path, ToStereo(pcm, kept), sampleRate, info.samplerate, channels));
}

}  // namespace engine
