// The in-app privacy canvas: its panel shown and hidden as a whole, a title, a description, the
// link children "URLClick1", "URLClick2", ... under panelPrivacyLinks, a personal-ads section
// whose toggle flips the ad manager's targeted-ads choice (and reloads the banner so the next
// request follows it), and an analytics section that opens the user's data-privacy page.
// Main thread only; the data-privacy answer comes back on the main thread too.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/resources/Resources.h"

namespace engine {
class Text;
}
class PanelPrivacy;

class CanvasPrivacy : public engine::Behaviour {
 public:
  engine::SceneObject* canvassPrivacyPanel = nullptr;
  engine::Sprite spToggleOn;
  engine::Sprite spToggleOff;
  engine::SceneObject* adsToggle = nullptr;
  engine::SceneObject* panelPersonalAds = nullptr;
  engine::SceneObject* panelAnalytics = nullptr;
  engine::SceneObject* togglePersonalAds = nullptr;
  engine::Text* textPersonalAdsDesc = nullptr;
  PanelPrivacy* panelPrivacy = nullptr;
  engine::Text* textTitle = nullptr;
  engine::Text* textDesc = nullptr;
  engine::SceneObject* panelPrivacyLinks = nullptr;

  void Open();
  void Close();
  void DisplayPanelPersonalAds(bool show);
  void DisplayPanelAnalytics(bool show);
  void TogglePersonalAds();
  void ConfigureAnalytics();

  static void Describe(engine::TypeBuilder<CanvasPrivacy>& type);

 protected:
  void Awake() override;

 private:
  void SetUIAdsToggleAccordingToPersonalAds();
  void HideAndAnnounce();
  // The data-privacy answer holds this weakly: one that comes after the canvas went does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
