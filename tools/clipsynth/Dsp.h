// The clip synthesiser's DSP toolkit: oscillators, seeded noise, envelopes, a state-variable
// filter and the finishing pass that every clip goes through. Plain value types without shared
// state; each object belongs to the single recipe that renders with it, on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace clipsynth {

inline constexpr int kSampleRate = 48000;
inline constexpr double kPi = 3.14159265358979323846;

// Mono samples at kSampleRate, nominally in [-1, 1].
using Samples = std::vector<float>;

// Renders `seconds` of audio by calling `sample(t)` once per sample, in order, with the sample
// time t in seconds. Stateful generators captured by the callable advance one step per call.
Samples Render(double seconds, const std::function<double(double t)>& sample);

enum class Wave { Sine, Triangle, Saw, Square };

// Phase-accumulating oscillator whose frequency may change on every sample (sweeps, vibrato,
// FM). Saw and square are band-limited with polyBLEP corrections so high notes stay clean.
class Oscillator {
 public:
  // `phase` is the starting phase in cycles; `pulseWidth` is the square's high fraction.
  explicit Oscillator(Wave wave, double phase = 0.0, double pulseWidth = 0.5);
  // Returns the value at the current phase in [-1, 1], then advances by one sample.
  double Next(double frequencyHz);

 private:
  Wave wave_;
  double phase_;
  double pulseWidth_;
};

// White noise in [-1, 1) from a xorshift generator: the same seed gives the same samples.
class Noise {
 public:
  explicit Noise(std::uint32_t seed);
  double Next();

 private:
  std::uint32_t state_;
};

// Piecewise-linear envelope through (time, level) breakpoints given in increasing time; holds
// the first level before the first point and the last level after the last one.
class Envelope {
 public:
  struct Point {
    double time;
    double level;
  };
  Envelope(std::initializer_list<Point> points);
  double At(double t) const;

 private:
  std::vector<Point> points_;
};

// 1 at t <= 0, halving every `halfLife` seconds after.
double ExpDecay(double t, double halfLife);
// Exponential glide from `from` to `to` over `duration` seconds, holding `to` afterwards.
double ExpGlide(double t, double duration, double from, double to);

enum class FilterMode { LowPass, BandPass, HighPass };

// Two-pole state-variable filter in topology-preserving form: stays stable while the cutoff
// changes every sample, so it can follow sweeps. The band-pass has unity gain at the centre.
class Filter {
 public:
  Filter(FilterMode mode, double cutoffHz, double q = 0.7071);
  // Clamps the cutoff into (10 Hz, 0.45 * sample rate); q must be positive.
  void Set(double cutoffHz, double q);
  double Process(double in);

 private:
  FilterMode mode_;
  double g_ = 0, k_ = 0, a1_ = 0, a2_ = 0, a3_ = 0;
  double ic1_ = 0, ic2_ = 0;
};

// Largest absolute sample value; 0 for an empty buffer.
double Peak(const Samples& samples);

// Makes a rendered buffer ready to ship: removes DC with a gentle high-pass, applies linear
// fades at both edges (so the first and last samples are exactly zero) and scales the whole
// clip so that its peak sits at `peakDbfs`. A silent buffer is left silent.
void Finish(Samples& samples, double peakDbfs, double fadeInSeconds, double fadeOutSeconds);

}  // namespace clipsynth
