// Shared pieces of the UI tests: the engine fixture on a 1000 x 2000 screen (the UI types are the
// engine's own), a Probe component whose methods record their calls, a rect comparison, and
// helpers that write scene objects with a top-left-placed rect.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputModule.h"
#include "engine/platform/Screen.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"
#include "support/EngineFixture.h"

namespace uitest {

using nlohmann::json;

// Records every call it gets, as "Method" or "Method(arg)".
class Probe : public engine::Component {
 public:
  std::vector<std::string> calls;
  void Ping() { calls.push_back("Ping"); }
  void Take(float v) { calls.push_back("Take(" + Number(v) + ")"); }
  void Say(std::string s) { calls.push_back("Say(" + s + ")"); }
  void Fail() { throw std::runtime_error("probe failure"); }

 private:
  static std::string Number(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
};

// A rect equal to `expected` to a thousandth of a unit.
inline void ExpectRect(const engine::Rect& actual, const engine::Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-3) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-3) << what;
}

// A RectTransform whose rect is (x, y, w, h) inside a parent placed the same way.
inline json At(float x, float y, float w, float h) {
  return {{"type", "RectTransform"}, {"anchorMin", {0, 0}},        {"anchorMax", {0, 0}},
          {"pivot", {0, 0}},         {"anchoredPosition", {x, y}}, {"sizeDelta", {w, h}}};
}

inline json Object(const std::string& name, std::vector<json> components, std::vector<json> children = {}) {
  json o{{"name", name}, {"components", components}};
  if (!children.empty()) o["children"] = children;
  return o;
}

inline json FullCanvas(const std::string& name, int sortingOrder, std::vector<json> children) {
  return Object(name, {{{"type", "RectTransform"}}, {{"type", "Canvas"}, {"sortingOrder", sortingOrder}}},
                std::move(children));
}

// A button (transparent image + Button) at a rect.
inline json ButtonAt(const std::string& name, float x, float y, float w, float h, std::vector<json> more = {},
                     std::vector<json> children = {}) {
  std::vector<json> components{At(x, y, w, h), {{"type", "Image"}, {"color", "#00000000"}}, {{"type", "Button"}}};
  for (auto& m : more) components.push_back(std::move(m));
  return Object(name, std::move(components), std::move(children));
}

class UiTest : public testsupport::EngineFixture {
 protected:
  UiTest() : EngineFixture(Options()) {
    engine::TypeRegistry::Global()
        .Register<Probe>("Probe")
        .Method("Ping", &Probe::Ping)
        .Method("Take", &Probe::Take)
        .Method("Say", &Probe::Say)
        .Method("Fail", &Probe::Fail);
  }
  static engine::RuntimeOptions Options() {
    engine::RuntimeOptions options;
    options.profile = {1000, 2000, 160.0f};
    return options;
  }

  std::vector<engine::SceneObject*> Load(std::vector<json> objects) {
    return engine::LoadScene(engine::SceneAsset{"test", json{{"objects", objects}}});
  }
  // "Root/Child/..." in the live scene.
  engine::SceneObject* Get(const std::string& path) {
    const auto slash = path.find('/');
    const auto rootName = path.substr(0, slash);
    for (const auto& root : engine.roots())
      if (root->name() == rootName) {
        auto* t = root->transform().Find(slash == std::string::npos ? "" : path.substr(slash + 1));
        if (t) return &t->gameObject();
      }
    ADD_FAILURE() << "no object " << path;
    return nullptr;
  }
  engine::Rect RectOf(const std::string& path) { return engine::RectTransform::RectOf(*Get(path)); }
  void Tap(engine::Vector2 p) {
    input.PressPrimary(p);
    Frame();
    input.ReleasePrimary();
    Frame();
  }

  engine::InputModule& input = rt->input();
  engine::UiSystem& ui = rt->ui();
  engine::Engine& engine = rt->engine();
};

}  // namespace uitest
