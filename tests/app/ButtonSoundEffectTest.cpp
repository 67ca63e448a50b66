// Sound buttons: tap versus hold, the spin, and the back key.
#include <gtest/gtest.h>

#include <cmath>

#include "app/ButtonSoundEffect.h"
#include "app/IconPlays.h"
#include "app/IconSettings.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"

using Vintrel::Tonwick::Tonwick;

namespace {

class ButtonSoundEffectTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start("grid");
    Seconds(0.2);
    Frames(1);
  }
  engine::SceneObject* Icon(const char* name) { return Find(name); }
  // Press on the icon, hold for `seconds` of frames of `dt`, release on it.
  void PressHoldRelease(engine::SceneObject* icon, double seconds, float dt) {
    rt->input().PressPrimary(CentreOf(icon));
    rt->RunFrame(dt);
    for (double held = dt; held < seconds - 1e-9; held += dt) rt->RunFrame(dt);
    rt->input().ReleasePrimary();
    rt->RunFrame(dt);
  }
  std::size_t Sounds() { return Tonwick::Instance()->sfxObjects.size(); }
  static ButtonSoundEffect* Button(const char* name) { return Find(name)->GetComponent<ButtonSoundEffect>(); }
  // The icon's plays as the sound manager has them.
  static std::vector<int> Plays(const char* name) { return PlaysOf(Button(name)->audioClipToPlay.get()); }
};

struct HoldCase {
  double seconds;
  float dt;
  bool isHold;
};
// Steps of 1/4 and 1/64 s are exact in binary, so "exactly one second" is exactly 1.0.
const HoldCase kHoldCases[] = {
    {0.25, 0.25f, false},
    {1.0, 0.25f, false},  // exactly 1.0 s is still a tap
    {1.0, 1.0f / 64, false},
    {1.25, 0.25f, true},  // only more than 1.0 s is a hold
    {1.0 + 1.0 / 64, 1.0f / 64, true},
};

TEST_F(ButtonSoundEffectTest, TapUpToOneSecondPlaysAndSpinsLongerHoldTogglesFavourite) {
  for (const auto& c : kHoldCases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s in steps of " << c.dt);
    PanelIcons::favIcons->clear();
    Tonwick::Instance()->_StopAllSFX();
    // A hold's "Success" pop-up covers the board until dismissed; clear it between cases.
    while (!Find("Bramble")->children().empty()) engine::Destroy(Find("Bramble")->children().back().get());
    auto* icon = Icon("b");
    PressHoldRelease(icon, c.seconds, c.dt);
    if (c.isHold) {
      EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"b"});  // the icon's exact name
      EXPECT_EQ(Sounds(), 0u);
      EXPECT_FALSE(icon->GetComponent<ButtonSoundEffect>()->spinning());
    } else {
      EXPECT_TRUE(PanelIcons::favIcons->empty());
      EXPECT_EQ(Sounds(), 1u);
      EXPECT_TRUE(icon->GetComponent<ButtonSoundEffect>()->spinning());
    }
    EXPECT_EQ(icon->GetComponent<ButtonSoundEffect>()->pressTime(), -1.0f);
    Seconds(1.0);
  }
}

TEST_F(ButtonSoundEffectTest, AnyPressRestartsEveryIconsTimer) {
  auto* a = Icon("a");
  // Press outside every icon, then much later on "a": "a" judges by the latest press.
  rt->input().PressPrimary({5, 5});
  Frames(1);
  rt->input().ReleasePrimary();
  Frames(120);
  EXPECT_GT(a->GetComponent<ButtonSoundEffect>()->pressTime(), 1.0f);
  PressHoldRelease(a, 0.25, 0.25f);
  EXPECT_TRUE(PanelIcons::favIcons->empty());
  EXPECT_EQ(Sounds(), 1u);
}

TEST_F(ButtonSoundEffectTest, SpinLastsOneTurnAndEndsUpright) {
  auto* icon = Icon("c");
  auto* button = icon->GetComponent<ButtonSoundEffect>();
  auto* picture = &icon->transform().Find("Icon")->gameObject();
  PressHoldRelease(icon, 1.0 / 60, 1.0f / 60);
  ASSERT_TRUE(button->spinning());
  int frames = 0;
  float minZ = 0;
  while (button->spinning() && frames < 600) {
    Frames(1);
    ++frames;
    if (button->spinning()) minZ = std::min(minZ, picture->transform().rotation().z);
  }
  // 720 degrees a second: one turn is about 0.5 s, i.e. about 30 frames.
  EXPECT_NEAR(frames, 30, 2);
  EXPECT_LT(minZ, -0.99f);  // it went all the way round (z = sin(-90 deg) halfway)
  EXPECT_EQ(picture->transform().rotation(), engine::Quaternion::identity());
}

TEST_F(ButtonSoundEffectTest, TapDuringSpinRestartsTurnAndOverlapsSounds) {
  auto* icon = Icon("d");
  PressHoldRelease(icon, 1.0 / 60, 1.0f / 60);
  Frames(10);
  PressHoldRelease(icon, 1.0 / 60, 1.0f / 60);
  EXPECT_EQ(Sounds(), 2u);
}

struct RetapCase {
  RetapMode mode;
  bool sounding;      // the icon's sound plays when it is tapped
  std::size_t plays;  // the icon's plays right after the tap
  bool spins;
  std::size_t later;  // its plays once its clip (0.25 s) has long run out
};
const RetapCase kRetapCases[] = {
    {RetapMode::PlayOver, false, 1, true, 0}, {RetapMode::PlayOver, true, 2, true, 0},
    {RetapMode::Restart, false, 1, true, 0},  {RetapMode::Restart, true, 1, true, 0},
    {RetapMode::Stop, false, 1, true, 0},     {RetapMode::Stop, true, 0, false, 0},
    {RetapMode::Loop, false, 1, true, 1},     {RetapMode::Loop, true, 0, false, 0},
};

TEST_F(ButtonSoundEffectTest, ATapFollowsTheIconsRetapMode) {
  for (const auto& c : kRetapCases) {
    SCOPED_TRACE(testing::Message() << RetapModeName(c.mode) << (c.sounding ? ", sounding" : ", silent"));
    Tonwick::Instance()->_StopAllSFX();
    Seconds(0.6);  // the last case's spin is over
    IconSettings::Current().SetMode("b", c.mode);
    // The sound that plays already started without a spin, so a spin is this tap's.
    if (c.sounding) {
      ASSERT_TRUE(ButtonSoundEffect::PlayIconClip("b", Button("b")->audioClipToPlay));
    }
    const auto before = Plays("b");
    PressHoldRelease(Find("b"), 1.0 / 60, 1.0f / 60);
    const auto after = Plays("b");
    EXPECT_EQ(after.size(), c.plays);
    EXPECT_EQ(Button("b")->spinning(), c.spins);
    if (c.mode == RetapMode::Restart && c.sounding) {
      EXPECT_NE(after, before) << "a new play from the beginning";
    }
    Seconds(1.0);
    EXPECT_EQ(Plays("b").size(), c.later) << "only a loop outlasts its clip";
  }
}

TEST_F(ButtonSoundEffectTest, ATapThatOnlyStopsSkipsTheInterstitialDraw) {
  GameController::adsRandomFactor = 2;  // the draw gives every tap to the ad
  struct Case {
    RetapMode mode;
    bool sounding;
    std::size_t plays;  // after the tap
  };
  const Case cases[] = {
      {RetapMode::PlayOver, true, 1},  // the ad took the tap: the play goes on, none starts
      {RetapMode::Restart, true, 1},  {RetapMode::Stop, true, 0},  {RetapMode::Loop, true, 0},
      {RetapMode::Stop, false, 0},    {RetapMode::Loop, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << RetapModeName(c.mode) << (c.sounding ? ", sounding" : ", silent"));
    Tonwick::Instance()->_StopAllSFX();
    IconSettings::Current().SetMode("b", c.mode);
    if (c.sounding) {
      ASSERT_TRUE(ButtonSoundEffect::PlayIconClip("b", Button("b")->audioClipToPlay));
    }
    const auto before = Plays("b");
    Button("b")->Tap();
    EXPECT_EQ(Plays("b").size(), c.plays);
    if (c.plays == 1) {
      EXPECT_EQ(Plays("b"), before);
    }
    EXPECT_FALSE(Button("b")->spinning());
  }
}

TEST_F(ButtonSoundEffectTest, AnIconsVolumeIsTheGainOfItsPlays) {
  for (const auto& [db, gain] : std::vector<std::pair<int, float>>{{0, 1.0f}, {-12, 0.2511886f}, {6, 1.9952623f}}) {
    SCOPED_TRACE(db);
    Tonwick::Instance()->_StopAllSFX();
    IconSettings::Current().SetVolumeDb("b", db);
    Button("b")->Tap();
    ASSERT_EQ(Plays("b").size(), 1u);
    const auto* source = Tonwick::Instance()->_GetSFXByID(Plays("b").front());
    EXPECT_NEAR(source->gain(), gain, 1e-5);
    EXPECT_FLOAT_EQ(source->volume(), 1.0f) << "the 0..1 volume is untouched";
  }
}

TEST_F(ButtonSoundEffectTest, EscapeQuits) {
  rt->input().PressKey(engine::Key::Escape);
  Frames(1);
  EXPECT_TRUE(rt->engine().quitRequested());
}

}  // namespace
