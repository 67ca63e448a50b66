// Shared pieces of the video tests: a small UI scene (engine, input and UI modules on a small
// screen, the UI types registered, pictures from tests/video/fixtures) written as JSON objects with top-left-placed
// rects, and helpers that read colours and bounding boxes off a read-back screen. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputModule.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"
#include "engine/video/VideoBackend.h"
#include "support/EngineFixture.h"

namespace videotest {

using nlohmann::json;

inline const std::string kFixtures = std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures";

// A RectTransform whose rect is (x, y, w, h) inside its parent's rect.
inline json At(float x, float y, float w, float h) {
  return {{"type", "RectTransform"}, {"anchorMin", {0, 0}},        {"anchorMax", {0, 0}},
          {"pivot", {0, 0}},         {"anchoredPosition", {x, y}}, {"sizeDelta", {w, h}}};
}
// The same rect, turning about its centre.
inline json CentredAt(float x, float y, float w, float h) {
  return {{"type", "RectTransform"},
          {"anchorMin", {0, 0}},
          {"anchorMax", {0, 0}},
          {"pivot", {0.5, 0.5}},
          {"anchoredPosition", {x + w / 2, y + h / 2}},
          {"sizeDelta", {w, h}}};
}
inline json Fill(const std::string& colour) { return {{"type", "Image"}, {"color", colour}}; }
inline json Picture(const std::string& file, const std::string& colour = "#FFFFFF") {
  return {{"type", "Image"}, {"sprite", file}, {"color", colour}};
}

inline json Object(const std::string& name, std::vector<json> components, std::vector<json> children = {}) {
  json o{{"name", name}, {"components", components}};
  if (!children.empty()) o["children"] = children;
  return o;
}
// A screen-covering canvas with a background colour.
inline json Canvas(std::vector<json> children, const std::string& background = "#0000FF") {
  return Object("Canvas", {{{"type", "RectTransform"}}, {{"type", "Canvas"}}, Fill(background)}, std::move(children));
}

class SceneTest : public testsupport::EngineFixture {
 protected:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 150;

  // Pictures by name from the fixtures folder first.
  SceneTest() : EngineFixture(Options()) {}
  static engine::RuntimeOptions Options() {
    engine::RuntimeOptions options;
    options.profile = {kWidth, kHeight, 160.0f};
    options.resourceRoots = RootsWith(kFixtures);
    return options;
  }

  void Load(std::vector<json> objects) {
    engine::LoadScene(engine::SceneAsset{"test", json{{"objects", objects}}});
    engine.RunFrame(1.0f / 60);
  }
  std::vector<engine::UiDrawItem> Items() {
    ui.Layout();
    return ui.BuildDrawList();
  }

  engine::Resources& resources = rt->resources();
  engine::InputModule& input = rt->input();
  engine::UiSystem& ui = rt->ui();
  engine::Engine& engine = rt->engine();
};

// Channels compared to within 2/255 (rounding in blending).
inline bool Near(const engine::Color& a, const engine::Color& b, float tolerance = 2.5f / 255) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
inline std::string Describe(const engine::Color& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// The box of pixels whose colour is near `colour` (width and height zero when there are none).
struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};
inline Box BoxOf(const engine::ScreenPixels& s, const engine::Color& colour, float tolerance = 0.2f) {
  Box b{s.width, s.height, -1, -1};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (Near(s.At(x, y), colour, tolerance)) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  if (b.x1 < 0) return {};
  return b;
}

}  // namespace videotest
