// The sound manager's creation and singleton, the shared channel pool, play ids, sound-effect
// plays with their completion callbacks, stops, and the requests it rejects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SoundTestSupport.h"

namespace sound_test {
namespace {

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// ---- Creation and the single instance ------------------------------------------------------------

TEST_F(TonwickFixture, CreationMakesTheTwoContainersAndKeepsTheManagerAcrossScenes) {
  EXPECT_EQ(Tonwick::Instance(), manager);
  // The tests below find the containers by name, but the order is fixed here too: music first,
  // then sound effects.
  ASSERT_EQ(managerObject->children().size(), 2u);
  EXPECT_EQ(managerObject->children()[0]->name(), "AudioContainerMusic");
  EXPECT_EQ(managerObject->children()[1]->name(), "AudioContainerSFX");
  EXPECT_TRUE(manager->sfxObjects.empty());
  EXPECT_TRUE(manager->musicObjects.empty());

  engine.UnloadScene();
  // Runs a frame after the unload so that any pending destruction takes effect before the manager
  // is checked.
  engine.RunFrame(1 / 60.f);
  EXPECT_FALSE(managerObject->destroyed());
  EXPECT_EQ(Tonwick::Instance(), manager);
}

TEST_F(TonwickFixture, ALaterManagerDestroysItsOwnObjectAndTheFirstStays) {
  auto* second = engine::SceneObject::Create("Sound2");
  // The check for an existing manager happens while the component is being added, so the new
  // object is already marked destroyed on the next line, with no frame in between.
  second->AddComponent<Tonwick>();
  EXPECT_TRUE(second->destroyed());
  EXPECT_TRUE(second->children().empty());  // no containers of its own
  EXPECT_EQ(Tonwick::Instance(), manager);
  engine.RunFrame(1 / 60.f);  // frees the second one; its OnDestroy must not clear the instance
  EXPECT_EQ(Tonwick::Instance(), manager);

  engine::Destroy(managerObject);
  EXPECT_EQ(Tonwick::Instance(), nullptr);  // no longer live, though not yet freed
  engine.RunFrame(1 / 60.f);
  // With the first manager gone the place is free again, and a new one takes it as the very first
  // did.
  auto* third = engine::SceneObject::Create("Sound3")->AddComponent<Tonwick>();
  EXPECT_EQ(Tonwick::Instance(), third);
}

// Uses a plain TEST because the fixture would create a manager. The context and engine do exist,
// so the manager is the only thing missing.
TEST(TonwickWithoutInstance, StaticOperationsThrow) {
  engine::Context context;
  engine::Engine engine;
  const auto clip = MakeClip("tick", 0.1);
  // Even calls that do nothing for an unknown id while a manager lives, such as StopSFX(1), must
  // throw here. A new static operation on the manager belongs in this list.
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"PlaySFX", [&] { Tonwick::PlaySFX(clip); }},
      {"StopSFX", [] { Tonwick::StopSFX(1); }},
      {"IsSFXPlaying", [] { Tonwick::IsSFXPlaying(1); }},
      {"GetSFXAudioSource", [] { Tonwick::GetSFXAudioSource(1); }},
      {"StopAllSFX", [] { Tonwick::StopAllSFX(); }},
      {"PlayMusic", [&] { Tonwick::PlayMusic(clip); }},
      {"PlayMusicWithFade", [&] { Tonwick::PlayMusicWithFade(clip, 1, 1); }},
      {"StopMusic", [] { Tonwick::StopMusic(32001); }},
      {"IsMusicPlaying", [] { Tonwick::IsMusicPlaying(32001); }},
      {"StopAllMusic", [] { Tonwick::StopAllMusic(); }},
      {"GetMasterVol", [] { Tonwick::GetMasterVol(); }},
      {"SetMasterVol", [] { Tonwick::SetMasterVol(0); }},
      {"GetSFXVol", [] { Tonwick::GetSFXVol(); }},
      {"SetSFXVol", [] { Tonwick::SetSFXVol(0); }},
      {"GetMusicVol", [] { Tonwick::GetMusicVol(); }},
      {"SetMusicVol", [] { Tonwick::SetMusicVol(0); }},
      {"GetSFXClip", [] { Tonwick::GetSFXClip("iconclick"); }},
      {"GetMusicClip", [] { Tonwick::GetMusicClip("theme"); }},
  };
  ASSERT_EQ(Tonwick::Instance(), nullptr);
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    try {
      operation();
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
      // The exact text is compared, so a logic_error thrown for some other reason does not pass as
      // the missing instance.
      EXPECT_STREQ(e.what(), "Tonwick has no instance");
    }
  }
}

// ---- A play and its channel ------------------------------------------------------------------------

TEST_F(TonwickFixture, APlayGetsItsOwnNamedChannelRoutedToTheSfxGroup) {
  // The queued draw fixes the id, and with it the object name "SFX_42" checked below.
  random.Queue({42});
  const int id = manager->_PlaySFX(clip, 0.5f, LoopAudio::Off);
  ASSERT_EQ(id, 42);
  ASSERT_EQ(manager->sfxObjects.size(), 1u);
  auto* go = manager->sfxObjects[0].second;
  EXPECT_EQ(manager->sfxObjects[0].first, 42);
  EXPECT_EQ(go->name(), "SFX_42");
  EXPECT_EQ(go->parent(), Container("AudioContainerSFX"));

  auto* source = go->GetComponent<engine::AudioSource>();
  ASSERT_NE(source, nullptr);
  // The accessor must hand out the channel's own source, since callers adjust the running play
  // through it.
  EXPECT_EQ(Tonwick::GetSFXAudioSource(id), source);
  EXPECT_EQ(source->clip, clip);
  EXPECT_FLOAT_EQ(source->volume(), 0.5f);
  ASSERT_NE(source->outputAudioMixerGroup, nullptr);
  EXPECT_EQ(source->outputAudioMixerGroup->path(), "Master/SFX");
  EXPECT_TRUE(Tonwick::IsSFXPlaying(id));
}

TEST_F(TonwickFixture, TappingTheSameClipAgainStartsASecondOverlappingPlay) {
  const int a = Tonwick::PlaySFX(clip);
  // Half of the clip's 0.1 s, so the first play is still sounding when the second begins.
  Run(0.05);
  const int b = Tonwick::PlaySFX(clip);
  EXPECT_NE(a, b);
  EXPECT_TRUE(Tonwick::IsSFXPlaying(a));
  EXPECT_TRUE(Tonwick::IsSFXPlaying(b));
  EXPECT_NE(Tonwick::GetSFXAudioSource(a), Tonwick::GetSFXAudioSource(b));
}

// Each static overload fills in what it does not take: volume 1.0 and Off.
TEST_F(TonwickFixture, StaticOverloadsFillInVolumeAndLoop) {
  struct Case {
    const char* name;
    std::function<int(AudioClipPtr, Tonwick::CompletionCallback)> play;
    float volume;
    bool loops;
  };
  // The argument types choose the overload: a float is the volume, a LoopAudio the loop mode, and
  // the callback comes last.
  const std::vector<Case> cases = {
      {"clip", [](auto ac, auto cb) { return Tonwick::PlaySFX(ac, cb); }, 1.0f, false},
      {"clip+loop", [](auto ac, auto cb) { return Tonwick::PlaySFX(ac, LoopAudio::On, cb); }, 1.0f, true},
      {"clip+vol", [](auto ac, auto cb) { return Tonwick::PlaySFX(ac, 0.25f, cb); }, 0.25f, false},
      {"clip+vol+loop", [](auto ac, auto cb) { return Tonwick::PlaySFX(ac, 0.25f, LoopAudio::On, cb); }, 0.25f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> calls;
    const int id = c.play(clip, Record(calls));
    ASSERT_NE(Tonwick::GetSFXAudioSource(id), nullptr);
    EXPECT_FLOAT_EQ(Tonwick::GetSFXAudioSource(id)->volume(), c.volume);
    Run(0.25);  // two and a half lengths of the clip
    // Passes of the 0.1 s clip end at about 0.1 s and 0.2 s, and the third would end at 0.3 s.
    // After 0.25 s a loop has therefore called back twice and a one-shot once.
    EXPECT_EQ(calls, (c.loops ? std::vector<int>{id, id} : std::vector<int>{id}));
    EXPECT_EQ(Tonwick::GetSFXAudioSource(id) != nullptr, c.loops);
    // Ends the looping cases before the next round; their callbacks write to this round's own
    // vector, which is about to go out of scope.
    Tonwick::StopAllSFX();
  }
}

// A value-initialized LoopAudio means a looping play, whereas the overloads without that argument
// use Off. Reordering the enumerators would silently turn one into the other.
TEST_F(TonwickFixture, LoopAudioZeroValueIsOn) {
  EXPECT_EQ(static_cast<int>(LoopAudio::On), 0);
  EXPECT_EQ(static_cast<int>(LoopAudio::Off), 1);
  EXPECT_EQ(LoopAudio{}, LoopAudio::On);

  std::vector<int> calls;
  const int id = Tonwick::PlaySFX(clip, LoopAudio{}, Record(calls));
  Run(0.25);
  EXPECT_EQ(calls, (std::vector<int>{id, id}));
  EXPECT_TRUE(Tonwick::IsSFXPlaying(id));
}

// ---- Play ids ----------------------------------------------------------------------------------------

TEST_F(TonwickFixture, IdsAreDrawnFrom1To31999) {
  // Both ends of the range are forced, since random draws would seldom reach them.
  random.Queue({1, 31999});
  EXPECT_EQ(Tonwick::PlaySFX(clip), 1);
  EXPECT_EQ(Tonwick::PlaySFX(clip), 31999);
  // The requested upper bound is 32000 but the highest id is 31999: the bound itself is excluded.
  for (const auto& range : random.ranges()) EXPECT_EQ(range, (std::pair<int, int>{1, 32000}));

  // With the engine's own generator every id stays in range; 0 never comes back.
  engine::Random::SetSource({});
  // A fixed seed gives the same ids on every run.
  engine::Random::Seed(7);
  // Forty plays are more than the 16 channels, so the later ones also draw their ids while older
  // plays are being evicted.
  for (int i = 0; i < 40; ++i) {
    const int id = Tonwick::PlaySFX(clip);
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 31999);
  }
}

TEST_F(TonwickFixture, AnIdTakenByALivePlayIsDrawnAgain) {
  random.Queue({7, 7, 7, 8});
  EXPECT_EQ(Tonwick::PlaySFX(clip), 7);
  EXPECT_EQ(Tonwick::PlaySFX(clip), 8);
  // One draw for the first play and three for the second: 7 and 7 are refused because that play is
  // live, then 8 is accepted.
  EXPECT_EQ(random.draws(), 4);
}

TEST_F(TonwickFixture, TheIdOfAnEndedPlayMayBeDrawnAgain) {
  random.Queue({5});
  ASSERT_EQ(Tonwick::PlaySFX(clip), 5);
  // Outlasts the 0.1 s clip, so the entry holding id 5 is gone before the number comes up again.
  Run(0.15);
  random.Queue({5});
  EXPECT_EQ(Tonwick::PlaySFX(clip), 5);
  // One draw per play: the second 5 was accepted at once, not refused and redrawn.
  EXPECT_EQ(random.draws(), 2);
}

// ---- Channel admission -------------------------------------------------------------------------------

struct AdmissionCase {
  const char* name;
  // The channels of each kind that are live before the new sound effect asks for one; the pool
  // they share holds 16.
  int sfx;
  int music;
  // At most one of these two is set: the oldest sound effect goes first, and a track only when
  // there is no effect to give up.
  bool evictsOldestSfx;
  bool evictsOldestMusic;
};

class ChannelAdmission : public TonwickFixture, public ::testing::WithParamInterface<AdmissionCase> {};

TEST_P(ChannelAdmission, ANewSoundEffect) {
  const auto& c = GetParam();
  std::vector<int> calls;
  std::vector<int> sfxIds;
  std::vector<engine::SceneObject*> sfxChannels, musicChannels;
  for (int i = 0; i < c.sfx; ++i) {
    sfxIds.push_back(Tonwick::PlaySFX(clip, Record(calls)));
    sfxChannels.push_back(manager->sfxObjects.back().second);
  }
  // The ids count up from 32001, so that number marks the oldest track in the check on the front
  // entry below.
  for (int i = 0; i < c.music; ++i) musicChannels.push_back(AddMusicChannel(32001 + i));

  const int fresh = Tonwick::PlaySFX(clip, Record(calls));

  // The total grows by one up to the limit: 10 + 5 + 1 gives 16 and nothing is lost, while 15 + 1
  // + 1 would be 17 and is held at 16.
  EXPECT_EQ(manager->sfxObjects.size() + manager->musicObjects.size(),
            static_cast<std::size_t>(std::min(c.sfx + c.music + 1, 16)));
  EXPECT_EQ(manager->sfxObjects.back().first, fresh);
  if (c.sfx > 0) {
    // A destroyed object is freed only when a frame runs, so the stored pointers can still be
    // asked here. These checks have to stay before the Run below.
    EXPECT_EQ(sfxChannels.front()->destroyed(), c.evictsOldestSfx);
    EXPECT_EQ(Tonwick::GetSFXAudioSource(sfxIds.front()) == nullptr, c.evictsOldestSfx);
    // Starts at 1, since only the oldest channel may be given up; all the newer ones must survive.
    for (std::size_t i = 1; i < sfxChannels.size(); ++i) EXPECT_FALSE(sfxChannels[i]->destroyed());
  }
  if (c.music > 0) {
    EXPECT_EQ(musicChannels.front()->destroyed(), c.evictsOldestMusic);
    EXPECT_EQ(manager->musicObjects.front().first == 32001, !c.evictsOldestMusic);
    for (std::size_t i = 1; i < musicChannels.size(); ++i) EXPECT_FALSE(musicChannels[i]->destroyed());
  }

  // Twice the clip's length, so every surviving one-shot has ended by now.
  Run(0.2);
  // Every play calls back once, except an evicted one, which never does.
  for (std::size_t i = 0; i < sfxIds.size(); ++i) {
    SCOPED_TRACE("sound effect " + std::to_string(i));
    EXPECT_EQ(Contains(calls, sfxIds[i]), !(i == 0 && c.evictsOldestSfx));
  }
  EXPECT_TRUE(Contains(calls, fresh));
  // The count catches a play that calls back twice, which the membership checks miss. Sixteen
  // effects with one evicted give 16 + 1 - 1 = 16 calls.
  EXPECT_EQ(calls.size(), sfxIds.size() + 1 - (c.evictsOldestSfx ? 1 : 0));
}

// Totals of 15 leave room for one more and totals of 16 force an eviction; in the mixed pools the
// effect goes, even a single one beside fifteen tracks. The lambda makes each name part of the
// test's name, and GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Pool, ChannelAdmission,
                         ::testing::Values(AdmissionCase{"FifteenEffectsLeaveRoom", 15, 0, false, false},
                                           AdmissionCase{"SixteenEffectsLoseTheOldest", 16, 0, true, false},
                                           AdmissionCase{"SixteenTracksLoseTheOldestTrack", 0, 16, false, true},
                                           AdmissionCase{"FifteenEffectsAndATrackLoseTheOldestEffect", 15, 1, true,
                                                         false},
                                           AdmissionCase{"AnEffectAndFifteenTracksLoseTheEffect", 1, 15, true, false},
                                           AdmissionCase{"TenEffectsAndFiveTracksLeaveRoom", 10, 5, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stopped or evicted play's routine must not act on a later play that drew the same id.
TEST_F(TonwickFixture, AStaleRoutineLeavesALaterPlayWithTheSameIdAlone) {
  // The lengths differ so that the old routine's wake-up at 0.5 s falls in the middle of the new
  // play, which lasts until 1.0 s.
  const auto shortClip = MakeClip("short", 0.5);
  const auto longClip = MakeClip("long", 1.0);
  std::vector<int> oldCalls, newCalls;
  for (int i = 0; i < 16; ++i) Tonwick::PlaySFX(shortClip, Record(oldCalls));
  // The rest of the test relies on the first play having id 1, so this stops it early if the
  // fixture's random source starts elsewhere.
  ASSERT_EQ(manager->sfxObjects.front().first, 1);

  random.Queue({1});  // the evicted play's id comes up again
  // This seventeenth play can get id 1 only if the oldest play is evicted before the id is drawn;
  // in the other order 1 would still be taken and would be drawn again.
  ASSERT_EQ(Tonwick::PlaySFX(longClip, Record(newCalls)), 1);

  Run(0.6);  // the evicted play's routine has woken
  // The other fifteen short plays have ended normally by now, but the evicted one must stay
  // silent.
  EXPECT_FALSE(Contains(oldCalls, 1));
  ASSERT_NE(Tonwick::GetSFXAudioSource(1), nullptr);
  EXPECT_EQ(Tonwick::GetSFXAudioSource(1)->clip, longClip);
  EXPECT_TRUE(Tonwick::IsSFXPlaying(1));
  EXPECT_TRUE(newCalls.empty());

  // 1.1 s in all, just past the long clip's end, so the new play finishes in its own time and
  // reports to its own callback.
  Run(0.5);
  EXPECT_EQ(newCalls, std::vector<int>{1});
  EXPECT_FALSE(Contains(oldCalls, 1));
}

// ---- Completion ---------------------------------------------------------------------------------------

TEST_F(TonwickFixture, AOneShotCallsBackOnceAfterItsChannelIsGone) {
  int calledWith = 0;
  int calls = 0;
  // This starts as true and the entry count as 99, so the checks below hold only if the callback
  // ran and overwrote both.
  bool playingInside = true;
  engine::AudioSource* sourceInside = nullptr;
  std::size_t entriesInside = 99;
  const int id = Tonwick::PlaySFX(clip, [&](int r) {
    ++calls;
    calledWith = r;
    // Looks at the manager from inside the callback: the entry must already be removed by then, so
    // that user code sees the play as over.
    playingInside = Tonwick::IsSFXPlaying(r);
    sourceInside = Tonwick::GetSFXAudioSource(r);
    entriesInside = manager->sfxObjects.size();
  });

  Run(0.05);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(Tonwick::IsSFXPlaying(id));

  Run(0.1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calledWith, id);
  EXPECT_FALSE(playingInside);
  EXPECT_EQ(sourceInside, nullptr);
  EXPECT_EQ(entriesInside, 0u);
  EXPECT_TRUE(Container("AudioContainerSFX")->children().empty());

  // Three more clip lengths, to show that no second call follows.
  Run(0.3);
  EXPECT_EQ(calls, 1);
}

TEST_F(TonwickFixture, ACallbackMayStartTheNextPlay) {
  std::vector<int> second;
  int chained = 0;
  Tonwick::PlaySFX(clip, [&](int) { chained = Tonwick::PlaySFX(clip, Record(second)); });
  // The first play ends at about 0.1 s and starts the second, which lasts until about 0.2 s. At
  // 0.15 s the second is sounding, and 0.1 s later it has ended.
  Run(0.15);
  ASSERT_NE(chained, 0);
  EXPECT_TRUE(Tonwick::IsSFXPlaying(chained));
  Run(0.1);
  EXPECT_EQ(second, std::vector<int>{chained});
}

TEST_F(TonwickFixture, ALoopCallsBackAfterEveryPassWithTheSameId) {
  std::vector<int> calls;
  const int id = Tonwick::PlaySFX(clip, LoopAudio::On, Record(calls));
  auto* go = manager->sfxObjects.front().second;

  Run(0.05);
  EXPECT_TRUE(Tonwick::IsSFXPlaying(id));
  EXPECT_TRUE(calls.empty());
  Run(0.1);  // into the second pass
  EXPECT_EQ(calls, std::vector<int>{id});
  EXPECT_TRUE(Tonwick::IsSFXPlaying(id));
  // 0.35 s in all: passes have ended at about 0.1, 0.2 and 0.3 s, hence three calls.
  Run(0.2);
  EXPECT_EQ(calls, (std::vector<int>{id, id, id}));
  // One channel all along.
  ASSERT_EQ(manager->sfxObjects.size(), 1u);
  // Each pass reuses the same channel object, so a source fetched earlier by the caller stays
  // valid while the loop runs.
  EXPECT_EQ(manager->sfxObjects.front().second, go);
  EXPECT_FALSE(go->destroyed());
}

TEST_F(TonwickFixture, StoppingALoopFromItsOwnCallbackEndsIt) {
  std::vector<int> calls;
  const int id = Tonwick::PlaySFX(clip, LoopAudio::On, [&](int r) {
    calls.push_back(r);
    // The stop comes between two passes, so the loop has to find its play gone when the callback
    // returns and must not start another pass.
    Tonwick::StopSFX(r);
  });
  Run(0.15);
  EXPECT_EQ(calls, std::vector<int>{id});
  EXPECT_FALSE(Tonwick::IsSFXPlaying(id));
  EXPECT_EQ(Tonwick::GetSFXAudioSource(id), nullptr);
  EXPECT_TRUE(Container("AudioContainerSFX")->children().empty());
  // Time for three more passes, none of which may happen.
  Run(0.3);
  EXPECT_EQ(calls, std::vector<int>{id});
}

TEST_F(TonwickFixture, AFaultyCallbackIsLoggedAndTheLoopGoesOn) {
  int calls = 0;
  const int id = Tonwick::PlaySFX(clip, LoopAudio::On, [&](int) {
    ++calls;
    throw std::runtime_error("callback broke");
  });
  Run(0.25);
  // The second call, at about 0.2 s, shows that the exception thrown at the end of the first pass
  // did not end the loop.
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(engine::Log::Contains("callback broke"));
  EXPECT_TRUE(Tonwick::IsSFXPlaying(id));
}

// ---- Stops ------------------------------------------------------------------------------------------

TEST_F(TonwickFixture, StopEndsAPlayAtOnceWithoutACallback) {
  std::vector<int> calls;
  const int id = Tonwick::PlaySFX(clip, LoopAudio::On, Record(calls));
  auto* go = manager->sfxObjects.front().second;
  Run(0.05);
  Tonwick::StopSFX(id);
  // Checked before any further frame: the object is marked at once but freed later, so the pointer
  // can still be read here.
  EXPECT_TRUE(go->destroyed());
  EXPECT_TRUE(manager->sfxObjects.empty());
  EXPECT_FALSE(Tonwick::IsSFXPlaying(id));
  // An unstopped loop would have called back about three times by now.
  Run(0.3);
  EXPECT_TRUE(calls.empty());
}

TEST_F(TonwickFixture, IdsWithoutALiveEntryAreNoErrors) {
  std::vector<int> calls;
  const int ended = Tonwick::PlaySFX(clip, Record(calls));
  // Outlives the wait below, so the checks at the end can show that the ids without an entry did
  // not disturb it.
  const int live = Tonwick::PlaySFX(MakeClip("long", 1.0), Record(calls));
  Run(0.15);
  // Four ways to have no entry: 0 is what a refused play returns, the second id has ended, 32000
  // lies between the effect ids (up to 31999) and the music ids (from 32001), and -1 is below
  // both.
  for (int id : {0, ended, 32000, -1}) {
    SCOPED_TRACE(id);
    EXPECT_NO_THROW(Tonwick::StopSFX(id));
    EXPECT_FALSE(Tonwick::IsSFXPlaying(id));
    EXPECT_EQ(Tonwick::GetSFXAudioSource(id), nullptr);
  }
  EXPECT_TRUE(Tonwick::IsSFXPlaying(live));
  EXPECT_EQ(manager->sfxObjects.size(), 1u);
}

TEST_F(TonwickFixture, StopAllEndsEverySoundEffectSilentlyAndLeavesMusic) {
  std::vector<int> calls;
  // One play for each kind of request: defaults, own volume and loop. All three must end without a
  // callback.
  Tonwick::PlaySFX(clip, Record(calls));
  Tonwick::PlaySFX(clip, 0.5f, Record(calls));
  Tonwick::PlaySFX(clip, LoopAudio::On, Record(calls));
  auto* track = AddMusicChannel(32001);
  auto* trackSource = track->AddComponent<engine::AudioSource>();
  // Long enough to be still playing at the last check, 0.35 s in, so isPlaying can turn false only
  // if the stop reached the track.
  trackSource->clip = MakeClip("theme", 1.0);
  trackSource->outputAudioMixerGroup = mixer->FindMatchingGroups("Music").front();
  trackSource->Play();

  Run(0.05);
  Tonwick::StopAllSFX();
  EXPECT_TRUE(manager->sfxObjects.empty());
  EXPECT_TRUE(Container("AudioContainerSFX")->children().empty());
  ASSERT_EQ(manager->musicObjects.size(), 1u);
  EXPECT_EQ(manager->musicObjects.front().second, track);

  Run(0.3);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(track->destroyed());
  EXPECT_TRUE(trackSource->isPlaying());
}

// ---- Rejected requests ---------------------------------------------------------------------------------

struct RejectCase {
  const char* name;
  bool withClip;
  const char* mixerJson;  // null: no mixer
  const char* message;
};

class RejectedPlay : public TonwickFixture, public ::testing::WithParamInterface<RejectCase> {};

// With the pool full, a rejected request must not cost the oldest play its channel.
TEST_P(RejectedPlay, EvictsNothingDrawsNoIdAndLogs) {
  const auto& c = GetParam();
  std::vector<int> calls;
  for (int i = 0; i < 16; ++i) Tonwick::PlaySFX(clip, Record(calls));
  // A copy of the ids and channel pointers in order, so the comparison below would notice a
  // replaced or reordered entry as well as a lost one.
  const auto before = manager->sfxObjects;
  const int drawsBefore = random.draws();

  // The mixer is swapped only after the pool is full, because the sixteen plays themselves need an
  // SFX group.
  manager->audioMixer = c.mixerJson ? engine::AudioMixer::Parse(c.mixerJson, "case mixer") : nullptr;
  // Empties the capture so that the message found below can only come from the rejected request.
  engine::Log::ClearCaptured();
  // 0 marks a refusal and cannot be mistaken for a play, whose ids start at 1.
  EXPECT_EQ(manager->_PlaySFX(c.withClip ? clip : nullptr, 1.0f, LoopAudio::Off, Record(calls)), 0);

  EXPECT_EQ(manager->sfxObjects, before);
  EXPECT_EQ(random.draws(), drawsBefore);
  EXPECT_TRUE(engine::Log::Contains(c.message)) << "expected in the log: " << c.message;
  Run(0.2);
  // All sixteen earlier plays still finish, though their mixer has been replaced. The rejected
  // request was given the same vector, so a callback from it would make 17.
  EXPECT_EQ(calls.size(), 16u);
}

// Parses as a valid mixer but has no SFX group, so the request fails at the group lookup and not
// while reading the JSON.
inline constexpr const char* kMusicOnlyMixer =
    R"({ "groups": [ { "name": "Master", "children": [ { "name": "Music" } ] } ] })";

// The case without a clip keeps the complete mixer, so the clip is all it lacks. A missing mixer
// is reported with the same message as a missing group.
INSTANTIATE_TEST_SUITE_P(Requests, RejectedPlay,
                         ::testing::Values(RejectCase{"NoClip", false, kMixerJson, "Tonwick: PlaySFX without a clip"},
                                           RejectCase{"NoSfxGroup", true, kMusicOnlyMixer,
                                                      "Tonwick: the mixer has no group matching \"SFX\""},
                                           RejectCase{"NoMixer", true, nullptr,
                                                      "Tonwick: the mixer has no group matching \"SFX\""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The end of a play is timed by the clip's length, so a source that cannot sound still retires.
TEST_F(TonwickFixture, APlayTheAudioEngineRefusesStillEndsWithItsClip) {
  // 4410 samples at 44100 per second last 0.1 s, the same as the fixture's clip, but the rate is
  // one the engine refuses to play.
  const std::vector<float> samples(4410, 0.25f);
  const auto otherRate = engine::AudioClip::FromSamples("44k", samples, 1, 44100, 44100);
  std::vector<int> calls;
  const int id = Tonwick::PlaySFX(otherRate, Record(calls));
  // The entry exists while this is false: the query reports whether the source is sounding, not
  // whether the id is in the list.
  EXPECT_FALSE(Tonwick::IsSFXPlaying(id));
  EXPECT_EQ(manager->sfxObjects.size(), 1u);
  // Past the clip's 0.1 s: the callback and the removal arrive although nothing was heard, so a
  // refused source does not hold its channel for ever.
  Run(0.15);
  EXPECT_EQ(calls, std::vector<int>{id});
  EXPECT_TRUE(manager->sfxObjects.empty());
}

}  // namespace
}  // namespace sound_test
