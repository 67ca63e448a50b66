// Opening, the head's decode and the clips made in memory. Every read of a file goes through
// ClipReader, so a head, a cache entry, a streamed play and a loudness pass see the same frames. An
// opened clip's head is published with a release store of its state, which readers acquire through
// ready().
#include "engine/audio/AudioClip.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <utility>

#include "engine/audio/ClipReader.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Counted in frames, not samples: the buffers sized from it multiply by the channel count, so a
// stereo block is 8192 floats.
constexpr int kReadFrames = 4096;

// The bytes of the heads of all opened clips (made by Decode).
std::atomic<std::size_t> allHeads{0};

// Being noreturn, it lets callers use it as a guard: the code after a failed check runs only when
// the check passed.
[[noreturn]] void Fail(const std::string& name, const std::string& reason) {
  throw AudioClipError("cannot decode audio clip '" + name + "': " + reason);
}

// Lets a unique_ptr free the converter on each way out of Resample, the throws of Fail included.
struct SrcStateDeleter {
  void operator()(SRC_STATE* state) const { src_delete(state); }
};

// Converts `in` (interleaved, `channels` wide) from `fromRate` to `toRate`. The result has
// exactly round(frames * toRate / fromRate) frames, so the clip's length in seconds is kept.
std::vector<float> Resample(const std::string& name, std::vector<float> in, int channels, int fromRate, int toRate) {
  if (fromRate == toRate) return in;
  const double ratio = static_cast<double>(toRate) / fromRate;
  if (!src_is_valid_ratio(ratio))
    Fail(name, "cannot resample from " + std::to_string(fromRate) + " Hz to " + std::to_string(toRate) + " Hz");

  const auto inFrames = static_cast<long>(in.size() / static_cast<std::size_t>(channels));
  const auto outFrames = static_cast<long>(std::llround(static_cast<double>(inFrames) * ratio));
  // For example, 44100 frames from 44100 Hz to 48000 Hz give 48000 output frames and room for
  // 48256.
  const long capacity = outFrames + 256;  // the converter may hand out a few frames more
  std::vector<float> out(static_cast<std::size_t>(capacity) * channels, 0.0f);

  int error = 0;
  std::unique_ptr<SRC_STATE, SrcStateDeleter> state(src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error));
  if (!state) Fail(name, std::string("resampler: ") + src_strerror(error));

  long used = 0;
  long produced = 0;
  // Each pass resumes where the last one stopped. `used` and `produced` count frames, so the
  // pointers advance by that many times `channels`.
  while (produced < outFrames) {
    SRC_DATA data{};
    data.data_in = in.data() + used * channels;
    data.input_frames = inFrames - used;
    data.data_out = out.data() + produced * channels;
    data.output_frames = capacity - produced;
    // All the input is offered at once, so the converter is told that none follows; without this
    // it would hold back the tail still in its filter.
    data.end_of_input = 1;
    data.src_ratio = ratio;
    error = src_process(state.get(), &data);
    if (error != 0) Fail(name, std::string("resampler: ") + src_strerror(error));
    used += data.input_frames_used;
    produced += data.output_frames_gen;
    if (data.output_frames_gen == 0) break;  // drained; any shortfall stays silent
  }
  // Cuts off the surplus frames, or keeps the zeros the buffer began with when the converter gave
  // too few.
  out.resize(static_cast<std::size_t>(outFrames) * channels);
  return out;
}

// Reads `pcm->frames` frames from `reader` into `pcm`, publishing them as they come.
void ReadInto(ClipReader& reader, ClipPcm& pcm) {
  // Sizing to the full length first zero-fills it, so frames the reader never delivers are silence
  // and the buffer always matches `frames`.
  pcm.samples.resize(static_cast<std::size_t>(pcm.frames) * pcm.channels);
  std::vector<float> block(static_cast<std::size_t>(kReadFrames) * pcm.channels);
  std::int64_t at = 0;
  while (at < pcm.frames) {
    const int n = reader.Read(block.data(), static_cast<int>(std::min<std::int64_t>(kReadFrames, pcm.frames - at)));
    if (n == 0) break;
    std::int16_t* dst = pcm.samples.data() + static_cast<std::size_t>(at) * pcm.channels;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) * pcm.channels; ++i) dst[i] = ToPcm16(block[i]);
    at += n;
  }
  // One release store after the loop: a thread that acquires this count also sees the samples
  // written above. The count is the full length even when the reader ended early, the rest being
  // zeros.
  pcm.filled.store(pcm.frames, std::memory_order_release);
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::FromSamples(const std::string& name, std::span<const float> interleaved,
                                                        int channels, int sourceRate, int sampleRate) {
  if (channels < 1 || channels > 2) Fail(name, "expected 1 or 2 channels, got " + std::to_string(channels));
  if (sourceRate <= 0 || sampleRate <= 0)
    Fail(name, "sample rates must be positive (source " + std::to_string(sourceRate) + " Hz, target " +
                   std::to_string(sampleRate) + " Hz)");
  if (interleaved.size() % static_cast<std::size_t>(channels) != 0)
    Fail(name, "sample count " + std::to_string(interleaved.size()) + " is not a whole number of frames");

  std::vector<float> pcm(interleaved.begin(), interleaved.end());
  // Done before resampling, since the filter would spread one NaN or infinity over the
  // neighbouring frames.
  for (float& s : pcm)
    if (!std::isfinite(s)) s = 0.0f;
  pcm = Resample(name, std::move(pcm), channels, sourceRate, sampleRate);
  const auto frames = static_cast<std::int64_t>(pcm.size() / static_cast<std::size_t>(channels));
  std::shared_ptr<AudioClip> clip(new AudioClip(name, frames, sampleRate, sourceRate, channels));
  auto whole = std::make_shared<ClipPcm>(channels, frames);
  whole->samples.resize(pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i) whole->samples[i] = ToPcm16(pcm[i]);
  // Relaxed is enough here: no other thread has the clip yet, and the release store of the state
  // below publishes this along with the samples.
  whole->filled.store(frames, std::memory_order_relaxed);
  clip->head_ = std::move(whole);
  clip->inMemory_ = true;
  clip->state_.store(State::Ready, std::memory_order_release);
  return clip;
}

// Open checks the header and fixes the length, then a reader decodes that many frames into the
// head, which makes whole() true. These bytes are not added to headBytes().
std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& path, int sampleRate) {
  auto clip = Open(path, sampleRate);
  ClipReader reader(path, sampleRate, clip->frames_);
  auto whole = std::make_shared<ClipPcm>(clip->channels(), clip->frames_);
  ReadInto(reader, *whole);
  clip->head_ = std::move(whole);
  clip->state_.store(State::Ready, std::memory_order_release);
  return clip;
}

// Starts Pending, overriding the header's default, so each factory must either store Ready itself
// or hand out a clip that still needs Decode or Abandon.
AudioClip::AudioClip(std::string name, std::int64_t frames, int sampleRate, int sourceRate, int sourceChannels)
    : name_(std::move(name)),
      frames_(frames),
      sampleRate_(sampleRate),
      sourceSampleRate_(sourceRate),
      sourceChannels_(sourceChannels),
      state_(State::Pending) {}

std::shared_ptr<AudioClip> AudioClip::Open(const std::string& path, int sampleRate) {
  if (sampleRate <= 0) Fail(path, "target sample rate must be positive");
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // With no handle to ask, a null argument makes libsndfile report why the last open failed.
  if (!file) Fail(path, sf_strerror(nullptr));
  sf_close(file);
  if (info.channels <= 0 || info.samplerate <= 0)
    Fail(path, "the file reports " + std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) +
                   " Hz");
  if (info.frames <= 0) Fail(path, "the file holds no audio frames");
  // The same count the resampler produces, so the length known now is the length played.
  const auto frames =
      static_cast<std::int64_t>(std::llround(static_cast<double>(info.frames) * sampleRate / info.samplerate));
  return std::shared_ptr<AudioClip>(new AudioClip(path, frames, sampleRate, info.samplerate, info.channels));
}

AudioClip::~AudioClip() {
  // Takes back exactly what Decode added; the flag keeps clips made by Load or FromSamples, which
  // were never counted, from lowering the total.
  if (headCounted_) allHeads.fetch_sub(head_->bytes(), std::memory_order_relaxed);
}

std::size_t AudioClip::headBytes() { return allHeads.load(std::memory_order_relaxed); }

std::unique_ptr<ClipReader> AudioClip::OpenReader() const {
  // A clip made from samples has a label in name_, not a path that could be opened.
  if (inMemory_) return nullptr;
  return std::make_unique<ClipReader>(name_, sampleRate_, frames_);
}

void AudioClip::Decode(const std::function<void(AudioClip&)>& beforeReady) {
  // A clip already ready or failed is left as it is, so a repeated call does nothing.
  if (state_.load(std::memory_order_acquire) != State::Pending) return;
  try {
    ClipReader reader(name_, sampleRate_, frames_);
    const auto full = std::llround(kHeadSeconds * sampleRate_);
    const auto fullBytes = static_cast<std::size_t>(full) * static_cast<std::size_t>(channels()) * 2;
    // The test uses a full head's size even if the clip is shorter. At 48000 Hz a stereo head is
    // 4800 frames, 19200 bytes: with 100650000 bytes held, the sum 100669200 passes the budget of
    // 100663296, so this head gets at most 2400 frames.
    const bool room = allHeads.load(std::memory_order_relaxed) + fullBytes <= kHeadBudgetBytes;
    const auto headFrames =
        std::min<std::int64_t>(frames_, room ? full : std::llround(kShortHeadSeconds * sampleRate_));
    auto head = std::make_shared<ClipPcm>(channels(), headFrames);
    ReadInto(reader, *head);
    // Counted only once the read has succeeded, so a reader that throws leaves the total
    // unchanged.
    allHeads.fetch_add(head->bytes(), std::memory_order_relaxed);
    head_ = std::move(head);
    headCounted_ = true;
  } catch (const std::exception& e) {
    Finish(State::Failed, e.what());
    return;
  }
  // Runs while the state is still Pending, so a gain set here is in place before another thread
  // can see the clip as ready. A throw costs only the callback's work, because the head is already
  // complete.
  if (beforeReady) {
    try {
      beforeReady(*this);
    } catch (const std::exception& e) {
      Log::Error("audio clip '" + name_ + "': " + e.what() + "; played as decoded");
    }
  }
  Finish(State::Ready, {});
}

void AudioClip::ReadBlocks(const std::function<bool(std::span<const float>)>& block) const {
  // A clip held in full is served from its kept samples without touching the file. Sizes here are
  // in samples: a stereo head of 10000 samples comes as blocks of 8192 and 1808.
  if (inMemory_ || whole()) {
    std::vector<float> floats(static_cast<std::size_t>(kReadFrames) * channels());
    const auto& samples = head_->samples;
    for (std::size_t at = 0; at < samples.size(); at += floats.size()) {
      const std::size_t n = std::min(floats.size(), samples.size() - at);
      for (std::size_t i = 0; i < n; ++i) floats[i] = FromPcm16(samples[at + i]);
      if (!block(std::span<const float>(floats.data(), n))) return;
    }
    return;
  }
  ClipReader reader(name_, sampleRate_, frames_);
  std::vector<float> floats(static_cast<std::size_t>(kReadFrames) * channels());
  for (;;) {
    const int n = reader.Read(floats.data(), kReadFrames);
    if (n == 0) return;
    // Stopping early is not an error; the reader closes as it goes out of scope.
    if (!block(std::span<const float>(floats.data(), static_cast<std::size_t>(n) * channels()))) return;
  }
}

std::vector<float> AudioClip::StereoSamples() const {
  std::vector<std::int16_t> pcm;
  if (whole()) {
    pcm = head_->samples;
  } else {
    ClipReader reader(name_, sampleRate_, frames_);
    ClipPcm all(channels(), frames_);
    // Goes through 16-bit like the kept heads, so the result matches what is played. The buffer is
    // full length even after a short read, which keeps the loop below in range.
    ReadInto(reader, all);
    pcm = std::move(all.samples);
  }
  std::vector<float> stereo(static_cast<std::size_t>(frames_) * 2);
  for (std::size_t i = 0; i < static_cast<std::size_t>(frames_); ++i) {
    if (channels() == 2) {
      stereo[i * 2] = FromPcm16(pcm[i * 2]);
      stereo[i * 2 + 1] = FromPcm16(pcm[i * 2 + 1]);
    } else {
      stereo[i * 2] = stereo[i * 2 + 1] = FromPcm16(pcm[i]);
    }
  }
  return stereo;
}

void AudioClip::Abandon(const std::string& reason) {
  // Only a pending clip changes, so one already decoded stays playable and an earlier error is
  // kept.
  if (state_.load(std::memory_order_acquire) == State::Pending)
    Finish(State::Failed, "cannot decode audio clip '" + name_ + "': " + reason);
}

void AudioClip::Finish(State state, std::string error) {
  {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    // Stored under the mutex so that a waiter cannot test the state, miss this change and then
    // sleep through the notify. The error is set first, so whoever sees Failed finds its reason.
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
  // Returns at once when the state is already settled, and the predicate sends spurious wake-ups
  // back to waiting. A pending clip that nobody decodes or abandons blocks here for good.
  decoded_.wait(lock, [this] { return state_.load(std::memory_order_acquire) != State::Pending; });
}

}  // namespace engine
