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

  // Starts the runtime on a scene of the fixtures folder (or a built-in one).
  void Start(const std::string& scene, engine::RuntimeOptions options = {}) {
    if (options.resourceRoots.empty()) options.resourceRoots = RootsWith(std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures");
    StartEngine(std::move(options)).LoadScene(scene);
  }

  static engine::SceneObject* Find(const std::string& name) { return engine::SceneObject::Find(name); }
  static engine::Vector2 CentreOf(engine::SceneObject* object) {
    return object->GetComponent<engine::RectTransform>()->worldRect().center();
  }
};
