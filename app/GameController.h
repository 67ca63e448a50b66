// The app controller: app-wide values other components read and write, the favourites load at
// creation, and the back key, which quits at once. One instance in the scene. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

class GameController : public engine::Behaviour {
 public:
  // Effects level in decibels as last set on the options slider; not stored across runs.
  static float SFXVol;
  // Whether the audio-boost switch is on; not stored across runs.
  static bool audioBoost;

  engine::SceneObject* panelIconsViewPort = nullptr;
  engine::SceneObject* optionsPullout = nullptr;
  // The two fields above, for the type registry.
  static void Describe(engine::TypeBuilder<GameController>& type);

  // Upper bound of the draw that decides whether a tap brings an interstitial.
  static std::int32_t adsRandomFactor;

 protected:
  void Awake() override;
  void Update() override;
};
