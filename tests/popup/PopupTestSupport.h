// Shared pieces of the pop-up tests: the engine fixture's runtime on the built-in resources (where the
// window templates live) with the pop-up types registered, a board below (a full-screen canvas
// with one big button that counts its clicks), an optional event dispatcher in the scene, a
// Bramble, and helpers that press buttons through the real UI and read the open windows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "popup/Bramble.h"
#include "popup/BrambleWindow.h"
#include "popup/PopupTypes.h"
#include "support/EngineFixture.h"

namespace popuptest {

using Vintrel::Bramble::Bramble;
using Vintrel::Bramble::Core::BrambleWindow;
using Style = Bramble::PlatformStyle;

// Whether the scene gets an event dispatcher of its own before any window is shown.
enum class SceneDispatcher { Present, Absent };

inline const char* StyleName(Style style) {
  switch (style) {
    case Style::Android: return "Android";
    case Style::IOS: return "IOS";
    case Style::Windows: return "Windows";
  }
  return "other";
}

// Button 1, 2 or 3 of a window.
inline engine::SceneObject* Button(BrambleWindow& window, int number) {
  return number == 1 ? window.button1 : number == 2 ? window.button2 : window.button3;
}
// The first text on a button or below it.
inline std::string Label(engine::SceneObject* button) {
  auto* text = button->GetComponentInChildren<engine::Text>(true);
  return text ? text->text : std::string("<no label>");
}
inline engine::Vector2 CentreOf(const engine::SceneObject* object) {
  return engine::RectTransform::RectOf(*object).center();
}

class PopupTest : public testsupport::EngineFixture {
 protected:
  void SetUp() override { RegisterPopupTypes(); }

  // The runtime, the board and (unless asked otherwise) a dispatcher; no Bramble yet.
  void StartEmpty(SceneDispatcher dispatcher = SceneDispatcher::Present, engine::RuntimeOptions options = {}) {
    StartEngine(std::move(options));
    if (dispatcher == SceneDispatcher::Present)
      engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventDispatcher>();
    auto* board = engine::SceneObject::Create("Board");
    auto* rect = board->AddComponent<engine::RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    board->AddComponent<engine::Canvas>();
    auto* pad = engine::SceneObject::Create("Pad", board);
    auto* padRect = pad->AddComponent<engine::RectTransform>();
    padRect->anchorMin = {0, 0};
    padRect->anchorMax = {1, 1};
    padRect->sizeDelta = {0, 0};
    pad->AddComponent<engine::Image>();
    pad->AddComponent<engine::Button>()->onClick.AddListener([this] { ++boardClicks; });
  }

  // StartEmpty, then a Bramble of the style.
  void Start(Style style = Style::Android, SceneDispatcher dispatcher = SceneDispatcher::Present) {
    StartEmpty(dispatcher);
    bramble = AddBramble("Bramble");
    bramble->platformStyle = style;
  }

  static Bramble* AddBramble(const std::string& name) {
    return engine::SceneObject::Create(name)->AddComponent<Bramble>();
  }

  // Long enough for "FadeIn" to end, so that the window takes presses.
  void WaitUntilOpen() { Frames(20); }
  // Long enough for a pressed window to be removed.
  void WaitUntilRemoved() { Frames(18); }

  // The windows under the Bramble object, oldest first (a removed window is detached at once).
  std::vector<BrambleWindow*> Windows() const {
    std::vector<BrambleWindow*> out;
    for (const auto& child : bramble->gameObject()->children())
      if (auto* w = child->GetComponent<BrambleWindow>()) out.push_back(w);
    return out;
  }
  BrambleWindow* OnlyWindow() const {
    const auto windows = Windows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? nullptr : windows.front();
  }

  // A press and release at `point` through the input module: down in one frame, up (the click)
  // in the next.
  void Tap(engine::Vector2 point) {
    rt->input().PressPrimary(point);
    rt->RunFrame();
    rt->input().ReleasePrimary();
    rt->RunFrame();
  }
  void Tap(const engine::SceneObject* object) { Tap(CentreOf(object)); }

  Bramble* bramble = nullptr;
  int boardClicks = 0;
};

}  // namespace popuptest
