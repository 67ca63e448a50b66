// A headless app for tests: the engine fixture with the app's types registered, started on a
// scene. Resources come from the test's own fixtures folder first, then the built-in ones. The
// app's static values live on the runtime's context, so every test starts from their initial values.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppTypes.h"
#include "app/GameController.h"
#include "app/PanelIcons.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineFixture.h"

class AppFixture : public testsupport::EngineFixture {
 protected:
  void SetUp() override { RegisterAppTypes(); }

  // Off: ads are not the point of the test. The consent was given in an "earlier run", so no
  // consent panel covers the board, and the interstitial draw is skipped, so every tap plays.
  enum class Ads { Off, AsScened };

  // Starts the runtime on a scene of the fixtures folder (or a built-in one).
  void Start(const std::string& scene, engine::RuntimeOptions options = {}, Ads ads = Ads::Off) {
    if (options.resourceRoots.empty())
      options.resourceRoots = RootsWith(std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures");
    StartEngine(std::move(options));
    if (ads == Ads::Off) WithoutAds();
    rt->LoadScene(scene);
  }
  void WithoutAds() {
    rt->store().SetInt("ConsentSet", 1);
    GameController::adsRandomFactor = 0;
  }

  static engine::SceneObject* Find(const std::string& name) { return engine::SceneObject::Find(name); }
  static engine::Vector2 CentreOf(engine::SceneObject* object) {
    return object->GetComponent<engine::RectTransform>()->worldRect().center();
  }
};
