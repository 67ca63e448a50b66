// The privacy launcher and canvas on the default board over the simulated ad network: the web
// link, the full canvas with a section switched off, the personal-ads toggle twice (two new banner
// requests), links over more or fewer link children, the closed event, the data-privacy page, and
// links of a scheme the app does not open.
#include <gtest/gtest.h>

#include <optional>

#include "ads/AdManager.h"
#include "ads/sdk/AdSdk.h"
#include "ads/sdk/SimulatedAdNetwork.h"
#include "app/AppTypes.h"
#include "app/GameController.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "services/CanvasPrivacy.h"
#include "services/PanelPrivacy.h"
#include "services/URLClick.h"
#include "services/sdk/Services.h"
#include "support/EngineFixture.h"

namespace {

// Each test boots the soundboard scene on a fresh engine with a simulated ad network, then drives
// the privacy launcher and canvas directly. Boot must come first: it fills the network, launcher
// and canvas members that the helpers and test bodies read. Results are judged by what the app
// leaves behind: panel states, stored values, opened addresses, ad requests and the count of
// closed events.
class PrivacyPanelsTest : public testsupport::EngineFixture {
 protected:
  void SetUp() override { RegisterAppTypes(); }

  // What the scene and the earlier runs leave for this run: the build's audience, and the consent
  // and targeted-ads choice stored before.
  struct Run {
    // The defaults describe an adult audience whose consent is already stored; an empty
    // targetedAdsOn means no choice was ever saved.
    bool kidsDirected = false;
    bool consentSet = true;
    std::optional<int> targetedAdsOn = std::nullopt;
  };
  // Run{} is built in the body because GCC and Clang reject it as a default argument here, before
  // the enclosing class is complete.
  void Boot(services::sdk::ServicesSettings services = {}) { Boot(std::move(services), Run{}); }
  void Boot(services::sdk::ServicesSettings services, Run run) {
    StartEngine();
    network = std::make_shared<ads::sdk::SimulatedAdNetwork>(ads::sdk::NetworkSettings{},
                                                             ads::sdk::SimulatedAdNetwork::Options{});
    ads::sdk::AdSdk::UseNetwork(network);
    services::sdk::ServicesPlatform::Use(std::move(services));
    // Written before the scene loads, so its objects find these values as if an earlier run had
    // stored them. A false consentSet writes nothing at all, which differs from storing 0.
    if (run.consentSet) rt->store().SetInt("ConsentSet", 1);
    if (run.targetedAdsOn) rt->store().SetInt("TargetedAdsOn", *run.targetedAdsOn);
    GameController::adsRandomFactor = 0;
    // Subscribed before LoadScene, so the event raised while the canvas is created is counted too.
    // Boot does not reset the counter.
    PanelPrivacy::OnPanelPrivacyClosed->Subscribe([this] { ++closedEvents; });
    rt->LoadScene("soundboard");
    // The manager is reached once the scene is loaded, and the audience is set before the half
    // second of frames below runs.
    AdManager::Instance()->kidsDirected = run.kidsDirected;
    Seconds(0.5);
    // These raw pointers belong to the scene just loaded, so every Boot looks them up again.
    launcher = engine::SceneObject::Find("PrivacySettings")->GetComponent<PanelPrivacy>();
    canvas = launcher->canvasPrivacy;
  }
  // Counts from the last Boot, which makes a new network. The scene may already have asked for
  // banners, so tests compare differences.
  int BannerRequests() const {
    int n = 0;
    for (const auto& r : network->requests()) n += r.format == ads::sdk::AdFormat::Banner;
    return n;
  }
  // k counts from 1, as the child names do. A missing child gives null, which the callers here do
  // not expect.
  engine::Text* LinkText(int k) const {
    auto* child = canvas->panelPrivacyLinks->transform().Find("URLClick" + std::to_string(k));
    return child ? child->gameObject().GetComponent<engine::Text>() : nullptr;
  }
  engine::Image* ToggleImage() const { return canvas->adsToggle->GetComponent<engine::Image>(); }

  std::shared_ptr<ads::sdk::SimulatedAdNetwork> network;
  PanelPrivacy* launcher = nullptr;
  CanvasPrivacy* canvas = nullptr;
  int closedEvents = 0;
};

TEST_F(PrivacyPanelsTest, CanvasStartsHiddenAndClosingRaisesTheEvent) {
  Boot();
  EXPECT_FALSE(canvas->canvassPrivacyPanel->activeSelf());
  EXPECT_EQ(closedEvents, 1);  // at its creation
  launcher->Open();
  EXPECT_TRUE(canvas->canvassPrivacyPanel->activeSelf());
  EXPECT_EQ(canvas->textTitle->text, launcher->privacyTitle);
  EXPECT_EQ(canvas->textDesc->text, launcher->privacyDescription);
  canvas->Close();
  EXPECT_FALSE(canvas->canvassPrivacyPanel->activeSelf());
  EXPECT_EQ(closedEvents, 2);
}

TEST_F(PrivacyPanelsTest, GotoWeblinkOpensThePageAndLeavesTheCanvasAlone) {
  Boot();
  launcher->openType = PanelPrivacy::OpenType::GotoWeblink;
  // Switched off by hand first, so an Open that refreshed the sections in this mode would show up
  // as the panel turning active again.
  canvas->panelPersonalAds->SetActive(false);
  launcher->Open();
  EXPECT_EQ(rt->urls().opened, std::vector<std::string>{launcher->privacyLink});
  EXPECT_FALSE(canvas->canvassPrivacyPanel->activeSelf());
  EXPECT_FALSE(canvas->panelPersonalAds->activeSelf());  // its sections are not touched
}

TEST_F(PrivacyPanelsTest, PersonalAdsOffHidesTheSectionAndLeavesThePicture) {
  Boot();
  launcher->DisablePersoanlAds();
  // A picture of the test's own: had Open repainted the toggle with its on or off sprite, the
  // comparison below would fail.
  engine::Sprite sentinel{"pictures/star", "star.svg"};
  ToggleImage()->sprite = sentinel;
  launcher->Open();
  EXPECT_FALSE(canvas->panelPersonalAds->activeSelf());
  EXPECT_TRUE(canvas->panelAnalytics->activeSelf());
  EXPECT_EQ(ToggleImage()->sprite, sentinel);
}

// A children's build promises that ads are never picked from the child's data: its privacy
// canvas has no personal-ads switch to turn them back on, in the run that shows the children's
// consent panel and in every later one.
TEST_F(PrivacyPanelsTest, AChildrensBuildHidesThePersonalAdsSection) {
  const Run kRuns[] = {{.kidsDirected = true, .consentSet = false},
                       {.kidsDirected = true, .consentSet = true, .targetedAdsOn = 0}};
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.consentSet ? "a later run" : "the first run");
    Boot({}, run);
    // Only the first run has the consent panel to leave; the frames after it let the exit take
    // effect before the canvas opens.
    if (!run.consentSet) {
      AdManager::Instance()->ExitConsentPanel();
      Seconds(0.5);
    }
    launcher->openType = PanelPrivacy::OpenType::ShowFullPanel;
    launcher->Open();
    EXPECT_TRUE(canvas->canvassPrivacyPanel->activeSelf());
    EXPECT_FALSE(canvas->panelPersonalAds->activeSelf());
    // The test never switches this off itself, so the value shows that the launcher followed the
    // audience.
    EXPECT_EQ(launcher->panelPersonalAds, PanelPrivacy::OnOff::Off);
    EXPECT_TRUE(canvas->panelAnalytics->activeSelf());
    EXPECT_FALSE(*AdManager::targetAdsOn);
    // The fallback of -1 tells a missing key from a stored 0. In the first run Boot stored
    // nothing, so the 0 was written by the app.
    EXPECT_EQ(rt->store().GetInt("TargetedAdsOn", -1), 0);
    // Without this, the loop below would pass on an empty list. It compares the whole map, so an
    // additional key fails as well.
    ASSERT_FALSE(network->requests().empty());
    for (const auto& request : network->requests())
      EXPECT_EQ(request.extras, (std::map<std::string, std::string>{{"npa", "1"}}));
  }
}

TEST_F(PrivacyPanelsTest, ToggleTwiceReturnsTheChoiceAndRequestsTwoBanners) {
  Boot();
  launcher->Open();
  // With no stored choice and consent given, targeted ads start on; the steps below rely on that.
  ASSERT_TRUE(*AdManager::targetAdsOn);
  EXPECT_EQ(ToggleImage()->sprite, canvas->spToggleOn);
  const int before = BannerRequests();
  canvas->TogglePersonalAds();
  EXPECT_FALSE(*AdManager::targetAdsOn);
  EXPECT_EQ(rt->store().GetInt("TargetedAdsOn", -1), 0);
  EXPECT_EQ(ToggleImage()->sprite, canvas->spToggleOff);
  // The last request is the one the toggle caused, and it must already carry the new choice.
  EXPECT_EQ(network->requests().back().extras.at("npa"), "1");
  canvas->TogglePersonalAds();
  EXPECT_TRUE(*AdManager::targetAdsOn);
  EXPECT_EQ(rt->store().GetInt("TargetedAdsOn", -1), 1);
  EXPECT_EQ(ToggleImage()->sprite, canvas->spToggleOn);
  EXPECT_EQ(BannerRequests(), before + 2);
}

TEST_F(PrivacyPanelsTest, LinksFillTheirChildrenInOrderAndTheRestKeepTheirTexts) {
  struct Case {
    std::vector<std::string> links;
    std::vector<std::string> shown;  // children 1 to 5 afterwards
  };
  const std::string a = "https://a.example/", b = "https://b.example/", c = "https://c.example/";
  const Case cases[] = {
      {{a, b, c}, {a, b, c, "four", "five"}},
      {{}, {"one", "two", "three", "four", "five"}},
      {{a, b, c, a, b, c, a}, {a, b, c, a, b}},  // more links than children: the rest are dropped
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.links.size());
    Boot();
    // The scene supplies children 1 to 3. Two more are added after each Boot, because the reload
    // discards the earlier ones.
    for (int k = 4; k <= 5; ++k) {
      auto* child = engine::SceneObject::Create("URLClick" + std::to_string(k), canvas->panelPrivacyLinks);
      child->AddComponent<engine::RectTransform>();
      child->AddComponent<engine::Text>();
    }
    const char* texts[] = {"one", "two", "three", "four", "five"};
    // Known texts replace the scene's own, so an untouched child is recognisable: with three
    // links, children 4 and 5 still read "four" and "five".
    for (int k = 1; k <= 5; ++k) LinkText(k)->text = texts[k - 1];
    launcher->privacyLinks = test.links;
    launcher->Open();
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(LinkText(k)->text, test.shown[k - 1]) << "child " << k;
  }
}

TEST_F(PrivacyPanelsTest, LinkChildOpensItsTextAndOtherSchemesAreRefused) {
  Boot();
  launcher->Open();
  auto* child = &canvas->panelPrivacyLinks->transform().Find("URLClick1")->gameObject();
  child->GetComponent<URLClick>()->Click();
  EXPECT_EQ(rt->urls().opened, std::vector<std::string>{launcher->privacyLinks[0]});
  // Two foreign schemes, an https address with a space in it, a text starting with a dash, and an
  // empty text.
  for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "https://a.example/ b", "-x", ""}) {
    SCOPED_TRACE(bad);
    // The click must read the text as it is now; a remembered address would open the first link
    // again and raise the count below.
    LinkText(1)->text = bad;
    child->GetComponent<URLClick>()->Click();
  }
  EXPECT_EQ(rt->urls().opened.size(), 1u);
  EXPECT_TRUE(engine::Log::Contains("OpenURL refused"));
}

TEST_F(PrivacyPanelsTest, DataPrivacyPageOpensOnSuccessAndNothingOnFailure) {
  services::sdk::ServicesSettings services;
  services.dataPrivacyUrl = "https://soundboard.example.org/privacy/my-data";
  Boot(services);
  canvas->ConfigureAnalytics();
  EXPECT_TRUE(rt->urls().opened.empty());  // the answer comes on a later frame
  Frame();
  EXPECT_EQ(rt->urls().opened, std::vector<std::string>{services.dataPrivacyUrl});

  // The address stays set, so only the failure flag differs from the first half. The second Boot
  // also starts with an empty list of opened addresses.
  services.privacyFetchFails = true;
  Boot(services);
  canvas->ConfigureAnalytics();
  // One frame was enough for the successful answer, so two leave room for a late one.
  Frames(2);
  EXPECT_TRUE(rt->urls().opened.empty());
}

}  // namespace
