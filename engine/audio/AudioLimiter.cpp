// The master limiter's loops: a test for anything over the threshold, then per chunk the gain
// each frame allows, the attack/release envelope over those (the one serial step, taken four
// frames at a time so that its dependency chain is short), and the gains applied. The other loops
// are simple counted loops over restrict pointers, so that they vectorise.
#include "engine/audio/AudioLimiter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

constexpr float kThreshold = AudioLimiter::kThreshold;
constexpr float kKnee = AudioLimiter::kCeiling - AudioLimiter::kThreshold;
// Gain reduction left below this (-120 dB) is dropped, so that the output is the input again.
constexpr float kUnitySnap = 1e-6f;

float Max(float a, float b) { return a > b ? a : b; }

// True if a sample is louder than the threshold, or is not a finite number.
bool AnyOverThreshold(const float* __restrict x, int samples) {
  int over = 0;
  for (int i = 0; i < samples; ++i) over |= !(std::fabs(x[i]) <= kThreshold);
  return over != 0;
}

// Zeroes samples that are not finite, then gives each frame the gain it allows on its own and
// the gain reduction (1 - gain) that means.
void FrameGains(float* __restrict x, int frames, float* __restrict allowed, float* __restrict needed) {
  for (int i = 0; i < 2 * frames; ++i) x[i] = std::fabs(x[i]) <= FLT_MAX ? x[i] : 0.0f;
  // The knee's level over the frame's peak. The knee y = T + d*K / (K + d), d = peak - T, leaves
  // the threshold with slope 1 and approaches T + K, the ceiling, without reaching it. At or
  // below the threshold d is taken as 0, where the quotient is T*K / (T*K), exactly 1; no
  // branch, so that the loop vectorises.
  for (int k = 0; k < frames; ++k) {
    const float louder = Max(std::fabs(x[2 * k]), std::fabs(x[2 * k + 1]));
    const float peak = Max(louder, kThreshold);
    const float d = peak - kThreshold;
    allowed[k] = (kThreshold * (kKnee + d) + d * kKnee) / (peak * (kKnee + d));
    needed[k] = 1.0f - allowed[k];
  }
}

// Never more gain than the frame allows (1 - (1 - allowed) may round up), else the envelope's.
void ApplyGains(float* __restrict x, int frames, const float* __restrict allowed, const float* __restrict reduction) {
  for (int k = 0; k < frames; ++k) {
    const float released = 1.0f - reduction[k];
    const float gain = released < allowed[k] ? released : allowed[k];
    x[2 * k] *= gain;
    x[2 * k + 1] *= gain;
  }
}

}  // namespace

AudioLimiter::AudioLimiter(int sampleRate) {
  if (sampleRate <= 0)
    throw std::invalid_argument("AudioLimiter: sample rate must be positive, got " + std::to_string(sampleRate));
  release_ = static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * sampleRate)));
}

void AudioLimiter::Process(float* x, int frames) {
  if (!x || frames <= 0) return;
  if (reduction_ == 0.0f && !AnyOverThreshold(x, 2 * frames)) return;
  for (int done = 0; done < frames; done += kChunkFrames)
    ProcessChunk(x + 2 * done, std::min(kChunkFrames, frames - done));
}

void AudioLimiter::ProcessChunk(float* x, int frames) {
  float* r = reductions_.data();
  FrameGains(x, frames, allowed_.data(), r);

  // Instant attack, exponential release: r[k] = max(needed[k], r[k-1] * a). Four frames at a
  // time, r[k+j] = max(the block's own prefix up to j, r[k-1] * a^(j+1)): the prefixes do not
  // depend on the carry, so the chain from one block to the next is one multiply and one max.
  const float a1 = release_, a2 = a1 * a1, a3 = a2 * a1, a4 = a2 * a2;
  float carry = reduction_;
  int k = 0;
  for (; k + 4 <= frames; k += 4) {
    const float p0 = r[k];
    const float p1 = Max(r[k + 1], a1 * p0);
    const float p2 = Max(r[k + 2], a1 * p1);
    const float p3 = Max(r[k + 3], a1 * p2);
    r[k] = Max(p0, a1 * carry);
    r[k + 1] = Max(p1, a2 * carry);
    r[k + 2] = Max(p2, a3 * carry);
    r[k + 3] = carry = Max(p3, a4 * carry);
  }
  for (; k < frames; ++k) r[k] = carry = Max(r[k], a1 * carry);
  reduction_ = carry < kUnitySnap ? 0.0f : carry;

  ApplyGains(x, frames, allowed_.data(), r);
}

}  // namespace engine
