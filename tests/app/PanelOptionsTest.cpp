// The options panel on the default board: what the first SlideIn shows, the slider's round trip to
// the mixer, the boost switch on "MasterVol" (and through the output limiter, which keeps +10 dB
// from clipping), the rate button per platform, which buttons click, TextLink's colours, the
// switch with the panel disabled, and the banner hidden while the panel is in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ads/sdk/AdSdk.h"
#include "ads/sdk/SimulatedAdNetwork.h"
#include "app/ButtonToggle.h"
#include "app/PanelOptions.h"
#include "app/PlatformHelper.h"
#include "app/TextLink.h"
#include "engine/audio/AudioLimiter.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "services/CanvasPrivacy.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"

namespace {

using Vintrel::Tonwick::Tonwick;

class PanelOptionsTest : public AppFixture {
 protected:
  void Boot(engine::RuntimeOptions options = {}) {
    Start("soundboard", std::move(options));
    Frames(2);
    panel = Find("CanvasOptions")->transform().Find("PanelOptions")->gameObject().GetComponent<PanelOptions>();
    ASSERT_NE(panel, nullptr);
  }
  GameController& Controller() { return *Find("GameController")->GetComponent<GameController>(); }
  static float Mixer(const char* name) {
    float v = NAN;
    Tonwick::Instance()->audioMixer->GetFloat(name, v);
    return v;
  }
  // Plays started so far: each play of the click is a channel object under the SFX container.
  static int Channels() { return Find("Tonwick")->transform().Find("AudioContainerSFX")->childCount(); }

  PanelOptions* panel = nullptr;
};

TEST_F(PanelOptionsTest, FirstSlideInShowsZeroAndOffAndTheVersion) {
  Boot();
  Controller().OptionsSlideIn();
  EXPECT_EQ(Channels(), 1);  // the click
  EXPECT_EQ(panel->sliderSFXVol->value, 0.0f);
  EXPECT_FALSE(panel->btnToggle->isON);
  EXPECT_EQ(panel->btnToggle->gameObject()->GetComponent<engine::Image>()->sprite, panel->btnToggle->imageOff);
  EXPECT_EQ(panel->textVersion->text, "Version 1.0");
  Seconds(0.5);
  EXPECT_EQ(panel->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition.x, 0.0f);  // slid in

  PlatformHelper::Instance()->platform = PlatformHelper::Platform::MAC;  // no version there
  panel->SlideIn();
  EXPECT_EQ(panel->textVersion->text, "Version ");
}

TEST_F(PanelOptionsTest, SliderRoundTripAndARestartShowsZeroAgain) {
  Boot();
  panel->SlideIn();
  panel->sliderSFXVol->SetValue(-12.0f);  // what a drag does: the change binding runs AdjustSFXVol
  EXPECT_EQ(*GameController::SFXVol, -12.0f);
  EXPECT_EQ(Mixer("SFXVol"), -12.0f);
  Frame();
  const auto* fill = panel->sliderSFXVol->gameObject()->transform().Find("Fill");
  EXPECT_FLOAT_EQ(fill->gameObject().GetComponent<engine::RectTransform>()->anchorMax.x, 0.7f);  // -12 of -40..0
  panel->ExitOptions();
  Controller().OptionsSlideIn();
  EXPECT_EQ(panel->sliderSFXVol->value, -12.0f);

  // A value set elsewhere differs from the slider's: SlideIn's SetValue pushes it to the mixer.
  GameController::SFXVol = -20.0f;
  panel->SlideIn();
  EXPECT_EQ(Mixer("SFXVol"), -20.0f);

  Boot();  // the next run
  panel->SlideIn();
  EXPECT_EQ(panel->sliderSFXVol->value, 0.0f);
}

TEST_F(PanelOptionsTest, BoostSwitchSetsMasterVolTenThenZero) {
  Boot();
  panel->SlideIn();
  panel->btnToggle->Toggle();
  EXPECT_TRUE(*GameController::audioBoost);
  EXPECT_EQ(Mixer("MasterVol"), 10.0f);
  EXPECT_EQ(panel->btnToggle->gameObject()->GetComponent<engine::Image>()->sprite, panel->btnToggle->imageOn);
  panel->btnToggle->Toggle();
  EXPECT_FALSE(*GameController::audioBoost);
  EXPECT_EQ(Mixer("MasterVol"), 0.0f);
  EXPECT_EQ(Channels(), 2);  // each switch clicks
}

TEST_F(PanelOptionsTest, ToggleWithThePanelDisabledOnlyFlipsThePicture) {
  Boot();
  panel->SetEnabled(false);
  auto* toggle = panel->btnToggle;
  toggle->isON = false;
  toggle->Toggle();
  EXPECT_EQ(toggle->gameObject()->GetComponent<engine::Image>()->sprite, toggle->imageOn);
  EXPECT_FALSE(*GameController::audioBoost);
  EXPECT_EQ(Mixer("MasterVol"), 0.0f);
  EXPECT_EQ(Channels(), 0);
}

// Eight clicks at once under the +10 dB boost would reach well past full scale; the limiter on the
// output keeps every sample within its ceiling.
TEST_F(PanelOptionsTest, BoostedLoudMixStaysBelowFullScale) {
  engine::RuntimeOptions options;
  options.audio = engine::AudioOutput::Recording;
  Boot(options);
  panel->SlideIn();
  panel->btnToggle->Toggle();
  ASSERT_EQ(Mixer("MasterVol"), 10.0f);
  auto* sound = Tonwick::Instance();
  const auto click = sound->sfxClips["iconclick"];
  for (int i = 0; i < 8; ++i) sound->_PlaySFX(click, 1.0f, Tonwick::LoopAudio::Off);
  Seconds(0.5);
  const auto& samples = rt->offlineAudio()->recorded();
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  float clipPeak = 0;
  for (float s : click->StereoSamples()) clipPeak = std::max(clipPeak, std::abs(s));
  ASSERT_GT(clipPeak * 8 * std::pow(10.0f, 10.0f / 20), 1.0f);  // unlimited, this would clip
  EXPECT_GT(peak, 0.5f);
  EXPECT_LE(peak, engine::AudioLimiter::kCeiling);
}

TEST_F(PanelOptionsTest, RateOpensTheStoreOfThePlatformOnly) {
  using P = PlatformHelper::Platform;
  struct Case {
    P platform;
    const char* opened;  // null: only the click
  };
  const Case cases[] = {
      {P::GOOGLE, "https://play.google.com/store/apps/details?id=org.soundboard.app"},
      {P::IOS, "https://apps.apple.com/app/id0000000000"},
      {P::AMAZON, "amzn://apps/android?p=org.soundboard.app"},
      {P::WINDOWS_STORE, "https://apps.microsoft.com/detail/9NBLGGH00000"},
      {P::APPLETV, nullptr},
      {P::MAC, nullptr},
      {P::NOTSPECIFIED, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.platform));
    Boot();
    PlatformHelper::Instance()->platform = c.platform;
    panel->RateApp();
    EXPECT_EQ(Channels(), 1);
    EXPECT_EQ(rt->urls().opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
  }
}

TEST_F(PanelOptionsTest, WhichButtonsClick) {
  struct Case {
    const char* method;  // called by name, as the panel's buttons call it
    bool clicks;
    bool quits;
  };
  const Case cases[] = {
      {"ShowFacebook", true, false}, {"RateApp", true, false},         {"ShareApp", true, false},
      {"ExitOptions", true, false},  {"DisplayPrivacy", false, false}, {"QuitApp", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    Boot();
    engine::InvokeMethod(*panel, c.method);
    EXPECT_EQ(Channels(), c.clicks ? 1 : 0);
    EXPECT_EQ(rt->engine().quitRequested(), c.quits);
  }
  Boot();
  panel->ShareApp();
  EXPECT_TRUE(rt->urls().opened.empty());  // share is a click and nothing more
  panel->ShowFacebook();
  EXPECT_EQ(rt->urls().opened, std::vector<std::string>{"https://www.facebook.com/soundboard.example"});
}

TEST_F(PanelOptionsTest, TextLinkRestoresTheColourOfThePressThenOpens) {
  Boot();
  Controller().OptionsSlideIn();
  Seconds(0.5);
  auto* site = Find("CanvasOptions")->transform().Find("PanelOptions/Card/TextLinkSite");
  auto* link = site->gameObject().GetComponent<TextLink>();
  const engine::Color before{0.1f, 0.2f, 0.3f, 0.9f};
  link->textLink->color = before;
  rt->input().PressPrimary(CentreOf(&site->gameObject()));
  Frame();
  EXPECT_EQ(link->textLink->color, link->pressedDownColor);
  rt->input().ReleasePrimary();
  Frame();
  EXPECT_EQ(link->textLink->color, before);
  EXPECT_EQ(rt->urls().opened, std::vector<std::string>{"https://soundboard.example.org/"});
}

TEST_F(PanelOptionsTest, BannerHidesWhileThePanelIsIn) {
  StartEngine();
  auto network = std::make_shared<ads::sdk::SimulatedAdNetwork>(ads::sdk::NetworkSettings{},
                                                                ads::sdk::SimulatedAdNetwork::Options{});
  ads::sdk::AdSdk::UseNetwork(network);
  rt->store().SetInt("ConsentSet", 1);
  GameController::adsRandomFactor = 0;
  rt->LoadScene("soundboard");
  Seconds(0.5);
  ASSERT_EQ(network->VisibleBanners().size(), 1u);
  Find("GameController")->GetComponent<GameController>()->OptionsSlideIn();
  EXPECT_TRUE(network->VisibleBanners().empty());
  // A new banner asked for from the privacy page, over the panel, stays hidden too.
  auto* options = Find("CanvasOptions")->transform().Find("PanelOptions")->gameObject().GetComponent<PanelOptions>();
  options->DisplayPrivacy();
  Find("CanvasPrivacy")->GetComponent<CanvasPrivacy>()->TogglePersonalAds();
  Seconds(0.5);
  EXPECT_TRUE(network->VisibleBanners().empty());
  options->ExitOptions();
  EXPECT_EQ(network->VisibleBanners().size(), 1u);
}

}  // namespace
