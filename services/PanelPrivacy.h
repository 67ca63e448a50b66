// The privacy launcher the options panel opens: either the privacy web page in the browser
// (GotoWeblink, the default) or the in-app privacy canvas filled with this launcher's title,
// description and links and showing the sections it switches on. OnPanelPrivacyClosed is raised
// whenever the canvas is hidden. In a children's build (AdManager's kidsDirected) the personal-ads
// section stays hidden. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Event.h"
#include "engine/reflect/TypeBuilderFwd.h"

class CanvasPrivacy;

class PanelPrivacy : public engine::Behaviour {
 public:
  enum class OpenType : std::int32_t { ShowFullPanel = 0, GotoWeblink = 1 };
  enum class OnOff : std::int32_t { On = 0, Off = 1 };

  // Raised when the privacy canvas is hidden (at its creation and on Close).
  static inline engine::PerContext<engine::Event<>> OnPanelPrivacyClosed;

  CanvasPrivacy* canvasPrivacy = nullptr;
  OpenType openType = OpenType::GotoWeblink;
  std::string privacyLink;
  std::string privacyTitle;
  std::string privacyDescription;
  OnOff panelPersonalAds = OnOff::On;
  OnOff panelAnalytics = OnOff::On;
  std::vector<std::string> privacyLinks;

  void Open();
  void DisablePersoanlAds();

  static void Describe(engine::TypeBuilder<PanelPrivacy>& type);
};

constexpr auto EnumNames(PanelPrivacy::OpenType) {
  using O = PanelPrivacy::OpenType;
  return std::to_array<std::pair<std::string_view, O>>(
      {{"ShowFullPanel", O::ShowFullPanel}, {"GotoWeblink", O::GotoWeblink}});
}
constexpr auto EnumNames(PanelPrivacy::OnOff) {
  using O = PanelPrivacy::OnOff;
  return std::to_array<std::pair<std::string_view, O>>({{"On", O::On}, {"Off", O::Off}});
}
