// CanvasPrivacy: showing and filling the canvas, its two sections, the personal-ads toggle and
// the data-privacy page.
#include "services/CanvasPrivacy.h"

#include <string>

#include "ads/AdManager.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/PanelPrivacy.h"
#include "services/sdk/AnalyticsService.h"

// Shows and hides the privacy canvas and fills it from the linked PanelPrivacy, which holds the
// texts, links and section settings. PanelPrivacy sets the visibility of the two sections first
// and then calls Open here, which copies the content into the widgets. Waking and closing share
// one path that hides the panel and raises the closed event. The toggle's picture follows
// AdManager::targetAdsOn, the single record of the ads choice, so this class keeps no copy of it.
void CanvasPrivacy::Awake() { HideAndAnnounce(); }

// Subscribers hear the closed event once at Awake too, before any Open, so a handler must not
// assume that the user has just dismissed the panel.
void CanvasPrivacy::HideAndAnnounce() {
  if (canvassPrivacyPanel) canvassPrivacyPanel->SetActive(false);
  if (PanelPrivacy::OnPanelPrivacyClosed->HasSubscribers()) PanelPrivacy::OnPanelPrivacyClosed->Raise();
}

void CanvasPrivacy::Open() {
  if (canvassPrivacyPanel) canvassPrivacyPanel->SetActive(true);
  // Without a settings source the panel still appears, with whatever texts it already had.
  if (!panelPrivacy) return;
  if (panelPrivacy->panelPersonalAds == PanelPrivacy::OnOff::On) SetUIAdsToggleAccordingToPersonalAds();
  if (textTitle) textTitle->text = panelPrivacy->privacyTitle;
  if (textDesc) textDesc->text = panelPrivacy->privacyDescription;
  if (!panelPrivacyLinks) return;
  // Child names count from 1, so the first link goes to "URLClick1". With three links and two
  // children the third is dropped; with fewer links than children the spare children keep their
  // old text.
  int counter = 1;
  for (const auto& link : panelPrivacy->privacyLinks) {
    // More links than children: the rest have nowhere to go.
    auto* child = panelPrivacyLinks->transform().Find("URLClick" + std::to_string(counter));
    if (!child) break;
    if (auto* text = child->gameObject().GetComponent<engine::Text>()) text->text = link;
    ++counter;
  }
}

void CanvasPrivacy::Close() { HideAndAnnounce(); }

void CanvasPrivacy::DisplayPanelPersonalAds(bool show) {
  if (panelPersonalAds) panelPersonalAds->SetActive(show);
}

void CanvasPrivacy::DisplayPanelAnalytics(bool show) {
  if (panelAnalytics) panelAnalytics->SetActive(show);
}

void CanvasPrivacy::TogglePersonalAds() {
  if (AdManager::targetAdsOn) AdManager::DisableTargetedAds();
  else AdManager::EnableTargetedAds();
  // The choice must be flipped before this call, or the new banner would be requested under the
  // old one.
  AdManager::ReloadBannerAd();
  SetUIAdsToggleAccordingToPersonalAds();
}

// Reads the current choice rather than taking it as an argument, so it can be called at any time
// to bring the picture up to date.
void CanvasPrivacy::SetUIAdsToggleAccordingToPersonalAds() {
  if (!adsToggle) return;
  if (auto* image = adsToggle->GetComponent<engine::Image>())
    image->sprite = AdManager::targetAdsOn ? spToggleOn : spToggleOff;
}

void CanvasPrivacy::ConfigureAnalytics() {
  // The callback captures this weak token and not `this`, because the canvas may be destroyed
  // before the answer arrives. A failed fetch opens nothing.
  std::weak_ptr<int> alive = alive_;
  services::sdk::DataPrivacy::FetchPrivacyUrl(
      [alive](const std::string& url) {
        if (!alive.expired()) engine::Application::OpenURL(url);
      },
      [](const std::string&) {});
}

void CanvasPrivacy::Describe(engine::TypeBuilder<CanvasPrivacy>& type) {
  type.Field("canvassPrivacyPanel", &CanvasPrivacy::canvassPrivacyPanel)
      .Field("spToggleOn", &CanvasPrivacy::spToggleOn)
      .Field("spToggleOff", &CanvasPrivacy::spToggleOff)
      .Field("adsToggle", &CanvasPrivacy::adsToggle)
      .Field("panelPersonalAds", &CanvasPrivacy::panelPersonalAds)
      .Field("panelAnalytics", &CanvasPrivacy::panelAnalytics)
      .Field("togglePersonalAds", &CanvasPrivacy::togglePersonalAds)
      .Field("textPersonalAdsDesc", &CanvasPrivacy::textPersonalAdsDesc)
      .Field("panelPrivacy", &CanvasPrivacy::panelPrivacy)
      .Field("textTitle", &CanvasPrivacy::textTitle)
      .Field("textDesc", &CanvasPrivacy::textDesc)
      .Field("panelPrivacyLinks", &CanvasPrivacy::panelPrivacyLinks)
      .Method("Open", &CanvasPrivacy::Open)
      .Method("Close", &CanvasPrivacy::Close)
      .Method("DisplayPanelPersonalAds", &CanvasPrivacy::DisplayPanelPersonalAds)
      .Method("DisplayPanelAnalytics", &CanvasPrivacy::DisplayPanelAnalytics)
      .Method("TogglePersonalAds", &CanvasPrivacy::TogglePersonalAds)
      .Method("ConfigureAnalytics", &CanvasPrivacy::ConfigureAnalytics);
}
