// Tests of the clip synthesiser's DSP toolkit: oscillator pitch, filter responses, seeded noise,
// envelopes and the finishing pass that every clip relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "tools/clipsynth/Dsp.h"

namespace clipsynth {
namespace {

// Measures the toolkit's parts on rendered signals instead of comparing stored samples. Pitch is
// the number of steps from below zero to zero or above in one second of sound; level is the root
// mean square, which the filter test divides by that of a plain sine to get a gain. Noise,
// envelopes and the finishing pass are checked against values that can be worked out by hand.
int UpwardZeroCrossings(const Samples& s) {
  int count = 0;
  for (std::size_t i = 1; i < s.size(); ++i) count += (s[i - 1] < 0.0f && s[i] >= 0.0f) ? 1 : 0;
  return count;
}

// `from` must lie below the size, or the mean is taken over nothing. It lets a caller leave out
// the start of a signal; a full-scale sine gives 0.707.
double Rms(const Samples& s, std::size_t from) {
  double sum = 0.0;
  for (std::size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(s.size() - from));
}

struct OscillatorCase {
  Wave wave;
  double frequency;
};

class OscillatorTest : public ::testing::TestWithParam<OscillatorCase> {};

TEST_P(OscillatorTest, RunsAtTheRequestedFrequencyWithinRange) {
  const OscillatorCase c = GetParam();
  Oscillator osc(c.wave);
  // The time passed in goes unused because the oscillator keeps its own phase between calls. One
  // second makes the crossing count equal to the frequency, give or take the cycle cut off at an
  // end.
  const Samples s = Render(1.0, [&](double) { return osc.Next(c.frequency); });
  ASSERT_EQ(s.size(), static_cast<std::size_t>(kSampleRate));
  EXPECT_NEAR(UpwardZeroCrossings(s), c.frequency, 1.0);
  for (float v : s) ASSERT_LE(std::abs(v), 1.05f);
  // At full scale a triangle or saw has 0.577, a sine 0.707 and a square 1, so 0.5 sits just below
  // the weakest wave.
  EXPECT_GT(Rms(s, 0), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Waves, OscillatorTest,
                         ::testing::Values(OscillatorCase{Wave::Sine, 440.0}, OscillatorCase{Wave::Triangle, 1000.0},
                                           OscillatorCase{Wave::Saw, 220.0}, OscillatorCase{Wave::Square, 3000.0}));

struct FilterCase {
  const char* label;
  FilterMode mode;
  double cutoff;
  double probe;
  // Gains are plain ratios, not decibels: 1 leaves the sine unchanged and 0.02 is about -34 dB.
  double minGain;
  double maxGain;
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, ShapesASteadySine) {
  const FilterCase c = GetParam();
  Filter filter(c.mode, c.cutoff, 0.7071);
  Oscillator osc(Wave::Sine);
  const Samples s = Render(0.5, [&](double) { return filter.Process(osc.Next(c.probe)); });
  // Leaves out the first 0.1 s of the 0.5 s, while the filter is still settling. Dividing by the
  // level of a unit sine turns 0.354 into a gain of 0.5.
  const double gain = Rms(s, s.size() / 5) / std::sqrt(0.5);
  EXPECT_GE(gain, c.minGain) << c.label;
  EXPECT_LE(gain, c.maxGain) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FilterTest,
    ::testing::Values(FilterCase{"low-pass passes lows", FilterMode::LowPass, 1000, 100, 0.95, 1.05},
                      FilterCase{"low-pass cuts highs", FilterMode::LowPass, 1000, 10000, 0.0, 0.02},
                      FilterCase{"high-pass passes highs", FilterMode::HighPass, 1000, 10000, 0.95, 1.05},
                      FilterCase{"high-pass cuts lows", FilterMode::HighPass, 1000, 100, 0.0, 0.02},
                      FilterCase{"band-pass unity at centre", FilterMode::BandPass, 2000, 2000, 0.97, 1.03},
                      FilterCase{"band-pass cuts far off", FilterMode::BandPass, 2000, 100, 0.0, 0.1}));

TEST(NoiseTest, SeedDeterminesTheSequence) {
  Noise a(42), b(42), c(43);
  bool differs = false;
  double sum = 0.0;
  for (int i = 0; i < 48000; ++i) {
    const double x = a.Next();
    ASSERT_EQ(x, b.Next());
    ASSERT_GE(x, -1.0);
    ASSERT_LT(x, 1.0);
    // Once a difference is found, the short circuit stops drawing from c; one differing value is
    // all the test needs.
    differs = differs || x != c.Next();
    sum += x;
  }
  EXPECT_TRUE(differs);
  // The mean of 48000 uniform values strays by about 0.003, so 0.02 leaves ample room.
  EXPECT_NEAR(sum / 48000.0, 0.0, 0.02);
  Noise zeroSeed(0);  // xorshift would stick at zero without a substitute seed
  EXPECT_NE(zeroSeed.Next(), zeroSeed.Next());
}

TEST(EnvelopeTest, InterpolatesBetweenPointsAndHoldsOutside) {
  const Envelope env{{0.1, 0.0}, {0.2, 1.0}, {0.4, 0.5}};
  EXPECT_DOUBLE_EQ(env.At(0.0), 0.0);
  // Half way from 0 to 1; likewise 0.3 s is half way from 1 to 0.5, which gives 0.75.
  EXPECT_DOUBLE_EQ(env.At(0.15), 0.5);
  EXPECT_DOUBLE_EQ(env.At(0.2), 1.0);
  EXPECT_DOUBLE_EQ(env.At(0.3), 0.75);
  EXPECT_DOUBLE_EQ(env.At(1.0), 0.5);
  // The second argument acts as a half-life: a time constant would give 0.368 here.
  EXPECT_DOUBLE_EQ(ExpDecay(0.5, 0.5), 0.5);
  // Half the time gives the geometric mean, sqrt(100 * 400) = 200; a linear glide would be at 250.
  EXPECT_DOUBLE_EQ(ExpGlide(0.1, 0.2, 100.0, 400.0), 200.0);
  EXPECT_DOUBLE_EQ(ExpGlide(5.0, 0.2, 100.0, 400.0), 400.0);
}

TEST(FinishTest, FadesEdgesRemovesDcAndSetsThePeak) {
  Oscillator osc(Wave::Sine, 0.25);
  // Swings between 0.1 and 0.5 and so never crosses zero until the offset is taken out.
  Samples s = Render(0.5, [&](double) { return 0.3 + 0.2 * osc.Next(300.0); });
  Finish(s, -6.0, 0.001, 0.01);
  EXPECT_EQ(s.front(), 0.0f);
  EXPECT_EQ(s.back(), 0.0f);
  EXPECT_NEAR(Peak(s), std::pow(10.0, -6.0 / 20.0), 1e-6);
  // Skips the first 0.25 s, in which the offset removal settles. The 12000 samples left hold 75
  // whole cycles of 300 Hz, so the sine itself adds next to nothing to the mean.
  const double tailMean = std::accumulate(s.begin() + 12000, s.end(), 0.0) / static_cast<double>(s.size() - 12000);
  EXPECT_NEAR(tailMean, 0.0, 0.01);

  Samples silent(1000, 0.0f);
  // No gain can lift a peak of zero to -3 dB, so silence must come back as silence and not as the
  // result of a division by zero.
  Finish(silent, -3.0, 0.001, 0.01);
  EXPECT_EQ(Peak(silent), 0.0);
  Samples empty;
  Finish(empty, -3.0, 0.001, 0.01);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace clipsynth
