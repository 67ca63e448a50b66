// The capture input mixed into the call's half of the split output: its level, the sum with a
// loud clip kept under full scale while the person's half stays the board alone, silence for
// frames that have not arrived, and a backlog trimmed to its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioTestSupport.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/CaptureInput.h"

namespace engine {
namespace {

constexpr int kBuffer = 256;

// `frames` stereo frames of a sine of `amplitude` at 1 kHz.
std::vector<float> Tone(float amplitude, int frames) {
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) {
    const float s = amplitude * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    out.push_back(s);
    out.push_back(s);
  }
  return out;
}

// The peaks of the person's pair and of the call's pair over `buffers` split buffers, the input
// fed one buffer of `tone` ahead of each.
struct Peaks {
  float person = 0.0f;
  float call = 0.0f;
};
Peaks RenderWith(AudioEngine& engine, CaptureInput& input, const std::vector<float>& tone, int buffers) {
  Peaks peaks;
  std::vector<float> quad(static_cast<std::size_t>(kBuffer) * 4);
  for (int b = 0; b < buffers; ++b) {
    input.Write(tone.data() + static_cast<std::size_t>(b % 8) * kBuffer * 2, kBuffer);
    engine.RenderSplit(quad.data(), kBuffer);
    for (int i = 0; i < kBuffer; ++i) {
      peaks.person = std::max({peaks.person, std::abs(quad[4 * i]), std::abs(quad[4 * i + 1])});
      peaks.call = std::max({peaks.call, std::abs(quad[4 * i + 2]), std::abs(quad[4 * i + 3])});
    }
  }
  return peaks;
}

TEST(CaptureInputTest, TheLevelScalesTheInputInTheCallOnly) {
  struct Case {
    double levelDb;
    float expectedGain;  // after the level is kept in its range
  } const cases[] = {{0.0, 1.0f}, {-6.0, 0.5012f}, {6.0, 1.9953f}, {-60.0, 0.03162f}, {40.0, 3.981f}};
  const auto tone = Tone(0.1f, kBuffer * 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levelDb);
    AudioEngine engine;
    CaptureInput input(4 * kBuffer);
    input.SetLevelDb(c.levelDb);
    engine.SetCaptureInput(&input);
    EXPECT_FALSE(engine.Silent()) << "the device would stop rendering and the input with it";
    // The first buffer ramps from the last level; the ones after it are at the new one.
    RenderWith(engine, input, tone, 1);
    const auto peaks = RenderWith(engine, input, tone, 8);
    EXPECT_EQ(peaks.person, 0.0f) << "the input is heard on the person's own output";
    EXPECT_NEAR(peaks.call / 0.1f, c.expectedGain, 0.01f);
  }
}

TEST(CaptureInputTest, ALoudClipAndTheInputStayUnderFullScaleAndThePersonHearsTheBoardAlone) {
  AudioEngine engine;
  CaptureInput input(4 * kBuffer);
  engine.SetCaptureInput(&input);
  const float half = CaptureInput::GainOf(-6.0);  // a -6 dBFS tone
  engine.Play(test::ConstantClip(1.0f, -1.0f, 48000), nullptr, 1.0f, 2.0f);
  const auto peaks = RenderWith(engine, input, Tone(half, kBuffer * 8), 40);
  EXPECT_LT(peaks.call, 1.0f);
  EXPECT_GT(peaks.call, AudioLimiter::kThreshold) << "the call is turned down further than it must";
  EXPECT_LT(peaks.person, 1.0f);

  // The person's pair is what Render alone gives.
  AudioEngine alone;
  alone.Play(test::ConstantClip(1.0f, -1.0f, 48000), nullptr, 1.0f, 2.0f);
  std::vector<float> quad(static_cast<std::size_t>(kBuffer) * 4), stereo(static_cast<std::size_t>(kBuffer) * 2);
  engine.RenderSplit(quad.data(), kBuffer);
  for (int b = 0; b < 41; ++b) alone.Render(stereo.data(), kBuffer);
  for (int i = 0; i < kBuffer; ++i) ASSERT_EQ(quad[4 * i], stereo[2 * i]) << i;
}

TEST(CaptureInputTest, MissingFramesAreSilenceAndABacklogIsTrimmedToItsBound) {
  CaptureInput input(4 * CaptureInput::kBlockFrames);
  std::vector<float> out(static_cast<std::size_t>(kBuffer) * 2, 0.0f);
  input.MixInto(out.data(), kBuffer);
  EXPECT_EQ(input.missingFrames(), kBuffer);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));

  // Frame i carries the value i + 1: a full queue drops what comes after it, and the reader drops
  // the oldest past the bound.
  std::vector<float> ramp;
  for (int i = 0; i < 40 * CaptureInput::kBlockFrames; ++i) ramp.insert(ramp.end(), 2, static_cast<float>(i + 1));
  for (int at = 0; at < 40; ++at)
    input.Write(ramp.data() + static_cast<std::size_t>(at) * CaptureInput::kBlockFrames * 2,
                CaptureInput::kBlockFrames);
  EXPECT_GT(input.droppedFrames(), 0) << "a full queue keeps what it had";
  std::fill(out.begin(), out.end(), 0.0f);
  input.MixInto(out.data(), CaptureInput::kBlockFrames);
  EXPECT_EQ(input.droppedFrames() + 4 * CaptureInput::kBlockFrames, 40 * CaptureInput::kBlockFrames)
      << "more than the bound is left waiting";
  EXPECT_EQ(out[0], static_cast<float>(4 * CaptureInput::kBlockFrames + 1));
}

}  // namespace
}  // namespace engine
