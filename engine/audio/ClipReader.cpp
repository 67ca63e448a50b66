// Block decoding with libsndfile and streaming resampling with libsamplerate.
#include "engine/audio/ClipReader.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioClip.h"

namespace engine {
namespace {

constexpr sf_count_t kBlockFrames = 4096;

[[noreturn]] void Fail(const std::string& name, const std::string& reason) {
  throw AudioClipError("cannot decode audio clip '" + name + "': " + reason);
}

}  // namespace

// Owns the libsndfile handle: when the constructor throws after opening, ~ClipReader does not run,
// but this member still closes the file.
struct ClipReader::File {
  SF_INFO info{};
  SNDFILE* handle = nullptr;
  ~File() {
    if (handle) sf_close(handle);
  }
};

struct ClipReader::Resampler {
  SRC_STATE* state = nullptr;
  ~Resampler() {
    if (state) src_delete(state);
  }
};

ClipReader::ClipReader(const std::string& path, int sampleRate, std::int64_t frames)
    : path_(path), frames_(frames), file_(std::make_unique<File>()) {
  if (sampleRate <= 0) Fail(path, "target sample rate must be positive");
  file_->handle = sf_open(path.c_str(), SFM_READ, &file_->info);
  // With no handle to ask, libsndfile gives the error of the last failed open.
  if (!file_->handle) Fail(path, sf_strerror(nullptr));
  fileChannels_ = file_->info.channels;
  if (fileChannels_ <= 0 || file_->info.samplerate <= 0)
    Fail(path, "the file reports " + std::to_string(fileChannels_) + " channels at " +
                   std::to_string(file_->info.samplerate) + " Hz");
  kept_ = std::min(fileChannels_, 2);
  raw_.resize(static_cast<std::size_t>(kBlockFrames) * fileChannels_);
  // At equal rates there is no resampler and Read copies frames straight through; otherwise the
  // ratio is output over input, so 44100 Hz to 48000 Hz gives about 1.088.
  if (file_->info.samplerate != sampleRate) {
    ratio_ = static_cast<double>(sampleRate) / file_->info.samplerate;
    if (!src_is_valid_ratio(ratio_))
      Fail(path, "cannot resample from " + std::to_string(file_->info.samplerate) + " Hz to " +
                     std::to_string(sampleRate) + " Hz");
    int error = 0;
    resampler_ = std::make_unique<Resampler>();
    resampler_->state = src_new(SRC_SINC_MEDIUM_QUALITY, kept_, &error);
    if (!resampler_->state) Fail(path, std::string("resampler: ") + src_strerror(error));
  }
}

// Defined here, where File and Resampler are complete types, as their unique_ptrs need.
ClipReader::~ClipReader() = default;

bool ClipReader::Refill() {
  if (ended_) return false;
  // What the resampler has not taken yet moves to the front.
  in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(inUsed_ * kept_));
  inUsed_ = 0;
  const sf_count_t got = sf_readf_float(file_->handle, raw_.data(), kBlockFrames);
  // No frames means either the end or a read error; only the error throws, and ended_ keeps later
  // calls from reading again.
  if (got <= 0) {
    if (sf_error(file_->handle) != SF_ERR_NO_ERROR) Fail(path_, sf_strerror(file_->handle));
    ended_ = true;
    return false;
  }
  const std::size_t start = in_.size();
  in_.resize(start + static_cast<std::size_t>(got) * kept_);
  for (sf_count_t i = 0; i < got; ++i)
    for (int c = 0; c < kept_; ++c) {
      // Both buffers are interleaved, with different strides: in a six-channel file, channel 1 of
      // frame 2 is read at 2 * 6 + 1 = 13 and lands at start + 2 * 2 + 1 = start + 5.
      const float s = raw_[static_cast<std::size_t>(i * fileChannels_ + c)];
      // Non-finite samples (possible in float files) would poison the whole mix.
      in_[start + static_cast<std::size_t>(i * kept_ + c)] = std::isfinite(s) ? s : 0.0f;
    }
  return true;
}

int ClipReader::Read(float* out, int maxFrames) {
  // Never past the clip's length: with 10000 frames in all and 8192 given, a call for 4096 gets
  // 1808.
  const int wanted = static_cast<int>(std::min<std::int64_t>(maxFrames, frames_ - produced_));
  int got = 0;
  while (got < wanted) {
    const std::size_t pending = in_.size() / static_cast<std::size_t>(kept_) - inUsed_;
    // At the file's end a plain copy has nothing left, but a resampler may still hold frames, so
    // the loop goes on to drain it.
    if (pending == 0 && !Refill() && !resampler_) break;
    if (!resampler_) {
      // Counted again, since Refill may just have added frames.
      const std::size_t left = in_.size() / static_cast<std::size_t>(kept_) - inUsed_;
      const int n = static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(wanted - got)));
      std::memcpy(out + static_cast<std::size_t>(got) * kept_, in_.data() + inUsed_ * kept_,
                  static_cast<std::size_t>(n) * kept_ * sizeof(float));
      inUsed_ += static_cast<std::size_t>(n);
      got += n;
      continue;
    }
    SRC_DATA data{};
    data.data_in = in_.data() + inUsed_ * kept_;
    data.input_frames = static_cast<long>(in_.size() / static_cast<std::size_t>(kept_) - inUsed_);
    data.data_out = out + static_cast<std::size_t>(got) * kept_;
    data.output_frames = wanted - got;
    // Tells the resampler that no more input follows, so that it gives out its tail.
    data.end_of_input = ended_ ? 1 : 0;
    data.src_ratio = ratio_;
    const int error = src_process(resampler_->state, &data);
    if (error != 0) Fail(path_, std::string("resampler: ") + src_strerror(error));
    inUsed_ += static_cast<std::size_t>(data.input_frames_used);
    got += static_cast<int>(data.output_frames_gen);
    // Nothing taken and nothing given: either the tail is out, or the resampler needs more input
    // than in_ holds. Should this Refill meet the end, it sets ended_ and the next pass drains.
    if (data.output_frames_gen == 0 && data.input_frames_used == 0) {
      if (ended_) break;  // drained
      Refill();
    }
  }
  // A file without a single frame is an error, not a clip of pure silence; this must come before
  // the padding, which would hide it.
  if (produced_ == 0 && got == 0 && wanted > 0 && ended_) Fail(path_, "the file holds no audio frames");
  // A file that ends before its header said is held to that length: silence pads it.
  if (got < wanted && ended_) {
    std::fill(out + static_cast<std::size_t>(got) * kept_, out + static_cast<std::size_t>(wanted) * kept_, 0.0f);
    got = wanted;
  }
  // Padding counts as given, so the position reaches the clip's length even when the file is
  // short.
  produced_ += got;
  return got;
}

// Decodes through Read instead of seeking, so that the resampler's state and the frames after the
// gap are the same as if all had been played. Skipping 10000 frames takes reads of 4096, 4096 and
// 1808; it stops early at the clip's length.
std::int64_t ClipReader::Skip(std::int64_t frames) {
  skip_.resize(static_cast<std::size_t>(kBlockFrames) * kept_);
  std::int64_t done = 0;
  while (done < frames) {
    const int n = Read(skip_.data(), static_cast<int>(std::min<std::int64_t>(kBlockFrames, frames - done)));
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace engine
