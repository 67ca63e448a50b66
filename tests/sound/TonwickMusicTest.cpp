// Music plays: defaults, fades stepped per frame (read back from the source and heard in the
// offline device's output), fades longer than the track, stops during a fade, looping passes,
// volumes above 1, music ids and the shared pool's eviction order; and plays of clips still decoding,
// tracks and sound effects alike, which wait for the decoder's post without asking for frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "support/WaitFor.h"

namespace sound_test {
namespace {

constexpr float kStep = 1 / 60.f;

engine::AudioSource* SourceOf(engine::SceneObject* go) { return go->GetComponent<engine::AudioSource>(); }

class TonwickMusicTest : public TonwickFixture {
 protected:
  engine::SceneObject* Channel(int id) {
    for (const auto& [entryId, go] : manager->musicObjects)
      if (entryId == id) return go;
    return nullptr;
  }
  float Volume(int id) {
    auto* go = Channel(id);
    return go ? SourceOf(go)->volume() : -1.0f;
  }
  std::vector<int> calls;
};

TEST_F(TonwickMusicTest, DefaultsStartAtFullVolumeAndCallBackWithTheIdAtTheEnd) {
  const int id = Tonwick::PlayMusic(MakeClip("track", 1.0), Record(calls));
  ASSERT_GE(id, 32001);
  ASSERT_LE(id, 63999);
  auto* go = Channel(id);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "Music_" + std::to_string(id));
  EXPECT_EQ(go->parent(), Container("AudioContainerMusic"));
  EXPECT_EQ(SourceOf(go)->volume(), 1.0f);
  EXPECT_TRUE(Tonwick::IsMusicPlaying(id));
  Run(0.9);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Volume(id), 1.0f);
  Run(0.2);
  EXPECT_EQ(calls, std::vector<int>{id});
  EXPECT_TRUE(manager->musicObjects.empty());
  EXPECT_FALSE(Tonwick::IsMusicPlaying(id));
  EXPECT_TRUE(Container("AudioContainerMusic")->children().empty());
}

TEST_F(TonwickMusicTest, FadeInStepsOncePerFrameAndOvershootsByUpToOneStep) {
  const int id = Tonwick::PlayMusicWithFade(MakeClip("track", 5.0), 0.5f, -1, 0.7f, LoopAudio::Off);
  EXPECT_EQ(Volume(id), 0.0f);
  const float step = kStep / 0.5f * 0.7f;
  float expected = 0;
  for (int frame = 1; frame <= 40; ++frame) {
    Frame();
    if (expected < 0.7f) expected += step;
    SCOPED_TRACE(frame);
    ASSERT_FLOAT_EQ(Volume(id), std::min(expected, 1.0f));
  }
  EXPECT_GT(Volume(id), 0.7f);  // the last step is not trimmed
  EXPECT_LT(Volume(id), 0.7f + step + 1e-6f);
}

TEST_F(TonwickMusicTest, AVolumeAboveOneIsHeldAtOneWhileTheFadeInStepsOn) {
  const int id = Tonwick::PlayMusicWithFade(MakeClip("track", 2.0), 0.5f, -1, 1.5f, LoopAudio::Off, Record(calls));
  float highest = 0;
  for (int frame = 0; frame < 100; ++frame) {
    Frame();
    highest = std::max(highest, Volume(id));
  }
  EXPECT_EQ(highest, 1.0f);
  double next = -1;
  EXPECT_TRUE(engine.WantsFrame(next));  // the fade still waits for every frame's end
  Run(0.5);
  EXPECT_EQ(calls, std::vector<int>{id});
}

TEST_F(TonwickMusicTest, AFadeOutLongerThanTheTrackStartsAtOnceAndTheTrackEndsBeforeSilence) {
  const int id = Tonwick::PlayMusicWithFade(MakeClip("track", 1.0), -1, 3.0f, Record(calls));
  Frames(3);
  EXPECT_LT(Volume(id), 1.0f);
  Run(0.9);
  const float last = Volume(id);
  EXPECT_GT(last, 0.6f);
  EXPECT_LT(last, 0.75f);
  Run(0.2);
  EXPECT_EQ(calls, std::vector<int>{id});
  EXPECT_EQ(Channel(id), nullptr);
  EXPECT_TRUE(Container("AudioContainerMusic")->children().empty());
}

TEST_F(TonwickMusicTest, AStopDuringAFadeEndsEveryRoutineWithoutACallback) {
  const int id = Tonwick::PlayMusicWithFade(MakeClip("track", 3.0), 2.0f, 2.0f, Record(calls));
  Run(1.5);  // both fades running
  ASSERT_GT(Volume(id), 0.0f);
  Tonwick::StopMusic(id);
  EXPECT_FALSE(Tonwick::IsMusicPlaying(id));
  Run(3.0);  // a routine touching the freed source would be caught by the sanitizer
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(manager->musicObjects.empty());
  double next = -1;
  EXPECT_FALSE(engine.WantsFrame(next));
  Tonwick::StopMusic(id);  // no entry: nothing
}

// Every pass restarts its fades; a pass without a fade-in starts at the play's volume even though
// the last pass faded out to 0, and the last pass's fade-out takes no step in the new one.
TEST_F(TonwickMusicTest, LoopingPassesRepeatTheirFadesAndStartAtThePlayVolume) {
  struct LoopCase {
    const char* what;
    float fadeIn;
    float fadeOut;
    float startOfPass;  // the volume a few frames into the second pass
  };
  const LoopCase cases[] = {
      {"both fades", 0.5f, 0.5f, 0.0f},
      {"fade-out only", -1, 0.5f, 0.8f},
      {"fade-out reaching past the end", -1, 1.5f, 0.8f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    const int id =
        Tonwick::PlayMusicWithFade(MakeClip("track", 1.0), c.fadeIn, c.fadeOut, 0.8f, LoopAudio::On, Record(calls));
    for (int pass = 1; pass <= 3; ++pass) {
      SCOPED_TRACE(pass);
      // Frames until the pass's callback, watching the volume stay within 0..0.8 + one step.
      while (static_cast<int>(calls.size()) < pass) {
        Frame();
        ASSERT_LE(Volume(id), 0.8f + kStep / 0.5f * 0.8f + 1e-6f);
        ASSERT_GE(Volume(id), 0.0f);
      }
      Frames(2);
      if (c.fadeIn > 0) {
        EXPECT_NEAR(Volume(id), 2 * kStep / c.fadeIn * 0.8f, 0.03f);  // rising again from 0
      } else {
        EXPECT_NEAR(Volume(id), c.startOfPass, 0.02f);  // not the 0 the last pass faded to
      }
      Run(0.2);
      if (c.fadeIn > 0) {
        EXPECT_GT(Volume(id), 0.3f);
      } else if (c.fadeOut < 1.0f) {
        EXPECT_EQ(Volume(id), 0.8f);
      } else {
        EXPECT_LT(Volume(id), 0.8f);  // the new pass's own fade-out, started at once
        EXPECT_GT(Volume(id), 0.6f);
      }
    }
    EXPECT_EQ(calls, (std::vector<int>{id, id, id}));
    Tonwick::StopMusic(id);
  }
}

TEST_F(TonwickMusicTest, MusicIdsAreDrawnFromTheirOwnRangeAndNeverRepeatALiveOne) {
  random.Queue({32001, 32001, 63999});
  const int first = Tonwick::PlayMusic(MakeClip("track", 1.0));
  const int second = Tonwick::PlayMusic(MakeClip("track", 1.0));
  EXPECT_EQ(first, 32001);
  EXPECT_EQ(second, 63999);
  ASSERT_EQ(random.draws(), 3);
  for (const auto& range : random.ranges()) EXPECT_EQ(range, (std::pair{32001, 64000}));
  const int sfx = Tonwick::PlaySFX(clip);
  EXPECT_GE(sfx, 1);
  EXPECT_LE(sfx, 31999);
}

TEST_F(TonwickMusicTest, AFullPoolGivesUpItsOldestSoundEffectBeforeAnyTrack) {
  const int track = Tonwick::PlayMusic(MakeClip("track", 5.0), Record(calls));
  std::vector<int> sfx;
  for (int i = 0; i < 15; ++i) sfx.push_back(Tonwick::PlaySFX(MakeClip("long", 5.0)));
  const int newTrack = Tonwick::PlayMusic(MakeClip("track", 5.0));
  EXPECT_FALSE(Tonwick::IsSFXPlaying(sfx.front()));
  EXPECT_EQ(manager->sfxObjects.size(), 14u);
  EXPECT_TRUE(Tonwick::IsMusicPlaying(track));
  EXPECT_TRUE(Tonwick::IsMusicPlaying(newTrack));

  // With no sound effect left, the oldest track goes, without its callback.
  Tonwick::StopAllSFX();
  for (int i = 0; i < 14; ++i) Tonwick::PlayMusic(MakeClip("track", 5.0));
  ASSERT_EQ(manager->musicObjects.size(), 16u);
  Tonwick::PlayMusic(MakeClip("track", 5.0));
  EXPECT_EQ(manager->musicObjects.size(), 16u);
  EXPECT_FALSE(Tonwick::IsMusicPlaying(track));
  EXPECT_TRUE(Tonwick::IsMusicPlaying(newTrack));
  Run(5.5);
  EXPECT_TRUE(calls.empty());
}

TEST_F(TonwickMusicTest, StopAllMusicLeavesSoundEffectsAndBadRequestsChangeNothing) {
  const int sfx = Tonwick::PlaySFX(MakeClip("long", 2.0));
  Tonwick::PlayMusic(MakeClip("track", 2.0), Record(calls));
  Tonwick::PlayMusic(MakeClip("track", 2.0), Record(calls));
  Tonwick::StopAllMusic();
  EXPECT_TRUE(manager->musicObjects.empty());
  EXPECT_TRUE(Tonwick::IsSFXPlaying(sfx));
  Run(2.5);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(Container("AudioContainerMusic")->children().empty());

  LogCapture log;
  const int draws = random.draws();
  EXPECT_EQ(Tonwick::PlayMusic(nullptr), 0);
  manager->audioMixer = engine::AudioMixer::Parse(
      R"({"name": "NoMusic", "groups": [{"name": "Master", "children": [{"name": "SFX"}]}], "exposed": []})", "m");
  EXPECT_EQ(Tonwick::PlayMusic(MakeClip("track", 1.0)), 0);
  EXPECT_EQ(random.draws(), draws);
  EXPECT_TRUE(manager->musicObjects.empty());
  EXPECT_TRUE(engine::Log::Contains("PlayMusic without a clip"));
  EXPECT_TRUE(engine::Log::Contains("no group matching \"Music\""));
}

// The gain heard in the output: MusicVol and MasterVol of the test mixer scale the clip's level.
class TonwickMusicOutputTest : public TonwickFixture {
 protected:
  static engine::RuntimeOptions Recording() {
    engine::RuntimeOptions options;
    options.audio = engine::AudioOutput::Recording;
    return options;
  }
  TonwickMusicOutputTest() : TonwickFixture(Recording()) {}
  // The track's source volume heard at `seconds` into the recording.
  float HeardAt(double seconds) const {
    const auto& rec = device.recorded();
    const auto i = static_cast<std::size_t>(seconds * kRate) * 2;
    return i < rec.size() ? rec[i] / (0.25f * fullGain) : -1.0f;
  }
  const float fullGain = std::pow(10.0f, (-3.0f - 9.0f) / 20.0f);
};

TEST_F(TonwickMusicOutputTest, FadesOfTwoSecondsOnAThirtySecondTrackAreHeardAsStraightRamps) {
  std::vector<int> calls;
  const int id = Tonwick::PlayMusicWithFade(MakeClip("track", 30.0), 2.0f, 2.0f, Record(calls));
  const double start = static_cast<double>(device.framesPlayed()) / kRate;
  Run(29.9);
  EXPECT_TRUE(calls.empty());
  Run(0.2);
  EXPECT_EQ(calls, std::vector<int>{id});

  struct Point {
    double at;
    float level;
  };
  const Point points[] = {{0.5, 0.25f}, {1.0, 0.5f},   {1.5, 0.75f}, {2.2, 1.0f},  {15.0, 1.0f},
                          {27.9, 1.0f}, {28.5, 0.75f}, {29.0, 0.5f}, {29.5, 0.25f}};
  for (const auto& p : points) {
    SCOPED_TRACE(p.at);
    EXPECT_NEAR(HeardAt(start + p.at), p.level, 0.03f);
  }
  // Smooth between the per-frame values: no step between samples is larger than one frame's
  // change spread over a buffer.
  const auto& rec = device.recorded();
  const float frameChange = kStep / 2.0f * 0.25f * fullGain;
  const float bound = frameChange / static_cast<float>(device.bufferFrames()) * 1.01f;
  float largest = 0;
  for (std::size_t i = 2; i < rec.size(); i += 2) largest = std::max(largest, std::abs(rec[i] - rec[i - 2]));
  EXPECT_LE(largest, bound);
}

// As on a real device, a play of a clip still decoding starts once it is decoded: its fades and its
// end count from the frame that the decoder's post brings, not from the play, so its end is not cut
// off; meanwhile it asks for no frames (an idle window stays asleep).
class TonwickUndecodedTest : public TonwickFixture {
 protected:
  TonwickUndecodedTest() : TonwickFixture(StartWhenReady()) {}
  static engine::RuntimeOptions StartWhenReady() {
    engine::RuntimeOptions options;
    options.undecodedClips = engine::UndecodedClips::StartWhenReady;
    return options;
  }
  TempDir dir;
};

TEST_F(TonwickUndecodedTest, APlayStillDecodingEndsItsLengthAfterTheDecodeAndAsksForNoFrames) {
  struct UndecodedCase {
    const char* what;
    bool music;
  };
  const UndecodedCase cases[] = {{"a sound effect", false}, {"a track with fades", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.File(std::string(c.what) + ".wav");
    WriteWav(file, 1.0);
    auto& decoder = rt->resources().decoder();
    decoder.Hold();
    const auto opened = engine::AudioClip::Open(file, kRate);
    decoder.Submit(opened);
    std::vector<int> calls;
    const int id = c.music ? manager->_PlayMusic(opened, 0.2f, 0.2f, 1.0f, LoopAudio::Off, Record(calls))
                           : manager->_PlaySFX(opened, 1.0f, LoopAudio::Off, Record(calls));
    Run(2.0);  // twice the clip's length, still decoding
    EXPECT_TRUE(calls.empty()) << "the play ended before its clip sounded";
    double deadline = 0;
    EXPECT_FALSE(engine.WantsFrame(deadline)) << "a play waiting for its decode keeps frames coming";
    if (c.music) {
      EXPECT_EQ(SourceOf(manager->musicObjects.back().second)->volume(), 0.0f) << "it faded in unheard";
    }

    std::atomic<bool> posted{false};
    engine.SetWakeUp([&] { posted = true; });
    decoder.Resume();
    ASSERT_TRUE(testsupport::WaitFor([&] { return posted.load(); }, 20)) << "the finished decode posted nothing";
    engine.SetWakeUp({});
    Run(0.9);  // the decode's frame and most of the clip after it
    EXPECT_TRUE(calls.empty()) << "the end came before the clip's length had sounded";
    Run(0.2);
    EXPECT_EQ(calls, std::vector<int>{id});
  }
}

}  // namespace
}  // namespace sound_test
