// Tests of AudioEngine: gains through the group chain, sample-exact starts, the output limit,
// the end of a clip, Stop's fade and SetVolume's ramp (no step larger than the ramp allows),
// fades that hold back no Play, a play's position, voice ids, clip lifetime across threads, and
// that Render neither allocates nor frees memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <numbers>
#include <set>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/ClipDecoder.h"
#include "engine/core/Log.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "tests/audio/AudioTestSupport.h"

// Counts heap traffic made by the current thread while counting is switched on.
namespace {
thread_local bool tCountHeap = false;
thread_local int tAllocations = 0;
thread_local int tDeallocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (tCountHeap) ++tAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (tCountHeap && p) ++tDeallocations;
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace engine {
namespace {

using test::ConstantClip;
using test::RampClip;

constexpr const char* kMixerJson = R"({
  "name": "Test",
  "groups": [ { "name": "Master", "children": [ { "name": "SFX" }, { "name": "Music" } ] } ],
  "exposed": [ { "name": "MasterVol", "group": "Master" },
               { "name": "SFXVol", "group": "SFX" },
               { "name": "MusicVol", "group": "Music" } ]
})";

class AudioEngineTest : public ::testing::Test {
 protected:
  explicit AudioEngineTest(int maxVoices = 8) : engine_(48000, maxVoices) {
    mixer_ = AudioMixer::Parse(kMixerJson, "test mixer");
    engine_.SetMixer(mixer_);
  }

  std::vector<float> Render(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, 123.0f);  // garbage to overwrite
    engine_.Render(out.data(), frames);
    return out;
  }

  const AudioMixerGroup* Group(const char* name) const {
    const auto groups = mixer_->FindMatchingGroups(name);
    return groups.empty() ? nullptr : groups.back();
  }

  // Renders until any ramp started by the last change has arrived.
  void Settle() { Render(engine_.rampFrames()); }

  AudioEngine engine_;
  std::shared_ptr<AudioMixer> mixer_;
};

struct GainCase {
  const char* label;
  const char* group;  // null: straight to the output
  float volume;
  float masterDb;
  float sfxDb;
  float expected;  // the factor applied to the clip
};

TEST_F(AudioEngineTest, AVoiceReachesTheOutputScaledByVolumeAndEveryGroupGain) {
  constexpr float kMinus6 = 0.5011872f;
  const GainCase cases[] = {
      {"no group ignores group gains", nullptr, 0.5f, -6, -6, 0.5f},
      {"Master gain", "Master", 1.0f, -6, 0, kMinus6},
      {"SFX and its parent", "SFX", 0.5f, -6, -6, 0.5f * kMinus6 * kMinus6},
      {"a sibling's gain does not leak", "Music", 1.0f, 0, -20, 1.0f},
      {"volume above 1 is kept at 1", "SFX", 3.0f, 0, -6, kMinus6},
      {"negative volume is silence", "SFX", -1.0f, 0, 0, 0.0f},
  };
  for (const GainCase& c : cases) {
    ASSERT_TRUE(mixer_->SetFloat("MasterVol", c.masterDb));
    ASSERT_TRUE(mixer_->SetFloat("SFXVol", c.sfxDb));
    const VoiceId id = engine_.Play(ConstantClip(0.5f, -0.25f, 64), c.group ? Group(c.group) : nullptr, c.volume);
    ASSERT_NE(id, kNoVoice);
    const auto out = Render(64);
    for (int i = 0; i < 64; ++i) {
      ASSERT_NEAR(out[i * 2], 0.5f * c.expected, 1e-6) << c.label << ", frame " << i;
      ASSERT_NEAR(out[i * 2 + 1], -0.25f * c.expected, 1e-6) << c.label << ", frame " << i;
    }
  }
}

TEST_F(AudioEngineTest, APlaysOwnGainScalesItOutsideItsVolumeAndIsNotBoundedByOne) {
  struct Case {
    float gain;
    float expected;  // the factor applied to the clip at volume 0.5
  };
  const Case cases[] = {
      {1.0f, 0.5f}, {0.25f, 0.125f}, {4.0f, 2.0f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    const VoiceId id = engine_.Play(ConstantClip(0.25f, -0.125f, 64), Group("SFX"), 0.5f, c.gain);
    ASSERT_NE(id, kNoVoice);
    const auto out = Render(64);
    for (int i = 0; i < 64; ++i) {
      ASSERT_NEAR(out[i * 2], 0.25f * c.expected, 1e-6) << "frame " << i;
      ASSERT_NEAR(out[i * 2 + 1], -0.125f * c.expected, 1e-6) << "frame " << i;
    }
  }
}

TEST_F(AudioEngineTest, VoicesAreSummed) {
  engine_.Play(ConstantClip(0.25f, 0.125f, 32), nullptr, 1.0f);
  engine_.Play(ConstantClip(0.5f, -0.5f, 32), Group("SFX"), 0.5f);
  const auto out = Render(32);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], -0.125f);
}

// Voices that sound through the whole buffer are mixed several to a pass; each must still bring
// its own samples at its own gain, added in the order of the voices (of their plays, on a fresh
// engine), as one pass each would.
TEST(AudioEngineMixTest, ManyVoicesAddUpExactlyInVoiceOrder) {
  constexpr int kFrames = 40;
  for (int voices = 1; voices <= 9; ++voices) {
    SCOPED_TRACE(voices);
    AudioEngine engine(48000, 16);
    std::vector<std::shared_ptr<const AudioClip>> clips;
    std::vector<float> gains;
    for (int v = 0; v < voices; ++v) {
      clips.push_back(RampClip(kFrames, 1.0f / static_cast<float>(1000 + 37 * v)));
      gains.push_back(0.3f + 0.07f * static_cast<float>(v));
      ASSERT_NE(engine.Play(clips.back(), nullptr, gains.back()), kNoVoice);
    }
    std::vector<float> out(kFrames * 2);
    engine.Render(out.data(), kFrames);
    std::vector<std::vector<float>> samples;
    for (const auto& clip : clips) samples.push_back(clip->StereoSamples());
    for (int i = 0; i < kFrames * 2; ++i) {
      float expected = 0.0f;
      for (int v = 0; v < voices; ++v) expected += samples[v][i] * gains[v];
      ASSERT_EQ(out[i], expected) << "sample " << i;
    }
  }
}

TEST_F(AudioEngineTest, APlayStartsAtTheNextRenderedSampleAndContinuesAcrossBuffers) {
  Render(10);
  const auto clip = RampClip(200);
  engine_.Play(clip, nullptr, 1.0f);
  std::vector<float> out = Render(64);
  const auto second = Render(64);
  out.insert(out.end(), second.begin(), second.end());
  const auto samples = clip->StereoSamples();
  for (int i = 0; i < 128; ++i) {
    ASSERT_EQ(out[i * 2], samples[i * 2]) << "frame " << i;
    ASSERT_EQ(out[i * 2 + 1], samples[i * 2 + 1]) << "frame " << i;
  }
  EXPECT_EQ(engine_.framesRendered(), 10 + 128);
}

TEST_F(AudioEngineTest, LoudMixesStayBelowFullScaleWithoutWrapping) {
  ASSERT_TRUE(mixer_->SetFloat("MasterVol", 10.0f));
  engine_.Play(ConstantClip(0.9f, -0.9f, 16), Group("Master"), 1.0f);
  auto out = Render(16);
  // The same when the overload comes from several voices summed.
  for (int v = 0; v < 4; ++v) engine_.Play(ConstantClip(0.9f, -0.9f, 16), nullptr, 1.0f);
  const auto summed = Render(16);
  out.insert(out.end(), summed.begin(), summed.end());
  for (std::size_t i = 0; i < out.size(); i += 2) {
    ASSERT_GT(out[i], AudioLimiter::kThreshold) << "frame " << i / 2;
    ASSERT_LT(out[i], 1.0f) << "frame " << i / 2;
    ASSERT_LT(out[i + 1], -AudioLimiter::kThreshold) << "frame " << i / 2;
    ASSERT_GT(out[i + 1], -1.0f) << "frame " << i / 2;
  }
}

struct EndCase {
  int clipFrames;
  int bufferFrames;
  int buffersWhilePlaying;  // buffers after which IsPlaying is still true
};

TEST_F(AudioEngineTest, IsPlayingTurnsFalseAsSoonAsTheRenderHasPassedTheEnd) {
  const EndCase cases[] = {{100, 64, 1}, {128, 64, 1}, {64, 64, 0}, {1, 256, 0}, {0, 16, 0}};
  for (const EndCase& c : cases) {
    const auto clip = ConstantClip(0.5f, 0.5f, c.clipFrames);
    const VoiceId id = engine_.Play(clip, nullptr, 1.0f);
    EXPECT_TRUE(engine_.IsPlaying(id)) << c.clipFrames << " frames, before any render";
    std::vector<float> out;
    for (int b = 0; b <= c.buffersWhilePlaying; ++b) {
      const auto buffer = Render(c.bufferFrames);
      out.insert(out.end(), buffer.begin(), buffer.end());
      EXPECT_EQ(engine_.IsPlaying(id), b < c.buffersWhilePlaying) << c.clipFrames << " frames, after buffer " << b;
    }
    // Past the clip's end the output is silent.
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], i < static_cast<std::size_t>(c.clipFrames) * 2 ? 0.5f : 0.0f)
          << c.clipFrames << " frames, sample " << i;
  }
}

// A play's position is what has been rendered of it, buffer by buffer, up to the clip's end; a
// voice that has not sounded yet is at 0.
TEST_F(AudioEngineTest, PlayedFramesFollowTheRenderUpToTheClipsEnd) {
  const VoiceId id = engine_.Play(ConstantClip(0.5f, 0.5f, 1000), nullptr, 1.0f);
  const VoiceId later = engine_.Play(ConstantClip(0.5f, 0.5f, 1000), nullptr, 1.0f);
  EXPECT_EQ(engine_.PlayedFrames(id), 0) << "before any render";
  struct PositionCase {
    int render;
    std::int64_t played;
  };
  const PositionCase cases[] = {{256, 256}, {300, 556}, {444, 1000}, {256, 1000}};
  for (const auto& c : cases) {
    Render(c.render);
    EXPECT_EQ(engine_.PlayedFrames(id), c.played) << "after " << c.render;
  }
  engine_.ReleaseFinishedVoices();
  EXPECT_EQ(engine_.PlayedFrames(id), 0) << "a voice the engine no longer holds";
  EXPECT_EQ(engine_.PlayedFrames(later), 0) << "released with it";
  EXPECT_EQ(engine_.PlayedFrames(kNoVoice), 0);
}

TEST_F(AudioEngineTest, StopFadesOnlyThatVoiceOutFromTheNextSample) {
  const VoiceId stopped = engine_.Play(ConstantClip(0.25f, 0.25f, 2000), nullptr, 1.0f);
  const VoiceId kept = engine_.Play(ConstantClip(0.125f, 0.125f, 2000), nullptr, 1.0f);
  EXPECT_FLOAT_EQ(Render(32)[0], 0.375f);
  engine_.Stop(stopped);
  EXPECT_FALSE(engine_.IsPlaying(stopped));  // at once, before the audio thread has seen it
  EXPECT_TRUE(engine_.IsPlaying(kept));
  const int ramp = engine_.rampFrames();
  const auto out = Render(ramp + 32);
  EXPECT_LT(out[0], 0.375f) << "the fade starts with the next sample";
  for (int i = 1; i < ramp + 32; ++i) ASSERT_LE(out[i * 2], out[i * 2 - 2]) << "frame " << i;
  for (int i = ramp; i < ramp + 32; ++i) ASSERT_EQ(out[i * 2], 0.125f) << "frame " << i;
  engine_.Stop(kept);
  Settle();
  for (float s : Render(32)) ASSERT_EQ(s, 0.0f);
}

TEST_F(AudioEngineTest, SetVolumeRampsToTheNewLevelWithinZeroToOne) {
  const VoiceId id = engine_.Play(ConstantClip(0.5f, 0.5f, 4000), nullptr, 1.0f);
  EXPECT_FLOAT_EQ(Render(8)[0], 0.5f);
  const std::pair<float, float> cases[] = {{0.5f, 0.25f}, {7.0f, 0.5f}, {-2.0f, 0.0f}};
  for (const auto& [volume, level] : cases) {
    engine_.SetVolume(id, volume);
    Settle();
    EXPECT_FLOAT_EQ(Render(8)[0], level) << "volume " << volume;
  }
  EXPECT_TRUE(engine_.IsPlaying(id));  // silent is not stopped
}

// A volume changed once a frame (a fade) is spread in a straight line over the buffer it lands
// in, so a long buffer takes no steeper step than the change over its length.
TEST_F(AudioEngineTest, AVolumeChangeRampsInAStraightLineOverALongBuffer) {
  constexpr int kBuffer = 1024;
  const VoiceId id = engine_.Play(ConstantClip(0.5f, 0.5f, 4 * kBuffer), nullptr, 1.0f);
  Render(16);
  engine_.SetVolume(id, 0.5f);
  const auto out = Render(kBuffer);
  for (int i = 0; i < kBuffer; ++i) {
    ASSERT_NEAR(out[i * 2], 0.5f * (1.0f - 0.5f * static_cast<float>(i + 1) / kBuffer), 1e-6f) << "frame " << i;
  }
  EXPECT_FLOAT_EQ(Render(8)[0], 0.25f);
}

struct RampCase {
  const char* label;
  const char* parameter;  // null: the voice's own volume
  float value;            // the new volume, or the parameter's dB
  float gain;             // the gain that results
};

// A constant clip makes any step in the output a step in the gain.
TEST_F(AudioEngineTest, AGainChangeRampsWithNoStepLargerThanTheRampAllows) {
  const RampCase cases[] = {
      {"voice volume down", nullptr, 0.1f, 0.1f},
      {"voice volume up from silence", nullptr, 1.0f, 1.0f},
      {"MasterVol -20 dB", "MasterVol", -20.0f, 0.1f},
      {"SFXVol +6 dB", "SFXVol", 6.0f, 1.9952623f},
  };
  const int ramp = engine_.rampFrames();
  constexpr float kLevel = 0.25f;
  for (const RampCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(mixer_->SetFloat("MasterVol", 0.0f));
    ASSERT_TRUE(mixer_->SetFloat("SFXVol", 0.0f));
    const float startVolume = c.parameter ? 1.0f : (c.value > 0.5f ? 0.0f : 1.0f);
    const VoiceId id = engine_.Play(ConstantClip(kLevel, -kLevel, 4 * ramp), Group("SFX"), startVolume);
    std::vector<float> out = Render(16);
    if (c.parameter) {
      ASSERT_TRUE(mixer_->SetFloat(c.parameter, c.value));
      float readBack = 0.0f;
      ASSERT_TRUE(mixer_->GetFloat(c.parameter, readBack));
      EXPECT_EQ(readBack, c.value) << "a parameter reads back at once";
    } else {
      engine_.SetVolume(id, c.value);
    }
    const auto after = Render(ramp + 16);
    out.insert(out.end(), after.begin(), after.end());

    const float change = std::abs(c.gain - startVolume) * kLevel;
    // A ramp of `ramp` frames moves on average change / ramp a frame; its steepest step is
    // allowed twice that. Without a ramp the whole change lands in one step.
    float largest = 0.0f;
    for (std::size_t i = 2; i < out.size(); ++i) largest = std::max(largest, std::abs(out[i] - out[i - 2]));
    EXPECT_LE(largest, 2.0f * change / static_cast<float>(ramp));
    EXPECT_EQ(out[15 * 2], startVolume * kLevel) << "the last frame before the change";
    const float middle = out[(16 + ramp / 2) * 2];
    EXPECT_GT(middle, std::min(startVolume, c.gain) * kLevel);
    EXPECT_LT(middle, std::max(startVolume, c.gain) * kLevel);
    EXPECT_NEAR(out.back(), -c.gain * kLevel, 1e-6f) << "arrived after the ramp";
    engine_.Stop(id);
    Settle();
  }
}

// The steepest a sine gets is its own largest step; a stop must not add a steeper one (a click),
// wherever in the cycle it lands.
TEST_F(AudioEngineTest, StoppingALowSineMidCycleStepsNoMoreThanTheSineItself) {
  constexpr int kRate = 48000;
  constexpr double kHz = 50.0;
  constexpr float kAmplitude = 0.85f;  // -1.4 dBFS
  std::vector<float> pcm;
  for (int i = 0; i < kRate; ++i) {
    const float s = kAmplitude * static_cast<float>(std::sin(2 * std::numbers::pi * kHz * i / kRate));
    pcm.push_back(s);
    pcm.push_back(-s);
  }
  const auto sine = AudioClip::FromSamples("sine", pcm, 2, kRate, kRate);
  const auto sineSamples = sine->StereoSamples();
  float ownStep = 0.0f;  // of the sine as it is kept and played
  for (std::size_t i = 2; i < sineSamples.size(); ++i)
    ownStep = std::max(ownStep, std::abs(sineSamples[i] - sineSamples[i - 2]));

  // Stop points every 60 frames across one 960-frame cycle: peaks, zero crossings and between.
  for (int stopFrame = 1920; stopFrame < 2880; stopFrame += 60) {
    SCOPED_TRACE(stopFrame);
    const VoiceId id = engine_.Play(sine, nullptr, 1.0f);
    std::vector<float> out = Render(stopFrame);
    for (int i = 0; i < stopFrame * 2; ++i) ASSERT_EQ(out[i], sineSamples[i]) << "before the stop, sample " << i;
    engine_.Stop(id);
    const auto after = Render(engine_.rampFrames() + 16);
    out.insert(out.end(), after.begin(), after.end());
    float largest = 0.0f;
    for (std::size_t i = 2; i < out.size(); ++i) largest = std::max(largest, std::abs(out[i] - out[i - 2]));
    EXPECT_LE(largest, ownStep);
    EXPECT_EQ(out.back(), 0.0f) << "the fade has ended";
    engine_.ReleaseFinishedVoices();
    EXPECT_EQ(engine_.heldVoices(), 0);
  }
}

class AudioEngineOneVoiceTest : public AudioEngineTest {
 protected:
  AudioEngineOneVoiceTest() : AudioEngineTest(1) {}
};

// With one voice every play reuses one of two slots (one for a voice, one for a fade): an old id
// must not reach the new voice.
TEST_F(AudioEngineOneVoiceTest, IdsAreNeverReusedAndStaleIdsDoNotTouchTheNewVoice) {
  std::set<VoiceId> seen;
  for (int i = 0; i < 50; ++i) {
    const VoiceId id = engine_.Play(ConstantClip(0.5f, 0.5f, 1000), nullptr, 1.0f);
    ASSERT_NE(id, kNoVoice) << "play " << i;
    for (const VoiceId old : seen) {
      engine_.Stop(old);
      engine_.SetVolume(old, 0.0f);
      EXPECT_FALSE(engine_.IsPlaying(old));
    }
    EXPECT_TRUE(seen.insert(id).second) << "id reused: " << id;
    EXPECT_TRUE(engine_.IsPlaying(id));
    EXPECT_FLOAT_EQ(Render(4)[0], 0.5f) << "play " << i;
    engine_.Stop(id);
    Settle();
  }
}

// A stopped voice's fade sounds on without holding back the next Play, even on a one-voice
// engine; with more fades than slots for them, the oldest is cut short.
TEST_F(AudioEngineOneVoiceTest, AFadeCountsTowardNoLimit) {
  std::weak_ptr<const AudioClip> firstClip;
  VoiceId last = kNoVoice;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto clip = ConstantClip(0.25f, 0.25f, 4000);
    if (i == 0) firstClip = clip;
    if (last != kNoVoice) engine_.Stop(last);
    last = engine_.Play(std::move(clip), nullptr, 1.0f);
    ASSERT_NE(last, kNoVoice);
    const float first = Render(16)[0];
    if (i == 0) EXPECT_EQ(first, 0.25f);
    else EXPECT_GT(first, 0.49f) << "the new voice and the previous one's fade";
    EXPECT_LE(first, 0.5f);
  }
  // The third Play took the first voice's slot: that fade was cut, and its clip is let go.
  engine_.ReleaseFinishedVoices();
  EXPECT_TRUE(firstClip.expired());
  EXPECT_EQ(engine_.heldVoices(), 2);  // the second voice's fade and the third voice
  Settle();
  engine_.ReleaseFinishedVoices();
  EXPECT_EQ(engine_.heldVoices(), 1);
  EXPECT_FLOAT_EQ(Render(8)[0], 0.25f);
}

// A Play that takes the slot of a voice still fading out starts at 0, not where that voice was.
TEST_F(AudioEngineOneVoiceTest, APlayInTheSlotOfAFadeReadsItsOwnPosition) {
  const VoiceId first = engine_.Play(ConstantClip(0.25f, 0.25f, 4000), nullptr, 1.0f);
  Render(16);
  engine_.Stop(first);
  const VoiceId second = engine_.Play(ConstantClip(0.25f, 0.25f, 4000), nullptr, 1.0f);
  Render(16);  // the first voice fades, the second sounds
  engine_.Stop(second);
  const VoiceId third = engine_.Play(ConstantClip(0.25f, 0.25f, 4000), nullptr, 1.0f);
  ASSERT_EQ(third & 0x1FFFF, first & 0x1FFFF) << "the third play was meant to take the fading first voice's slot";
  EXPECT_EQ(engine_.PlayedFrames(third), 0);
  Render(16);
  EXPECT_EQ(engine_.PlayedFrames(third), 16);
}

TEST_F(AudioEngineOneVoiceTest, PlayWhileEveryVoiceIsBusyIsRefusedWithAnError) {
  testsupport::LogCapture log;
  const VoiceId first = engine_.Play(ConstantClip(0.5f, 0.5f, 8), nullptr, 1.0f);
  ASSERT_NE(first, kNoVoice);
  EXPECT_EQ(engine_.Play(ConstantClip(0.5f, 0.5f, 8), nullptr, 1.0f), kNoVoice);
  EXPECT_TRUE(Log::Contains("voices are busy"));
  EXPECT_TRUE(Log::Contains("'constant'"));
  Render(8);  // the first clip runs out, which frees its voice
  EXPECT_NE(engine_.Play(ConstantClip(0.5f, 0.5f, 8), nullptr, 1.0f), kNoVoice);
}

TEST_F(AudioEngineTest, TheEngineKeepsClipsAliveAndReleasesThemOnlyOnTheMainThread) {
  std::weak_ptr<const AudioClip> ended;
  std::weak_ptr<const AudioClip> stopped;
  {
    auto a = ConstantClip(0.25f, 0.25f, 16);
    auto b = ConstantClip(0.25f, 0.25f, 1000);
    ended = a;
    stopped = b;
    engine_.Play(std::move(a), nullptr, 1.0f);
    engine_.Stop(engine_.Play(std::move(b), nullptr, 1.0f));
  }
  EXPECT_FLOAT_EQ(Render(8)[0], 0.25f);  // the caller let go; the engine still holds the clip
  Render(16);                            // past the end, and the stop has been seen
  EXPECT_FALSE(ended.expired()) << "freed by Render";
  EXPECT_FALSE(stopped.expired()) << "freed by Render";
  EXPECT_EQ(engine_.heldVoices(), 2);
  engine_.ReleaseFinishedVoices();
  EXPECT_TRUE(ended.expired());
  EXPECT_TRUE(stopped.expired());
  EXPECT_EQ(engine_.heldVoices(), 0);
}

TEST_F(AudioEngineTest, AVoiceKeepsTheMixerOfItsGroupAliveAfterSetMixer) {
  std::weak_ptr<AudioMixer> old = mixer_;
  ASSERT_TRUE(mixer_->SetFloat("SFXVol", -6.0f));
  engine_.Play(ConstantClip(0.5f, 0.5f, 64), Group("SFX"), 1.0f);
  mixer_ = AudioMixer::Parse(kMixerJson, "second mixer");
  engine_.SetMixer(mixer_);
  EXPECT_FALSE(old.expired());
  EXPECT_NEAR(Render(64)[0], 0.5f * 0.5011872f, 1e-6);  // the old group's gain, still valid
  engine_.ReleaseFinishedVoices();
  EXPECT_TRUE(old.expired());
}

TEST_F(AudioEngineTest, PlayRejectsWhatItCannotMix) {
  EXPECT_THROW(engine_.Play(nullptr, nullptr, 1.0f), std::invalid_argument);
  const auto slow = AudioClip::FromSamples("slow", std::vector<float>(88, 0.1f), 2, 44100, 44100);
  try {
    engine_.Play(slow, nullptr, 1.0f);
    FAIL() << "expected std::invalid_argument";
  } catch (const std::invalid_argument& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("'slow' is at 44100 Hz"));
  }
  const auto other = AudioMixer::Parse(kMixerJson, "other mixer");
  EXPECT_THROW(engine_.Play(ConstantClip(0, 0, 8), other->groups()[0], 1.0f), std::invalid_argument);
  EXPECT_EQ(engine_.heldVoices(), 0);
}

TEST(AudioEngineConstructionTest, RejectsBadSizes) {
  EXPECT_THROW(AudioEngine(0, 8), std::invalid_argument);
  EXPECT_THROW(AudioEngine(48000, 0), std::invalid_argument);
  EXPECT_THROW(AudioEngine(48000, 70000), std::invalid_argument);
}

TEST_F(AudioEngineTest, RenderNeitherAllocatesNorFreesMemory) {
  std::vector<float> out(2 * 256);
  // Commands waiting, voices starting, ramping, fading, running out and being stopped, and the
  // limiter at work, all inside Render.
  ASSERT_TRUE(mixer_->SetFloat("MasterVol", 10.0f));
  std::vector<VoiceId> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(engine_.Play(ConstantClip(0.1f, 0.1f, 300 + 100 * i), Group("SFX"), 1.0f));
  engine_.Stop(ids[0]);
  tAllocations = tDeallocations = 0;
  tCountHeap = true;
  engine_.Render(out.data(), 256);
  tCountHeap = false;
  engine_.Stop(ids[1]);
  engine_.SetVolume(ids[2], 0.5f);
  ASSERT_TRUE(mixer_->SetFloat("SFXVol", -6.0f));
  tCountHeap = true;
  for (int i = 0; i < 4; ++i) engine_.Render(out.data(), 256);
  tCountHeap = false;
  EXPECT_EQ(tAllocations, 0);
  EXPECT_EQ(tDeallocations, 0);
  // All finished; none released by the audio thread (the second Stop collected the first voice).
  EXPECT_EQ(engine_.heldVoices(), 7);
}

// Main thread plays, re-volumes and stops short-lived clips while another thread renders.
// AddressSanitizer reports any read of a clip after it was freed.
TEST(AudioEngineThreadTest, MainThreadChangesWhileTheAudioThreadRenders) {
  AudioEngine engine(48000, 16);
  std::atomic<bool> running{true};
  std::thread audio([&] {
    std::vector<float> out(2 * 64);
    while (running.load()) engine.Render(out.data(), 64);
  });
  std::vector<VoiceId> ids;
  for (int i = 0; i < 3000; ++i) {
    const VoiceId id = engine.Play(ConstantClip(0.01f, 0.01f, 32 + i % 200), nullptr, 0.5f);
    if (id != kNoVoice) ids.push_back(id);
    if (i % 3 == 0 && !ids.empty()) engine.SetVolume(ids[ids.size() / 2], 0.25f);
    if (i % 5 == 0 && !ids.empty()) engine.Stop(ids[ids.size() / 3]);
    if (ids.size() > 32) ids.erase(ids.begin(), ids.begin() + 16);
    if (i % 64 == 0) std::this_thread::yield();
  }
  for (const VoiceId id : ids) engine.Stop(id);
  running = false;
  audio.join();
  // Take the last stops and let every remaining clip (at most 231 frames) run out.
  std::vector<float> out(2 * 64);
  for (int i = 0; i < 5; ++i) engine.Render(out.data(), 64);
  engine.ReleaseFinishedVoices();
  EXPECT_EQ(engine.heldVoices(), 0);
  for (float s : out) EXPECT_EQ(s, 0.0f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A clip opened from a file of constant 0.5 and not yet decoded.
std::shared_ptr<AudioClip> OpenedConstantClip(const test::TempDir& dir, const char* name) {
  const std::string path = dir.File(name);
  test::WriteSoundFile(path, std::vector<float>(480, 0.5f), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  return AudioClip::Open(path, 48000);
}

TEST_F(AudioEngineTest, AVoiceOfAClipStillDecodingStartsOnceItIsReadyAndCanBeStoppedMeanwhile) {
  test::TempDir dir;
  const auto clip = OpenedConstantClip(dir, "late.wav");
  const VoiceId id = engine_.Play(clip, nullptr, 1.0f);
  ASSERT_NE(id, kNoVoice);
  EXPECT_TRUE(engine_.IsPlaying(id));
  EXPECT_TRUE(engine_.HasVoicesWaitingForClips());
  EXPECT_EQ(Render(4)[0], 0.0f);  // nothing to play yet
  clip->Decode();
  engine_.ReleaseFinishedVoices();
  EXPECT_FALSE(engine_.HasVoicesWaitingForClips());
  EXPECT_FLOAT_EQ(Render(4)[0], 0.5f);  // from its first sample

  const auto other = OpenedConstantClip(dir, "stopped.wav");
  const VoiceId stopped = engine_.Play(other, nullptr, 1.0f);
  engine_.Stop(stopped);
  EXPECT_FALSE(engine_.IsPlaying(stopped));
  other->Decode();
  engine_.ReleaseFinishedVoices();
  const auto out = Render(4);
  EXPECT_FLOAT_EQ(out[0], 0.5f);  // only the first voice sounds
}

TEST_F(AudioEngineTest, AClipThatFailsToDecodeIsLoggedAndNotPlayed) {
  testsupport::LogCapture log;
  test::TempDir dir;
  const auto clip = OpenedConstantClip(dir, "broken.wav");
  const VoiceId id = engine_.Play(clip, nullptr, 1.0f);
  clip->Abandon("the test took it away");
  engine_.ReleaseFinishedVoices();
  EXPECT_FALSE(engine_.IsPlaying(id));
  EXPECT_TRUE(Log::Contains("the test took it away"));
  EXPECT_EQ(Render(4)[0], 0.0f);
}

// True while the thread `tid` of this process sleeps in a futex wait (a condition variable's).
bool WaitsOnAFutex(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return in >> number && number == SYS_futex;
}

// The clip is decoded only once Play has begun to wait for it, so the test always takes the path
// that waits.
TEST_F(AudioEngineTest, WaitingForUndecodedClipsStartsThePlayAtTheNextSampleAsIfDecoded) {
  test::TempDir dir;
  const auto clip = OpenedConstantClip(dir, "wait.wav");
  engine_.SetUndecodedClips(UndecodedClips::Wait);
  const pid_t player = gettid();
  std::thread decoder([clip, player] {
    EXPECT_TRUE(testsupport::WaitFor([&] { return WaitsOnAFutex(player); }, 30)) << "Play did not wait";
    clip->Decode();
  });
  const VoiceId id = engine_.Play(clip, nullptr, 1.0f);
  decoder.join();
  EXPECT_TRUE(engine_.IsPlaying(id));
  EXPECT_FALSE(engine_.HasVoicesWaitingForClips());
  EXPECT_FLOAT_EQ(Render(1)[0], 0.5f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A clip's own gain (even loudness) multiplies the voice's volume, is not held within 0..1 as the
// volume is, and a play keeps the gain it started with.
TEST_F(AudioEngineTest, AClipsGainAppliesOnTopOfTheVolumeAndIsTakenWhenThePlayStarts) {
  test::TempDir dir;
  struct ClipGainCase {
    float gain;
    float volume;
    float expected;  // the clip is a constant 0.5
  };
  const ClipGainCase cases[] = {
      {1.0f, 0.4f, 0.2f},
      {1.6f, 1.0f, 0.8f},  // above 1: louder than the file, still below the limiter
      {1.6f, 2.0f, 0.8f},  // the volume stays within 0..1; the gain does not
      {0.25f, 0.5f, 0.0625f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gain);
    const auto clip = OpenedConstantClip(dir, "gain.wav");
    clip->SetGain(c.gain);
    clip->Decode();
    const VoiceId id = engine_.Play(clip, nullptr, c.volume);
    EXPECT_FLOAT_EQ(Render(4)[0], c.expected);
    clip->SetGain(1.0f);
    EXPECT_FLOAT_EQ(Render(4)[0], c.expected);
    engine_.Stop(id);
    Render(engine_.rampFrames() + 4);
  }
}

// The decoder's hold: clips handed in meanwhile wait, with their plays, and go on once it resumes.
TEST_F(AudioEngineTest, APlayOfAClipTheDecoderHoldsStartsOnceTheDecoderResumes) {
  testsupport::LogCapture log;
  const auto loggedAtDebug = [](const std::string& text) {
    for (const auto& line : Log::Captured())
      if (line.level == LogLevel::Debug && line.text.find(text) != std::string::npos) return true;
    return false;
  };
  test::TempDir dir;
  const auto clip = OpenedConstantClip(dir, "held.wav");
  ClipDecoder decoder(1);
  decoder.Hold();
  decoder.Submit(clip);
  const VoiceId id = engine_.Play(clip, nullptr, 1.0f);
  EXPECT_TRUE(loggedAtDebug("clip '" + clip->name() + "' is still decoding; it plays once decoded"));
  for (int i = 0; i < 20; ++i) {
    engine_.ReleaseFinishedVoices();
    EXPECT_EQ(Render(64)[0], 0.0f);
  }
  EXPECT_FALSE(clip->ready());
  EXPECT_TRUE(engine_.IsPlaying(id));
  decoder.Resume();
  clip->WaitUntilDecoded();
  engine_.ReleaseFinishedVoices();
  EXPECT_TRUE(loggedAtDebug("clip '" + clip->name() + "' decoded; its waiting play starts now"));
  EXPECT_FLOAT_EQ(Render(4)[0], 0.5f);
}

}  // namespace
}  // namespace engine
