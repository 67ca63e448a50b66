// Tests of AudioLimiter: quiet audio passes bit for bit (also once a loud passage has released),
// nothing whatever its level reaches the ceiling or changes sign, the knee is soft, and a
// number that is not finite becomes silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/audio/AudioLimiter.h"

namespace engine {
namespace {

constexpr int kRate = 48000;

// `frames` stereo frames of a sine of `amplitude` at `hz`, the right side inverted.
std::vector<float> Sine(float amplitude, double hz, int frames) {
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) {
    const float s = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / kRate));
    out.push_back(s);
    out.push_back(-s);
  }
  return out;
}

std::vector<float> Limited(AudioLimiter& limiter, std::vector<float> in, int blockFrames = 256) {
  for (std::size_t done = 0; done < in.size(); done += static_cast<std::size_t>(blockFrames) * 2) {
    const auto frames = std::min<std::size_t>(blockFrames, (in.size() - done) / 2);
    limiter.Process(in.data() + done, static_cast<int>(frames));
  }
  return in;
}

TEST(AudioLimiterTest, AudioUpToTheThresholdPassesBitForBit) {
  AudioLimiter limiter(kRate);
  const auto quiet = Sine(AudioLimiter::kThreshold, 440.0, 4800);
  EXPECT_EQ(Limited(limiter, quiet), quiet);

  // After a loud second, once the gain has recovered, quiet audio is untouched again.
  Limited(limiter, Sine(4.0f, 440.0, kRate));
  EXPECT_LT(limiter.gain(), 0.5f);
  Limited(limiter, std::vector<float>(static_cast<std::size_t>(kRate) * 4, 0.0f));
  EXPECT_EQ(limiter.gain(), 1.0f);
  EXPECT_EQ(Limited(limiter, quiet), quiet);
}

std::vector<float> Constant(float left, float right, int frames) {
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) {
    out.push_back(left);
    out.push_back(right);
  }
  return out;
}

struct LoudCase {
  const char* label;
  std::vector<float> in;
};

TEST(AudioLimiterTest, NothingReachesTheCeilingAndNothingChangesSign) {
  const LoudCase cases[] = {
      {"just over the threshold", Sine(0.95f, 440.0, kRate / 2)},
      {"full scale", Sine(1.0f, 1000.0, kRate / 2)},
      {"+10 dB over full scale, 50 Hz", Sine(3.1622777f, 50.0, kRate / 2)},
      {"+60 dB", Sine(1000.0f, 5000.0, kRate / 2)},
      {"a constant +40 dB", Constant(100.0f, -100.0f, kRate / 2)},
  };
  for (const LoudCase& c : cases) {
    SCOPED_TRACE(c.label);
    AudioLimiter limiter(kRate);
    const auto out = Limited(limiter, c.in, 100);
    float loudest = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_LT(std::abs(out[i]), AudioLimiter::kCeiling) << "sample " << i;
      ASSERT_FALSE(out[i] * c.in[i] < 0.0f) << "sample " << i << " changed sign";
      loudest = std::max(loudest, std::abs(out[i]));
    }
    EXPECT_GT(loudest, AudioLimiter::kThreshold) << "limited, not silenced";
  }
}

// A hard knee would take a peak just over the threshold down to the threshold at once.
TEST(AudioLimiterTest, TheKneeIsSoft) {
  AudioLimiter limiter(kRate);
  const float over = AudioLimiter::kThreshold * 1.01f;
  std::vector<float> in = {over, -over};
  limiter.Process(in.data(), 1);
  EXPECT_LT(in[0], over);
  EXPECT_GT(in[0], over - 0.1f * (over - AudioLimiter::kThreshold));
  EXPECT_EQ(in[1], -in[0]);  // one gain for both sides
}

TEST(AudioLimiterTest, ANumberThatIsNotFiniteBecomesSilence) {
  AudioLimiter limiter(kRate);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> in = {0.5f, 0.5f, nan, 0.25f, -inf, 0.25f, 0.5f, 0.5f};
  limiter.Process(in.data(), 4);
  EXPECT_EQ(in, (std::vector<float>{0.5f, 0.5f, 0.0f, 0.25f, 0.0f, 0.25f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace engine
