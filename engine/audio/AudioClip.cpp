// Decoding with libsndfile and resampling with libsamplerate, done once per clip: when it is
// loaded, or by Decode() on whichever thread the opener chose. An opened clip's samples are
// published with a release store of its state, which readers acquire through ready().
#include "engine/audio/AudioClip.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <utility>

#include "engine/core/Log.h"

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
std::vector<float> Resample(const std::string& name, std::vector<float> in, int channels, int fromRate, int toRate) {
  if (fromRate == toRate) return in;
  const double ratio = static_cast<double>(toRate) / fromRate;
  if (!src_is_valid_ratio(ratio))
    Fail(name, "cannot resample from " + std::to_string(fromRate) + " Hz to " + std::to_string(toRate) + " Hz");

  const auto inFrames = static_cast<long>(in.size() / static_cast<std::size_t>(channels));
  const auto outFrames = static_cast<long>(std::llround(static_cast<double>(inFrames) * ratio));
  const long capacity = outFrames + 256;  // the converter may hand out a few frames more
  std::vector<float> out(static_cast<std::size_t>(capacity) * channels, 0.0f);

  int error = 0;
  std::unique_ptr<SRC_STATE, SrcStateDeleter> state(src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error));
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

AudioClip::AudioClip(std::string name, std::vector<float> stereo, int sampleRate, int sourceRate, int sourceChannels)
    : name_(std::move(name)),
      samples_(std::move(stereo)),
      frames_(static_cast<std::int64_t>(samples_.size() / 2)),
      sampleRate_(sampleRate),
      sourceSampleRate_(sourceRate),
      sourceChannels_(sourceChannels) {}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(const std::string& name, std::span<const float> interleaved,
                                                        int channels, int sourceRate, int sampleRate) {
  if (channels < 1 || channels > 2) Fail(name, "expected 1 or 2 channels, got " + std::to_string(channels));
  if (sourceRate <= 0 || sampleRate <= 0)
    Fail(name, "sample rates must be positive (source " + std::to_string(sourceRate) + " Hz, target " +
                   std::to_string(sampleRate) + " Hz)");
  if (interleaved.size() % static_cast<std::size_t>(channels) != 0)
    Fail(name, "sample count " + std::to_string(interleaved.size()) + " is not a whole number of frames");

  std::vector<float> pcm(interleaved.begin(), interleaved.end());
  ReplaceNonFinite(pcm);
  pcm = Resample(name, std::move(pcm), channels, sourceRate, sampleRate);
  return std::shared_ptr<const AudioClip>(
      new AudioClip(name, ToStereo(pcm, channels), sampleRate, sourceRate, channels));
}

namespace {

struct Header {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> file;
};

Header OpenHeader(const std::string& path, int sampleRate) {
  if (sampleRate <= 0) Fail(path, "target sample rate must be positive");
  Header h;
  h.file.reset(sf_open(path.c_str(), SFM_READ, &h.info));
  if (!h.file) Fail(path, sf_strerror(nullptr));
  if (h.info.channels <= 0 || h.info.samplerate <= 0)
    Fail(path, "the file reports " + std::to_string(h.info.channels) + " channels at " +
                   std::to_string(h.info.samplerate) + " Hz");
  return h;
}

// Decodes the rest of an opened file to stereo at `sampleRate`, non-finite samples silenced.
std::vector<float> DecodeStereo(const std::string& path, Header& h, int sampleRate) {
  // Read in blocks until the decoder stops: some formats only estimate their frame count.
  const int channels = h.info.channels;
  std::vector<float> decoded;
  if (h.info.frames > 0 && h.info.frames < (sf_count_t{1} << 31))
    decoded.reserve(static_cast<std::size_t>(h.info.frames) * channels);
  constexpr sf_count_t kBlockFrames = 8192;
  std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * channels);
  for (;;) {
    const sf_count_t got = sf_readf_float(h.file.get(), block.data(), kBlockFrames);
    if (got <= 0) break;
    decoded.insert(decoded.end(), block.begin(), block.begin() + got * channels);
  }
  if (sf_error(h.file.get()) != SF_ERR_NO_ERROR) Fail(path, sf_strerror(h.file.get()));
  if (decoded.empty()) Fail(path, "the file holds no audio frames");
  h.file.reset();

  const int kept = channels > 2 ? 2 : channels;
  std::vector<float> pcm = KeepTwoChannels(decoded, channels);
  decoded = {};
  ReplaceNonFinite(pcm);
  pcm = Resample(path, std::move(pcm), kept, h.info.samplerate, sampleRate);
  return ToStereo(pcm, kept);
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& path, int sampleRate) {
  Header h = OpenHeader(path, sampleRate);
  const int rate = h.info.samplerate, channels = h.info.channels;
  return std::shared_ptr<const AudioClip>(
      new AudioClip(path, DecodeStereo(path, h, sampleRate), sampleRate, rate, channels));
}

AudioClip::AudioClip(std::string name, std::int64_t frames, int sampleRate, int sourceRate, int sourceChannels)
    : name_(std::move(name)),
      frames_(frames),
      sampleRate_(sampleRate),
      sourceSampleRate_(sourceRate),
      sourceChannels_(sourceChannels),
      state_(State::Pending) {}

std::shared_ptr<AudioClip> AudioClip::Open(const std::string& path, int sampleRate) {
  const Header h = OpenHeader(path, sampleRate);
  if (h.info.frames <= 0) Fail(path, "the file holds no audio frames");
  // The same count the resampler produces, so the length known now is the length played.
  const auto frames =
      static_cast<std::int64_t>(std::llround(static_cast<double>(h.info.frames) * sampleRate / h.info.samplerate));
  return std::shared_ptr<AudioClip>(new AudioClip(path, frames, sampleRate, h.info.samplerate, h.info.channels));
}

void AudioClip::Decode(const std::function<void(AudioClip&)>& beforeReady) {
  if (state_.load(std::memory_order_acquire) != State::Pending) return;
  try {
    Header h = OpenHeader(name_, sampleRate_);
    std::vector<float> stereo = DecodeStereo(name_, h, sampleRate_);
    // A format whose header only estimated its length is held to that length: silence pads it.
    stereo.resize(static_cast<std::size_t>(frames_) * 2, 0.0f);
    samples_ = std::move(stereo);
  } catch (const std::exception& e) {
    Finish(State::Failed, e.what());
    return;
  }
  if (beforeReady) {
    try {
      beforeReady(*this);
    } catch (const std::exception& e) {
      Log::Error("audio clip '" + name_ + "': " + e.what() + "; played as decoded");
    }
  }
  Finish(State::Ready, {});
}

void AudioClip::Abandon(const std::string& reason) {
  if (state_.load(std::memory_order_acquire) == State::Pending)
    Finish(State::Failed, "cannot decode audio clip '" + name_ + "': " + reason);
}

void AudioClip::Finish(State state, std::string error) {
  {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    state_.store(state, std::memory_order_release);
  }
  decoded_.notify_all();
}

std::string AudioClip::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void AudioClip::WaitUntilDecoded() const {
  std::unique_lock lock(mutex_);
  decoded_.wait(lock, [this] { return state_.load(std::memory_order_acquire) != State::Pending; });
}

}  // namespace engine
