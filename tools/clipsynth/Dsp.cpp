// Implementation of the clip synthesiser's DSP toolkit; see Dsp.h. Everything is computed in
// double precision and rounded to float only when stored, so output is reproducible.
#include "tools/clipsynth/Dsp.h"

#include <algorithm>
#include <cmath>

namespace clipsynth {
namespace {

// polyBLEP residual for a unit step at phase 0, for phase `t` in cycles and increment `dt`.
double PolyBlep(double t, double dt) {
  // Just after the step the residual climbs from -1 at t = 0 to 0 at t = dt; just before it, the
  // other branch climbs from 0 towards 1. With dt = 0 neither branch is taken, so nothing divides
  // by zero.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Floor also brings negative phases into range: -0.25 becomes 0.75.
double Wrap(double phase) { return phase - std::floor(phase); }

}  // namespace

Samples Render(double seconds, const std::function<double(double t)>& sample) {
  const auto count = static_cast<std::size_t>(std::max(0.0, std::round(seconds * kSampleRate)));
  Samples out(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Time comes from the index instead of a running sum, so rounding errors do not build up over
    // a long clip.
    out[i] = static_cast<float>(sample(static_cast<double>(i) / kSampleRate));
  }
  return out;
}

Oscillator::Oscillator(Wave wave, double phase, double pulseWidth)
    : wave_(wave), phase_(Wrap(phase)), pulseWidth_(std::clamp(pulseWidth, 0.01, 0.99)) {}

double Oscillator::Next(double frequencyHz) {
  // The cap at half a cycle keeps PolyBlep's two branches from overlapping; the absolute value
  // serves negative frequencies, which run the phase backwards.
  const double dt = std::min(std::abs(frequencyHz) / kSampleRate, 0.5);
  double value = 0.0;
  switch (wave_) {
    case Wave::Sine: value = std::sin(2.0 * kPi * phase_); break;
    case Wave::Triangle: value = phase_ < 0.5 ? 4.0 * phase_ - 1.0 : 3.0 - 4.0 * phase_; break;
    case Wave::Saw: value = 2.0 * phase_ - 1.0 - PolyBlep(phase_, dt); break;
    case Wave::Square:
      value = phase_ < pulseWidth_ ? 1.0 : -1.0;
      value += PolyBlep(phase_, dt);
      // The falling edge lies at the pulse width, so the phase is shifted to be 0 there: with
      // width 0.25, phase 0.25 wraps to 0.
      value -= PolyBlep(Wrap(phase_ + 1.0 - pulseWidth_), dt);
      break;
  }
  // Advanced after the value is taken, so the first sample is at the starting phase.
  phase_ = Wrap(phase_ + frequencyHz / kSampleRate);
  return value;
}

// A xorshift state of zero would stay zero for good, hence the substitute seed.
Noise::Noise(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9e3779b9u) {}

double Noise::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

Envelope::Envelope(std::initializer_list<Point> points) : points_(points) {}

// Expects points in ascending time and holds the end levels outside them. Two later points at one
// time make a jump: the strict comparison passes over the first, so the second's level applies
// from that moment.
double Envelope::At(double t) const {
  if (points_.empty()) return 0.0;
  if (t <= points_.front().time) return points_.front().level;
  for (std::size_t i = 1; i < points_.size(); ++i) {
    const Point& a = points_[i - 1];
    const Point& b = points_[i];
    if (t < b.time) {
      const double span = b.time - a.time;
      return span > 0.0 ? a.level + (b.level - a.level) * (t - a.time) / span : b.level;
    }
  }
  return points_.back().level;
}

double ExpDecay(double t, double halfLife) { return t <= 0.0 ? 1.0 : std::exp2(-t / halfLife); }

double ExpGlide(double t, double duration, double from, double to) {
  const double x = duration > 0.0 ? std::clamp(t / duration, 0.0, 1.0) : 1.0;
  // Equal times give equal ratios: 200 to 800 passes 400 halfway. Both ends must be nonzero and of
  // one sign.
  return from * std::pow(to / from, x);
}

Filter::Filter(FilterMode mode, double cutoffHz, double q) : mode_(mode) { Set(cutoffHz, q); }

void Filter::Set(double cutoffHz, double q) {
  // The upper limit stays below half the sample rate, where the tangent blows up. Only
  // coefficients change here, so a sweep can call this between samples without losing the filter's
  // state.
  const double cutoff = std::clamp(cutoffHz, 10.0, 0.45 * kSampleRate);
  g_ = std::tan(kPi * cutoff / kSampleRate);
  k_ = 1.0 / q;
  a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
  a2_ = g_ * a1_;
  a3_ = g_ * a2_;
}

double Filter::Process(double in) {
  // Trapezoidal state-variable step: v1 is the band output, v2 the low one, and the high output is
  // what remains of the input. The two stored states carry over, so samples must come in order.
  const double v3 = in - ic2_;
  const double v1 = a1_ * ic1_ + a2_ * v3;
  const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  switch (mode_) {
    case FilterMode::LowPass: return v2;
    case FilterMode::BandPass: return k_ * v1;
    case FilterMode::HighPass: return in - k_ * v1 - v2;
  }
  return v2;
}

double Peak(const Samples& samples) {
  double peak = 0.0;
  for (float s : samples) peak = std::max(peak, static_cast<double>(std::abs(s)));
  return peak;
}

// The peak is measured after the DC filter and the fades, since both change it; the gain then
// lands exactly on the target, -6 dBFS being about 0.501. Silence gets gain 0 and stays silent.
void Finish(Samples& samples, double peakDbfs, double fadeInSeconds, double fadeOutSeconds) {
  const std::size_t count = samples.size();
  if (count == 0) return;

  Filter dcBlock(FilterMode::HighPass, 15.0);
  std::vector<double> work(count);
  for (std::size_t i = 0; i < count; ++i) work[i] = dcBlock.Process(samples[i]);

  // Fades are cut to the clip's length; on a short clip they overlap and multiply.
  const auto fadeIn = std::min(count, static_cast<std::size_t>(fadeInSeconds * kSampleRate));
  const auto fadeOut = std::min(count, static_cast<std::size_t>(fadeOutSeconds * kSampleRate));
  for (std::size_t i = 0; i < fadeIn; ++i) work[i] *= static_cast<double>(i) / fadeIn;
  for (std::size_t i = 0; i < fadeOut; ++i) work[count - 1 - i] *= static_cast<double>(i) / fadeOut;

  double peak = 0.0;
  for (double s : work) peak = std::max(peak, std::abs(s));
  const double gain = peak > 0.0 ? std::pow(10.0, peakDbfs / 20.0) / peak : 0.0;
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(work[i] * gain);
}

}  // namespace clipsynth
