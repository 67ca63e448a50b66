// The capture input's two halves: the writer's blocks, the reader's mix with its level, and the
// SDL capture stream that feeds them.
#include "engine/audio/CaptureInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

// Rounds the bound up to whole blocks: 500 frames become 563 / 64 = 8 blocks. The queue is asked
// for twice that, so that a backlog can pass the bound and be trimmed from its oldest end by
// MixInto before the writer has to refuse new blocks.
CaptureInput::CaptureInput(int maxQueuedFrames)
    : queue_(2 * std::max<std::size_t>(2, (std::max(maxQueuedFrames, 1) + kBlockFrames - 1) / kBlockFrames)),
      maxBlocks_(std::max<std::size_t>(2, (std::max(maxQueuedFrames, 1) + kBlockFrames - 1) / kBlockFrames)) {}

float CaptureInput::GainOf(double decibels) { return static_cast<float>(std::pow(10.0, decibels / 20.0)); }

void CaptureInput::SetLevelDb(double decibels) {
  if (!std::isfinite(decibels)) return;
  const double level = std::clamp(decibels, kMinLevelDb, kMaxLevelDb);
  levelDb_.store(level, std::memory_order_relaxed);
  // The gain is worked out here, so that the audio thread loads a ready value and needs no pow.
  target_.store(GainOf(level), std::memory_order_relaxed);
}

// Collects input into whole blocks. From empty, 100 frames push one block of 64 and leave 36 in
// filling_, so the next 28 frames complete the second.
void CaptureInput::Write(const float* in, int frames) {
  for (int at = 0; at < frames;) {
    const int n = std::min(frames - at, kBlockFrames - filled_);
    std::copy(in + static_cast<std::ptrdiff_t>(at) * 2, in + static_cast<std::ptrdiff_t>(at + n) * 2,
              filling_.samples + filled_ * 2);
    filled_ += n;
    at += n;
    if (filled_ < kBlockFrames) break;
    // Reset before the push, so the next block starts from empty whether or not the queue took
    // this one.
    filled_ = 0;
    if (queue_.TryPush(filling_)) written_.fetch_add(1, std::memory_order_release);
    else dropped_.fetch_add(kBlockFrames, std::memory_order_relaxed);
  }
}

void CaptureInput::MixInto(float* out, int frames) {
  if (frames <= 0) return;
  // A backlog past the bound (the input's clock runs ahead of the output's) loses its oldest blocks.
  for (std::size_t backlog = written_.load(std::memory_order_acquire) - taken_; backlog > maxBlocks_; --backlog) {
    if (!queue_.TryPop(reading_)) break;
    ++taken_;
    // The pop overwrote reading_, including anything left of a half-read block. Marking it as used
    // up makes the loop below pop a fresh one.
    read_ = kBlockFrames;
    dropped_.fetch_add(kBlockFrames, std::memory_order_relaxed);
  }
  // Loaded once, so the ramp keeps a single end point even if the level is changed during the
  // call.
  const float target = target_.load(std::memory_order_relaxed);
  if (!mixed_) gain_ = target;
  mixed_ = true;
  const float from = gain_;
  const float step = (target - from) / static_cast<float>(frames);
  for (int i = 0; i < frames;) {
    if (read_ == kBlockFrames) {
      if (!queue_.TryPop(reading_)) {
        // What has not arrived is silence; the frames that come later are played after it.
        missing_.fetch_add(frames - i, std::memory_order_relaxed);
        break;
      }
      ++taken_;
      read_ = 0;
    }
    const int n = std::min(frames - i, kBlockFrames - read_);
    const float* src = reading_.samples + read_ * 2;
    float* dst = out + static_cast<std::ptrdiff_t>(i) * 2;
    for (int k = 0; k < n; ++k) {
      // The +1 makes the last frame land on the target: from 0 to 1 over 4 frames the gains are
      // 0.25, 0.5, 0.75 and 1.
      const float g = from + step * static_cast<float>(i + k + 1);
      dst[2 * k] += src[2 * k] * g;
      dst[2 * k + 1] += src[2 * k + 1] * g;
    }
    read_ += n;
    i += n;
  }
  // Set even when the loop stopped early for lack of input, so the next call starts from the
  // target and does not resume a partial ramp.
  gain_ = target;
}

std::string SdlQuadChannelMap() {
  std::string driver;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    // Copied into a string before the subsystem is released, as the name belongs to SDL. If no
    // driver can be found out, the names used are the same as for "pulseaudio".
    if (const char* name = SDL_GetCurrentAudioDriver()) driver = name;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (driver.empty() || driver == "pulseaudio") return "front-left,front-right,front-center,lfe";
  return "front-left,front-right,rear-left,rear-right";
}

SdlCapture::SdlCapture(CaptureInput& input, int sampleRate, int bufferFrames, const std::string& deviceName)
    : input_(input) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw AudioDeviceError(std::string("SDL audio: cannot initialise: ") + SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // Clamped to what Uint16 holds; without it 70000 would wrap to 4464.
  want.samples = static_cast<Uint16>(std::clamp(bufferFrames, 1, 65535));
  want.callback = &SdlCapture::Callback;
  want.userdata = this;
  // No allowed changes: SDL converts, so the callback always gets stereo float at the engine's rate.
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 1, &want, &have, 0);
  if (device_ == 0) {
    // Saved before the cleanup, which could replace SDL's error text. The cleanup is done by hand
    // because the destructor does not run when a constructor throws.
    const std::string message = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw AudioDeviceError("SDL audio: cannot open the input device" +
                           (deviceName.empty() ? std::string() : " \"" + deviceName + "\"") + ": " + message);
  }
  // SDL opens devices paused; this starts the callbacks, once the object is ready for them.
  SDL_PauseAudioDevice(device_, 0);
}

SdlCapture::~SdlCapture() {
  SDL_CloseAudioDevice(device_);  // waits for a running callback to return
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlCapture::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto* capture = static_cast<SdlCapture*>(self);
  // A stereo float frame is 8 bytes, so 4096 bytes are 512 frames.
  capture->input_.Write(reinterpret_cast<const float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace engine
