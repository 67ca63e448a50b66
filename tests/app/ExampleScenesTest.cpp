// The sound manager's two example screens on their built-in scenes: toggle labels and colours, the
// consecutive-tracks chain, the loop counter, the adjustable-volume sound and the volume status
// texts. Short clips made in memory stand in for the library's, so the plays end quickly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/examples/ExampleUi.h"
#include "app/examples/MusicExample.h"
#include "app/examples/SFXExamples.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"

namespace {

using Vintrel::Tonwick::LabelOf;
using Vintrel::Tonwick::MusicExample;
using Vintrel::Tonwick::SFXExamples;
using Vintrel::Tonwick::Tonwick;

// A button's label is red while its sound plays and blue when a press would start it. The tests
// compare whole colours, so both must match the screens' own values exactly.
const engine::Color kRed{1, 0, 0, 1};
const engine::Color kBlue{0, 0, 1, 1};

// The cast drops any fraction of a sample: 1.0 s gives 48000 samples. The constant 0.25 is enough,
// because the tests look at when a clip ends and not at what it sounds like.
std::shared_ptr<const engine::AudioClip> Clip(const std::string& name, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * 48000), 0.25f);
  return engine::AudioClip::FromSamples(name, samples, 1, 48000, 48000);
}

// The colour is read from the first Text under the button, so these tests say nothing about the
// button's own image.
engine::Color ColourOf(const engine::Button* button) {
  return button->gameObject()->GetComponentInChildren<engine::Text>()->color;
}

TEST(VolumeStatusTest, ReadsNormalAtZeroAndTheShortestNumberOtherwise) {
  // Zero has its own wording and only values above it add "(amplified)". The 0.1f row needs the
  // shortest form that stands for the float, as its exact value is slightly more than 0.1.
  const std::pair<float, const char*> cases[] = {
      {0.0f, "0 Normal"},
      {-20.0f, "-20 decibels"},
      {-3.5f, "-3.5 decibels"},
      {6.0f, "6 decibels (amplified)"},
      {0.1f, "0.1 decibels (amplified)"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(Vintrel::Tonwick::VolumeStatus(v), text) << v;
}

class MusicExampleTest : public AppFixture {
 protected:
  // The clips can be swapped only after the scene has started and run a frame, since Tonwick's
  // instance and its clip table are used here. A failed ASSERT in SetUp keeps the test body from
  // running, so no test goes on with a null example.
  void SetUp() override {
    AppFixture::SetUp();
    Start("examples/music");
    Frame();
    example = Find("MusicExample")->GetComponent<MusicExample>();
    ASSERT_NE(example, nullptr);
    for (const char* name : {"track1", "track2", "track3", "track4"}) {
      ASSERT_NE(Tonwick::Instance()->musicClips[name], nullptr) << name;  // the built clips are there
      // Item replaces the clip under the same name, so the screen's methods play the one-second
      // clip without knowing of the change.
      Tonwick::Instance()->musicClips.Item(name, Clip(name, 1.0));
    }
  }
  MusicExample* example = nullptr;
};

TEST_F(MusicExampleTest, ATrackToggleShowsWhetherItPlaysAndAStopRestoresItsButton) {
  auto* button = example->example2Button1;
  ASSERT_EQ(LabelOf(button), "Play Track 1");
  example->PlayTrack1();
  EXPECT_EQ(LabelOf(button), "Stop Track 1");
  EXPECT_EQ(ColourOf(button), kRed);
  EXPECT_EQ(Tonwick::Instance()->musicObjects.size(), 1u);
  // The same method starts and stops: a call while the track plays stops it at once, with no frame
  // in between.
  example->PlayTrack1();
  EXPECT_EQ(LabelOf(button), "Play Track 1");
  EXPECT_EQ(ColourOf(button), kBlue);
  EXPECT_TRUE(Tonwick::Instance()->musicObjects.empty());

  // Track 4 ends by itself: its callback label is written with a small t.
  example->PlayTrack4();
  EXPECT_EQ(LabelOf(example->example2Button4), "Stop Track 4");
  // The clip lasts 1.0 s, so 1.2 s leaves time for its end and the callback that resets the
  // button.
  Seconds(1.2);
  EXPECT_EQ(LabelOf(example->example2Button4), "Play track 4");
  EXPECT_EQ(ColourOf(example->example2Button4), kBlue);
}

TEST_F(MusicExampleTest, ConsecutiveTracksPlayInTurnAndAPressMeanwhileDoesNothing) {
  auto* button = example->example4Button;
  example->PlayExample4();
  EXPECT_EQ(LabelOf(button), "Playing Track 1");
  // This is a copy, not a reference. A press that restarted the track or added another would make
  // the live list differ from it.
  const auto first = Tonwick::Instance()->musicObjects;
  example->PlayExample4();  // track 1 is playing
  EXPECT_EQ(Tonwick::Instance()->musicObjects, first);
  for (const char* label : {"Playing Track 2", "Playing Track 3", "Playing Track 4"}) {
    // Each step is as long as one clip, so every pass of the loop lands on the next track. A size
    // of 1 shows that the finished track's object has gone by the time its successor plays.
    Seconds(1.0);
    EXPECT_EQ(LabelOf(button), label);
    EXPECT_EQ(Tonwick::Instance()->musicObjects.size(), 1u);
  }
  Seconds(1.0);
  EXPECT_EQ(LabelOf(button), "Play consecutive tracks");
  EXPECT_TRUE(Tonwick::Instance()->musicObjects.empty());
}

TEST_F(MusicExampleTest, TheVolumeSlidersSetTheMixerAndTheirStatus) {
  example->ShowMasterVolumeControls();
  EXPECT_TRUE(example->panelMasterVols->activeSelf());
  // Setting the slider reaches the mixer and the status text within the call, so no frame is run
  // before the checks.
  example->SliderMusicVol->SetValue(-12.5f);
  EXPECT_EQ(Tonwick::GetMusicVol(), -12.5f);
  EXPECT_EQ(example->masterMusicStatus->text, "-12.5 decibels");
  example->sliderMasterVol->SetValue(4.0f);
  EXPECT_EQ(Tonwick::GetMasterVol(), 4.0f);
  EXPECT_EQ(example->masterVolStatus->text, "4 decibels (amplified)");
  example->sliderMasterVol->SetValue(0.0f);
  EXPECT_EQ(example->masterVolStatus->text, "0 Normal");
  example->HideMasterControls();
  EXPECT_FALSE(example->panelMasterVols->activeSelf());
}

class SFXExamplesTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start("examples/sfx");
    Frame();
    example = Find("SFXExamples")->GetComponent<SFXExamples>();
    ASSERT_NE(example, nullptr);
    for (const char* name : {"boing", "chainsaw", "comiceffect", "congas"}) {
      ASSERT_NE(Tonwick::Instance()->sfxClips[name], nullptr) << name;
      // At 0.3 s a clip is over within the 0.4 s waits below, and it loops three times in a
      // second.
      Tonwick::Instance()->sfxClips.Item(name, Clip(name, 0.3));
    }
  }
  SFXExamples* example = nullptr;
};

TEST_F(SFXExamplesTest, ASoundToggleRestoresItsButtonOnAStopAndAtItsEnd) {
  auto* button = example->example2Button2;
  example->PlaySFX2();
  EXPECT_EQ(LabelOf(button), "Stop SFX2");
  EXPECT_EQ(ColourOf(button), kRed);
  example->PlaySFX2();
  EXPECT_EQ(LabelOf(button), "Play SFX2");
  EXPECT_EQ(ColourOf(button), kBlue);
  // This third press starts the sound again, and this time nobody stops it, so the button must be
  // restored by the clip's end alone.
  example->PlaySFX2();
  Seconds(0.4);
  EXPECT_EQ(LabelOf(button), "Play SFX2");
  EXPECT_EQ(ColourOf(button), kBlue);
}

TEST_F(SFXExamplesTest, TheLoopCounterRisesEveryPassAndReturnsToZeroOnAStop) {
  example->LoopASound();
  EXPECT_EQ(LabelOf(example->example3Button), "Stop SFX");
  // Passes end at 0.3, 0.6 and 0.9 s and the fourth would end at 1.2 s, so the counter reads 3 at
  // 1.0 s.
  Seconds(1.0);  // three passes of 0.3 s
  EXPECT_EQ(example->textLoopCounter->text, "3");
  example->LoopASound();
  EXPECT_EQ(example->textLoopCounter->text, "0");
  EXPECT_EQ(LabelOf(example->example3Button), "Loop SFX");
  EXPECT_EQ(ColourOf(example->example3Button), kBlue);
}

TEST_F(SFXExamplesTest, TheSliderSetsTheVolumeOfItsSoundOnlyWhileItPlays) {
  example->example4Slider->SetValue(0.5f);  // nothing plays: no effect
  example->Example4();
  EXPECT_EQ(LabelOf(example->example4Button), "Stop SFX");
  // A reference, so the last check sees the list as it is after the sound has ended.
  auto& sfx = Tonwick::Instance()->sfxObjects;
  ASSERT_EQ(sfx.size(), 1u);
  auto* source = Tonwick::GetSFXAudioSource(sfx.front().first);
  EXPECT_EQ(source->volume(), 0.5f);
  example->example4Slider->SetValue(0.2f);
  EXPECT_FLOAT_EQ(source->volume(), 0.2f);
  // The source belongs to the playing sound, so it is not read again after this wait.
  Seconds(0.4);
  EXPECT_EQ(LabelOf(example->example4Button), "Play SFX");
  example->example4Slider->SetValue(0.9f);  // ended: no effect, and nothing to touch
  EXPECT_TRUE(sfx.empty());
}

}  // namespace
