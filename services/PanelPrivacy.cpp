// PanelPrivacy: Open and its settings; URLClick's Click.
#include "services/PanelPrivacy.h"

#include "ads/AdManager.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "services/CanvasPrivacy.h"
#include "services/URLClick.h"

// Entry point to the privacy settings: depending on openType it either opens a web page or
// prepares and shows the linked CanvasPrivacy. The canvas reads its title, texts and links back
// from its own panelPrivacy pointer, so the two objects need to refer to each other.
void PanelPrivacy::Open() {
  if (openType == OpenType::GotoWeblink) {
    engine::Application::OpenURL(privacyLink);
    return;
  }
  if (!canvasPrivacy) return;
  // A children's build never asks for personalised ads, so it offers no switch to turn them on.
  if (const auto* ads = AdManager::Instance(); ads && ads->kidsDirected) DisablePersoanlAds();
  // Runs after the kidsDirected check, which may just have switched this section off.
  canvasPrivacy->DisplayPanelPersonalAds(panelPersonalAds == OnOff::On);
  canvasPrivacy->DisplayPanelAnalytics(panelAnalytics == OnOff::On);
  canvasPrivacy->Open();
}

// Changes the stored setting, so later calls to Open keep the section hidden as well.
void PanelPrivacy::DisablePersoanlAds() { panelPersonalAds = OnOff::Off; }

void PanelPrivacy::Describe(engine::TypeBuilder<PanelPrivacy>& type) {
  type.Field("canvasPrivacy", &PanelPrivacy::canvasPrivacy)
      .Field("openType", &PanelPrivacy::openType)
      .Field("privacyLink", &PanelPrivacy::privacyLink)
      .Field("privacyTitle", &PanelPrivacy::privacyTitle)
      .Field("privacyDescription", &PanelPrivacy::privacyDescription)
      .Field("panelPersonalAds", &PanelPrivacy::panelPersonalAds)
      .Field("panelAnalytics", &PanelPrivacy::panelAnalytics)
      .Field("privacyLinks", &PanelPrivacy::privacyLinks)
      .Method("Open", &PanelPrivacy::Open)
      .Method("DisablePersoanlAds", &PanelPrivacy::DisablePersoanlAds);
}

// The displayed text is itself the address opened, so changing the label changes the destination.
void URLClick::Click() {
  if (auto* text = gameObject()->GetComponent<engine::Text>()) engine::Application::OpenURL(text->text);
}

void URLClick::Describe(engine::TypeBuilder<URLClick>& type) { type.Method("Click", &URLClick::Click); }
