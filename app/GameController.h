// The app controller: app-wide values other components read and write, the favourites load at
// creation, the start of advertising on its first frame (the grid's viewport raised by 240 units
// for the banner, then AdManager::InitialiseAds), and the back key, which quits at once, whatever
// panel or pop-up is up and whether the filter is open or not (a full-screen ad on screen takes it
// first, in the ad SDK layer, and so does a menu of ours while it is open). One instance in the scene. The
// static values live on the engine context: each run starts from their initial values. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/reflect/TypeBuilderFwd.h"

class PanelOptions;

class GameController : public engine::Behaviour {
 public:
  // Effects level in decibels as last set on the options slider; not stored across runs.
  static inline engine::PerContext<float> SFXVol{0.0f};
  // Whether the audio-boost switch is on; not stored across runs.
  static inline engine::PerContext<bool> audioBoost{false};

  engine::SceneObject* panelIconsViewPort = nullptr;
  engine::SceneObject* optionsPullout = nullptr;
  PanelOptions* panelOptions = nullptr;
  // The fields above and OptionsSlideIn, for the type registry.
  static void Describe(engine::TypeBuilder<GameController>& type);

  // Upper bound of the draw that decides whether a tap brings an interstitial.
  static inline engine::PerContext<std::int32_t> adsRandomFactor{20};
  // A run without advertising: the draw takes the factor as 1, whatever adsRandomFactor says (the
  // remote configuration may set it), so every tap plays its sound.
  static inline engine::PerContext<bool> withoutAds{false};
  // The strip under the grid left to the banner, in layout units.
  static constexpr float kBannerRoom = 240.0f;

  // Bound to the options button of the main screen: the click, then the panel slides in.
  void OptionsSlideIn();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
};
