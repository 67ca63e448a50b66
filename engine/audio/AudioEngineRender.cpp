// The engine's audio-thread half: takes the queued plays, looks at each voice's stop and target
// gain once per buffer, mixes every voice (a ramp where its gain changes, a constant gain
// elsewhere) and limits the sum. The voices at a constant gain over the whole buffer, the common
// case, are mixed four to a pass over the output, added in voice order as one pass each would.
// A voice's frames are converted from 16-bit into its scratch a chunk at a time, and mixed from
// there. Real-time safe; the mixing loops are simple counted loops over restrict pointers, which the
// build compiles for vectorising (see engine/audio/CMakeLists.txt).
#include <algorithm>
#include <chrono>
#include <cstddef>

#include "engine/audio/AudioEngine.h"

// On x86-64 the loops that mix whole buffers are built twice, for AVX2 (eight floats a step) and
// for the baseline SSE2 (four), and the loader picks the one the CPU runs. Both do the same
// operations in the same order (no fused multiply-add), so they give the same samples.
#if defined(__x86_64__) && defined(__ELF__)
#define SOUNDBOARD_MIX_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define SOUNDBOARD_MIX_LOOP
#endif

namespace engine {
namespace {

// out += src * gain, over `samples` floats.
SOUNDBOARD_MIX_LOOP void MixConstant(float* __restrict out, const float* __restrict src, int samples, float gain) {
  for (int i = 0; i < samples; ++i) out[i] += src[i] * gain;
}

// Four voices at once: out += a * ga, then b * gb, c * gc and d * gd, in that order.
SOUNDBOARD_MIX_LOOP void MixFour(float* __restrict out, const float* __restrict a, const float* __restrict b,
                                 const float* __restrict c, const float* __restrict d, int samples,
                                 const float* gains) {
  const float ga = gains[0], gb = gains[1], gc = gains[2], gd = gains[3];
  for (int i = 0; i < samples; ++i) out[i] = (((out[i] + a[i] * ga) + b[i] * gb) + c[i] * gc) + d[i] * gd;
}

// out += src * (from + delta * shape), over `samples` floats; `shape` holds one value per float.
void MixRamp(float* __restrict out, const float* __restrict src, int samples, float from, float delta,
             const float* __restrict shape) {
  for (int i = 0; i < samples; ++i) out[i] += src[i] * (from + delta * shape[i]);
}

// out += src * (from + delta * (pos + 1 + i) / length), over `frames` stereo frames: the frames
// pos + 1 .. pos + frames of a straight ramp of `length` frames.
void MixLine(float* __restrict out, const float* __restrict src, int frames, float from, float delta, int pos,
             int length) {
  const float perFrame = delta / static_cast<float>(length);
  for (int i = 0; i < frames; ++i) {
    const float gain = from + perFrame * static_cast<float>(pos + 1 + i);
    out[2 * i] += src[2 * i] * gain;
    out[2 * i + 1] += src[2 * i + 1] * gain;
  }
}

// 16-bit frames of `channels` (1 or 2) to stereo float.
SOUNDBOARD_MIX_LOOP void ConvertStereo(const std::int16_t* __restrict src, float* __restrict dst, int samples) {
  for (int i = 0; i < samples; ++i) dst[i] = static_cast<float>(src[i]) * kPcm16Scale;
}
SOUNDBOARD_MIX_LOOP void ConvertMono(const std::int16_t* __restrict src, float* __restrict dst, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float s = static_cast<float>(src[i]) * kPcm16Scale;
    dst[2 * i] = s;
    dst[2 * i + 1] = s;
  }
}
void Convert(const std::int16_t* src, int channels, float* dst, std::int64_t frames) {
  if (channels == 2) ConvertStereo(src, dst, static_cast<int>(frames) * 2);
  else ConvertMono(src, dst, static_cast<int>(frames));
}

}  // namespace

void AudioEngine::TakeCommands() {
  PlayCommand command;
  while (commands_.TryPop(command)) {
    Voice& voice = voices_[command.slot];
    if (voice.id != kNoVoice) FinishVoice(voice, command.slot);  // a fade whose slot was taken
    voice = Voice{};
    voice.id = command.id;
    voice.head = command.clip->head();
    voice.body = command.body;
    voice.ring = command.ring;
    voice.frames = command.clip->frames();
    voice.group = command.group;
    voice.clipGain = command.clip->gain() * command.gain;
    ++activeVoices_;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    lastVoiceStartNs_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
                            std::memory_order_relaxed);
  }
}

float AudioEngine::CurrentGain(const Voice& voice) const {
  if (voice.rampPos >= voice.rampLength) return voice.target;
  const float done = voice.linear ? static_cast<float>(voice.rampPos) / static_cast<float>(voice.rampLength)
                                  : rampShape_[static_cast<std::size_t>(voice.rampPos) * 2];
  return voice.from + (voice.target - voice.from) * done;
}

void AudioEngine::BeginRamp(Voice& voice, float target, bool linear, int length) const {
  // A new ramp starts where the gain stands now, so a change mid-ramp does not jump.
  voice.from = CurrentGain(voice);
  voice.target = target;
  voice.rampPos = 0;
  voice.linear = linear;
  voice.rampLength = linear ? std::max(length, rampFrames_) : rampFrames_;
}

void AudioEngine::FinishVoice(Voice& voice, int slot) {
  // Release: every read of the clip's samples happens before the main thread may free it.
  shared_[slot].finishedId.store(voice.id, std::memory_order_release);
  voice = Voice{};
  --activeVoices_;
}

bool AudioEngine::BeginBuffer(Voice& voice, int slot, int frames) {
  SharedSlot& shared = shared_[slot];
  if (!voice.stopping && shared.stopId.load(std::memory_order_acquire) == voice.id) {
    if (voice.position == 0) return true;  // stopped before it sounded: nothing to fade
    voice.stopping = true;
    BeginRamp(voice, 0.0f);
    shared.fadingId.store(voice.id, std::memory_order_release);
  }
  if (!voice.stopping) {
    float target = shared.volume.load(std::memory_order_relaxed);
    if (voice.group) target *= voice.group->EffectiveGain();
    target *= voice.clipGain;
    if (voice.position == 0) {  // a voice starts at its gain, from its first sample
      voice.from = voice.target = target;
      voice.rampPos = voice.rampLength = 0;
    } else if (target != voice.target) {
      BeginRamp(voice, target, true, frames);
    }
  }
  return false;
}

void AudioEngine::Fill(Voice& voice, int slot, float* dst, int frames) {
  std::int64_t at = voice.position;
  const std::int64_t end = at + frames;
  const ClipPcm& head = *voice.head;
  if (at < head.frames) {
    const std::int64_t n = std::min(end, head.frames) - at;
    Convert(head.samples.data() + at * head.channels, head.channels, dst, n);
    at += n;
  }
  if (at < end && voice.body) {
    const std::int64_t n = std::min(end, voice.body->filled.load(std::memory_order_acquire)) - at;
    if (n > 0) {
      Convert(voice.body->samples.data() + at * voice.body->channels, voice.body->channels,
              dst + (at - voice.position) * 2, n);
      at += n;
    }
  } else if (at < end && voice.ring) {
    StreamRing& ring = *voice.ring;
    const std::int64_t arrived = std::min(end, ring.written.load(std::memory_order_acquire));
    while (at < arrived) {  // in at most two pieces, around the ring's end
      const std::int64_t n = std::min(arrived - at, ring.capacity - at % ring.capacity);
      Convert(ring.At(at), ring.channels, dst + (at - voice.position) * 2, n);
      at += n;
    }
  }
  if (at < end) {
    std::fill(dst + (at - voice.position) * 2, dst + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    if (!voice.starved) {
      voice.starved = true;
      shared_[slot].starvedId.store(voice.id, std::memory_order_release);
    }
  }
  // The ring's worker may now write over what was taken, and skips what was played as silence.
  if (voice.ring && end > voice.ring->first) voice.ring->read.store(end, std::memory_order_release);
}

bool AudioEngine::MixVoice(Voice& voice, int slot, float* out, int frames) {
  const int count = static_cast<int>(std::min<std::int64_t>(frames, voice.frames - voice.position));
  float* source = scratch_.data() + static_cast<std::size_t>(slot) * kChunkFrames * 2;
  Fill(voice, slot, source, count);
  int done = 0;
  if (voice.rampPos < voice.rampLength) {
    done = std::min(count, voice.rampLength - voice.rampPos);
    if (voice.linear) {
      MixLine(out, source, done, voice.from, voice.target - voice.from, voice.rampPos, voice.rampLength);
    } else {
      MixRamp(out, source, done * 2, voice.from, voice.target - voice.from,
              rampShape_.data() + static_cast<std::size_t>(voice.rampPos + 1) * 2);
    }
    voice.rampPos += done;
  }
  if (done == 0 && count == frames && voice.target != 0.0f) {
    batch_[batchSize_] = source;
    batchGains_[batchSize_++] = voice.target;
  } else if (done < count && voice.target != 0.0f) {
    MixConstant(out + done * 2, source + done * 2, (count - done) * 2, voice.target);
  }
  voice.position += count;
  return voice.position >= voice.frames || (voice.stopping && voice.rampPos >= voice.rampLength);
}

void AudioEngine::MixBatch(float* out, int frames) {
  int v = 0;
  for (; v + 4 <= batchSize_; v += 4)
    MixFour(out, batch_[v], batch_[v + 1], batch_[v + 2], batch_[v + 3], frames * 2, &batchGains_[v]);
  for (; v < batchSize_; ++v) MixConstant(out, batch_[v], frames * 2, batchGains_[v]);
  batchSize_ = 0;
}

void AudioEngine::Render(float* out, int frames) {
  if (!out || frames <= 0) return;
  renderCalls_.fetch_add(1, std::memory_order_relaxed);
  TakeCommands();
  std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
  if (activeVoices_ != 0) {
    int ending = 0;
    for (int slot = 0; slot < slots_; ++slot) {
      Voice& voice = voices_[slot];
      if (voice.id != kNoVoice && BeginBuffer(voice, slot, frames)) {
        voice.ended = true;
        ending_[ending++] = slot;
      }
    }
    for (int start = 0; start < frames; start += kChunkFrames) {
      const int chunk = std::min(kChunkFrames, frames - start);
      float* at = out + static_cast<std::size_t>(start) * 2;
      for (int slot = 0; slot < slots_; ++slot) {
        Voice& voice = voices_[slot];
        if (voice.id == kNoVoice || voice.ended || !MixVoice(voice, slot, at, chunk)) continue;
        voice.ended = true;
        ending_[ending++] = slot;
      }
      MixBatch(at, chunk);
    }
    PublishPlayed();
    // Only now, with every read of their samples done, may the main thread free their clips.
    for (int i = 0; i < ending; ++i) FinishVoice(voices_[ending_[i]], ending_[i]);
    limiter_.Process(out, frames);
  }
  // Nothing sounds any more: no gain reduction is left to release, and the device may stop
  // calling Render before the next sound, which must start at full level.
  if (activeVoices_ == 0) limiter_.Reset();
  framesRendered_.fetch_add(frames, std::memory_order_release);
}

void AudioEngine::PublishPlayed() {
  for (int slot = 0; slot < slots_; ++slot) {
    const Voice& voice = voices_[slot];
    if (voice.id == kNoVoice) continue;
    PlayedSlot& played = played_[slot];
    played.frames.store(voice.position, std::memory_order_relaxed);
    played.id.store(voice.id, std::memory_order_release);
  }
}

void AudioEngine::RenderSplit(float* out, int frames) {
  if (!out || frames <= 0) return;
  CaptureInput* input = capture_.load(std::memory_order_acquire);
  for (int start = 0; start < frames; start += kSplitFrames) {
    const int n = std::min(kSplitFrames, frames - start);
    float* board = splitBoard_.data();
    float* call = splitCall_.data();
    Render(board, n);
    std::copy(board, board + static_cast<std::ptrdiff_t>(n) * 2, call);
    if (input) input->MixInto(call, n);
    callLimiter_.Process(call, n);
    float* at = out + static_cast<std::ptrdiff_t>(start) * 4;
    for (int i = 0; i < n; ++i) {
      at[4 * i] = board[2 * i];
      at[4 * i + 1] = board[2 * i + 1];
      at[4 * i + 2] = call[2 * i];
      at[4 * i + 3] = call[2 * i + 1];
    }
  }
}

void AudioEngine::SetCaptureInput(CaptureInput* input) {
  capture_.store(input, std::memory_order_release);
  InterruptWait();  // a device waiting in the silence renders again
}

bool AudioEngine::Silent() const {
  return activeVoices_ == 0 && commands_.Empty() && capture_.load(std::memory_order_acquire) == nullptr;
}

void AudioEngine::WaitWhileSilent(const std::atomic<bool>& keepWaiting) {
  for (;;) {
    // Read before the checks: a Play queued or an interrupt after them changes it, so the wait
    // returns at once rather than missing them.
    const std::uint32_t seen = wakeSignal_.load(std::memory_order_acquire);
    if (!keepWaiting.load(std::memory_order_acquire) || !Silent()) return;
    wakeSignal_.wait(seen, std::memory_order_acquire);
  }
}

}  // namespace engine
