// Sound buttons: tap versus hold, the spin, and the back key.
#include <gtest/gtest.h>

#include "app/ButtonSoundEffect.h"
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

TEST_F(ButtonSoundEffectTest, EscapeQuits) {
  rt->input().PressKey(engine::Key::Escape);
  Frames(1);
  EXPECT_TRUE(rt->engine().quitRequested());
}

}  // namespace
