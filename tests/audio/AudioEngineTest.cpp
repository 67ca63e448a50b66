// Tests of AudioEngine: gains through the group chain, sample-exact starts, the output limit,
// the end of a clip, Stop and SetVolume, voice ids, clip lifetime across threads, and that
// Render neither allocates nor frees memory.
#include "engine/audio/AudioEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <set>
#include <thread>

#include "engine/core/Log.h"
#include "tests/audio/AudioTestSupport.h"
#include "support/LogCapture.h"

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
    const VoiceId id = engine_.Play(ConstantClip(0.5f, -0.25f, 64), c.group ? Group(c.group) : nullptr,
                                    c.volume);
    ASSERT_NE(id, kNoVoice);
    const auto out = Render(64);
    for (int i = 0; i < 64; ++i) {
      ASSERT_NEAR(out[i * 2], 0.5f * c.expected, 1e-6) << c.label << ", frame " << i;
      ASSERT_NEAR(out[i * 2 + 1], -0.25f * c.expected, 1e-6) << c.label << ", frame " << i;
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

TEST_F(AudioEngineTest, APlayStartsAtTheNextRenderedSampleAndContinuesAcrossBuffers) {
  Render(10);
  const auto clip = RampClip(200);
  engine_.Play(clip, nullptr, 1.0f);
  std::vector<float> out = Render(64);
  const auto second = Render(64);
  out.insert(out.end(), second.begin(), second.end());
  for (int i = 0; i < 128; ++i) {
    ASSERT_EQ(out[i * 2], clip->samples()[i * 2]) << "frame " << i;
    ASSERT_EQ(out[i * 2 + 1], clip->samples()[i * 2 + 1]) << "frame " << i;
  }
  EXPECT_EQ(engine_.framesRendered(), 10 + 128);
}

TEST_F(AudioEngineTest, LoudMixesAreLimitedToFullScaleWithoutWrapping) {
  ASSERT_TRUE(mixer_->SetFloat("MasterVol", 10.0f));
  engine_.Play(ConstantClip(0.9f, -0.9f, 16), Group("Master"), 1.0f);
  auto out = Render(16);
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(out[i * 2], 1.0f) << "frame " << i;
    ASSERT_EQ(out[i * 2 + 1], -1.0f) << "frame " << i;
  }
  // The same when the overload comes from several voices summed.
  for (int v = 0; v < 4; ++v) engine_.Play(ConstantClip(0.9f, -0.9f, 16), nullptr, 1.0f);
  out = Render(16);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -1.0f);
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
      EXPECT_EQ(engine_.IsPlaying(id), b < c.buffersWhilePlaying)
          << c.clipFrames << " frames, after buffer " << b;
    }
    // Past the clip's end the output is silent.
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], i < static_cast<std::size_t>(c.clipFrames) * 2 ? 0.5f : 0.0f)
          << c.clipFrames << " frames, sample " << i;
  }
}

TEST_F(AudioEngineTest, StopSilencesOnlyThatVoiceFromTheNextSample) {
  const VoiceId stopped = engine_.Play(ConstantClip(0.25f, 0.25f, 1000), nullptr, 1.0f);
  const VoiceId kept = engine_.Play(ConstantClip(0.125f, 0.125f, 1000), nullptr, 1.0f);
  EXPECT_FLOAT_EQ(Render(32)[0], 0.375f);
  engine_.Stop(stopped);
  EXPECT_FALSE(engine_.IsPlaying(stopped));  // at once, before the audio thread has seen it
  EXPECT_TRUE(engine_.IsPlaying(kept));
  const auto out = Render(32);
  for (float s : out) ASSERT_FLOAT_EQ(s, 0.125f);
  engine_.Stop(kept);
  for (float s : Render(32)) ASSERT_EQ(s, 0.0f);
}

TEST_F(AudioEngineTest, SetVolumeAppliesFromTheNextBufferWithinZeroToOne) {
  const VoiceId id = engine_.Play(ConstantClip(0.5f, 0.5f, 1000), nullptr, 1.0f);
  EXPECT_FLOAT_EQ(Render(8)[0], 0.5f);
  engine_.SetVolume(id, 0.5f);
  EXPECT_FLOAT_EQ(Render(8)[0], 0.25f);
  engine_.SetVolume(id, 7.0f);
  EXPECT_FLOAT_EQ(Render(8)[0], 0.5f);
  engine_.SetVolume(id, -2.0f);
  EXPECT_FLOAT_EQ(Render(8)[0], 0.0f);
  EXPECT_TRUE(engine_.IsPlaying(id));  // silent is not stopped
}

class AudioEngineOneVoiceTest : public AudioEngineTest {
 protected:
  AudioEngineOneVoiceTest() : AudioEngineTest(1) {}
};

// With one slot every voice reuses the same slot: an old id must not reach the new voice.
TEST_F(AudioEngineOneVoiceTest, IdsAreNeverReusedAndStaleIdsDoNotTouchTheNewVoice) {
  std::set<VoiceId> seen;
  VoiceId previous = kNoVoice;
  for (int i = 0; i < 50; ++i) {
    const VoiceId id = engine_.Play(ConstantClip(0.5f, 0.5f, 1000), nullptr, 1.0f);
    ASSERT_NE(id, kNoVoice) << "play " << i;
    EXPECT_TRUE(seen.insert(id).second) << "id reused: " << id;
    if (previous != kNoVoice) {
      engine_.Stop(previous);
      engine_.SetVolume(previous, 0.0f);
      EXPECT_FALSE(engine_.IsPlaying(previous));
    }
    EXPECT_TRUE(engine_.IsPlaying(id));
    EXPECT_FLOAT_EQ(Render(4)[0], 0.5f) << "play " << i;
    engine_.Stop(id);
    Render(4);
    previous = id;
  }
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
  Render(16);                             // past the end, and the stop has been seen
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
  EXPECT_THROW(engine_.Play(ConstantClip(0, 0, 8), other->groups()[0], 1.0f),
               std::invalid_argument);
  EXPECT_EQ(engine_.heldVoices(), 0);
}

TEST(AudioEngineConstructionTest, RejectsBadSizes) {
  EXPECT_THROW(AudioEngine(0, 8), std::invalid_argument);
  EXPECT_THROW(AudioEngine(48000, 0), std::invalid_argument);
  EXPECT_THROW(AudioEngine(48000, 70000), std::invalid_argument);
}

TEST_F(AudioEngineTest, RenderNeitherAllocatesNorFreesMemory) {
  std::vector<float> out(2 * 256);
  // Commands waiting, voices starting, running out and being stopped, all inside Render.
  VoiceId first = kNoVoice;
  for (int i = 0; i < 8; ++i) {
    const VoiceId id = engine_.Play(ConstantClip(0.1f, 0.1f, 100 + 50 * i), Group("SFX"), 1.0f);
    if (i == 0) first = id;
  }
  engine_.Stop(first);
  tAllocations = tDeallocations = 0;
  tCountHeap = true;
  for (int i = 0; i < 4; ++i) engine_.Render(out.data(), 256);
  tCountHeap = false;
  EXPECT_EQ(tAllocations, 0);
  EXPECT_EQ(tDeallocations, 0);
  EXPECT_EQ(engine_.heldVoices(), 8);  // all finished, none released by the audio thread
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

TEST_F(AudioEngineTest, WaitingForUndecodedClipsStartsThePlayAtTheNextSampleAsIfDecoded) {
  test::TempDir dir;
  const auto clip = OpenedConstantClip(dir, "wait.wav");
  engine_.SetUndecodedClips(UndecodedClips::Wait);
  std::thread decoder([clip] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
