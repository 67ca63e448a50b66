// A headless app for tests: the assembled runtime with a fixed 1/60 s step, an in-memory store,
// the recording URL opener, the app's types registered and its static state reset. Resources come
// from the test's own fixtures folder first, then the built-in ones.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppTypes.h"
#include "app/GameController.h"
#include "app/PanelIcons.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/RectTransform.h"

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAppTypes();
    engine::Log::StartCapture();
    engine::Log::ClearCaptured();
    engine::Random::SetSource(nullptr);
    engine::Random::Seed(1);
    PanelIcons::favIcons.clear();
    GameController::SFXVol = 0.0f;
    GameController::audioBoost = false;
    GameController::adsRandomFactor = 20;
  }
  void TearDown() override {
    rt.reset();
    engine::Random::SetSource(nullptr);
    engine::Log::StopCapture();
  }

  // Starts the runtime on a scene of the fixtures folder (or a built-in one).
  void Start(const std::string& scene, engine::RuntimeOptions options = {}) {
    if (options.resourceRoots.empty()) {
      options.resourceRoots = {std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures"};
      for (const auto& root : engine::Runtime::BuiltInResourceRoots()) options.resourceRoots.push_back(root);
    }
    rt = std::make_unique<engine::Runtime>(options);
    rt->LoadScene(scene);
  }

  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) rt->RunFrame(dt);
  }
  void Seconds(double s, float dt = 1.0f / 60) { rt->RunFor(s, dt); }

  static engine::SceneObject* Find(const std::string& name) { return engine::SceneObject::Find(name); }
  static engine::Vector2 CentreOf(engine::SceneObject* object) {
    return object->GetComponent<engine::RectTransform>()->worldRect().center();
  }

  std::unique_ptr<engine::Runtime> rt;
};
