// The default board live: resources/scenes/soundboard.json in a headless Runtime with the app's
// components. The grid that PanelIcons builds from the templates sits inside the viewport in rows
// of three, presses land on the icons' buttons, the top bar's buttons swap the full and favourites
// grids, and the demo script plays to its end, all without an error in the log. One Runtime per
// test; main thread only.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/AppTypes.h"
#include "app/GameController.h"
#include "app/PanelIcons.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/RectTransform.h"
#include "main/Script.h"
#include "main/ScriptRunner.h"
#include "support/EngineFixture.h"

namespace {

using engine::Rect;
using engine::SceneObject;
using soundboard::ScriptRunner;
using soundboard::ScriptStatus;

constexpr float kSlack = 0.5f;  // layout units

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.width <= outer.x + outer.width + kSlack &&
         inner.y + inner.height <= outer.y + outer.height + kSlack;
}

std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
         std::to_string(r.height) + ")";
}

class DefaultBoard : public testsupport::EngineFixture {
 protected:
  void SetUp() override {
    RegisterAppTypes();
    Start(engine::DeviceProfile::Phone());
  }
  void TearDown() override {
    ExpectNoErrorLogged();
    rt.reset();
  }

  enum class Run { Returning, First };
  // (Re)starts the board on an emulated screen and lets it build its grid.
  void Start(const engine::DeviceProfile& profile, Run run = Run::Returning) {
    rt.reset();
    engine::Log::ClearCaptured();
    engine::RuntimeOptions options;
    options.profile = profile;
    StartEngine(options);
    // A returning user: consent given in an earlier run, so no consent panel covers the board; and
    // no interstitial draw, so that every tap plays (the ads have tests of their own).
    if (run == Run::Returning) {
      rt->store().SetInt("ConsentSet", 1);
      GameController::adsRandomFactor = 0;
    }
    rt->LoadScene("soundboard");
    // The grid is built a tenth of a second after the board starts.
    rt->RunFor(0.3, ScriptRunner::kFrameSeconds);
    mainUI = SceneObject::Find("MainUI");
    ASSERT_NE(mainUI, nullptr);
    panel = mainUI->GetComponent<PanelIcons>();
    ASSERT_NE(panel, nullptr);
  }

  static void ExpectNoErrorLogged() {
    for (const auto& line : engine::Log::Captured())
      EXPECT_NE(line.level, engine::LogLevel::Error) << "logged: " << line.text;
  }

  // An object of the board by its path under MainUI, inactive ones included.
  SceneObject& At(std::string_view path) const {
    auto* t = mainUI->transform().Find(path);
    if (!t) throw std::runtime_error("MainUI/" + std::string(path) + " is not in the scene");
    return t->gameObject();
  }
  static Rect RectOf(const SceneObject& object) { return engine::RectTransform::RectOf(object); }

  std::vector<SceneObject*> ActiveChildren(std::string_view path) const {
    std::vector<SceneObject*> out;
    for (const auto& child : At(path).children())
      if (child->activeSelf()) out.push_back(child.get());
    return out;
  }

  soundboard::ScriptOutcome Play(const std::string& text) {
    ScriptRunner runner(*rt, soundboard::ParseScript(text, "test.txt"));
    return runner.Run();
  }

  void ExpectGridInsideViewport();

  SceneObject* mainUI = nullptr;
  PanelIcons* panel = nullptr;
};

// On the phone and on the tablet the grid's rows sit under the top bar, inside the viewport's
// width, and the viewport leaves the strip of the banner under it; the last rows scroll into view.
TEST_F(DefaultBoard, GridShowsEveryIconInCentredRowsOfThreeInsideTheViewport) {
  const std::vector<std::pair<const char*, engine::DeviceProfile>> screens = {
      {"phone", engine::DeviceProfile::Phone()}, {"tablet", engine::DeviceProfile::Tablet()}};
  for (const auto& [screenName, profile] : screens) {
    SCOPED_TRACE(screenName);
    ASSERT_NO_FATAL_FAILURE(Start(profile));
    ExpectGridInsideViewport();
    ExpectNoErrorLogged();
  }
}

void DefaultBoard::ExpectGridInsideViewport() {
  const auto rows = ActiveChildren("Viewport/Content");
  ASSERT_EQ(rows.size(), (panel->buttons1.size() + 2) / 3);
  const Rect viewport = RectOf(At("Viewport"));
  const Rect topBar = RectOf(At("TopBar"));
  EXPECT_GE(viewport.y, topBar.y + topBar.height - kSlack) << "the grid starts under the top bar";
  EXPECT_NEAR(viewport.y + viewport.height, engine::Screen::height() - GameController::kBannerRoom, kSlack)
      << "the viewport leaves the banner's strip free";
  // Rows below the viewport's bottom are scrolled into view, not squeezed in.
  const Rect scrollArea{viewport.x, viewport.y, viewport.width, 1e6f};

  std::size_t next = 0;
  for (auto* row : rows) {
    const auto& icons = row->children();
    ASSERT_LE(icons.size(), 3u);
    float previousRight = -1e9f;
    for (const auto& icon : icons) {
      ASSERT_LT(next, panel->buttons1.size());
      EXPECT_EQ(icon->name(), panel->buttons1[next++]);
      SCOPED_TRACE(icon->name());
      const Rect cell = RectOf(*icon);
      EXPECT_TRUE(Inside(cell, scrollArea)) << Describe(cell) << " outside the viewport " << Describe(viewport);
      EXPECT_NEAR(cell.width, cell.height, kSlack);
      EXPECT_GE(cell.x, previousRight) << "icons of a row overlap";
      previousRight = cell.x + cell.width;

      const Rect picture = RectOf(icon->transform().Find("Icon")->gameObject());
      const Rect label = RectOf(icon->transform().Find("Label")->gameObject());
      EXPECT_TRUE(Inside(picture, cell)) << "picture " << Describe(picture) << " cell " << Describe(cell);
      EXPECT_TRUE(Inside(label, cell)) << "label " << Describe(label) << " cell " << Describe(cell);
      EXPECT_GE(label.y, picture.y + picture.height - kSlack) << "the label covers the picture";
    }
    // Full rows are centred on the screen.
    if (icons.size() == 3) {
      const Rect first = RectOf(*icons.front());
      const Rect last = RectOf(*icons.back());
      EXPECT_NEAR(first.x - viewport.x, viewport.x + viewport.width - (last.x + last.width), 1.0f);
    }
  }
  EXPECT_EQ(next, panel->buttons1.size());
}

TEST_F(DefaultBoard, PressesLandOnTheIconButtonsAndTheFavouritesButton) {
  auto* dispatcher = engine::EventDispatcher::current();
  ASSERT_NE(dispatcher, nullptr);
  const Rect viewport = RectOf(At("Viewport"));
  for (const auto& name : panel->buttons1) {
    SCOPED_TRACE(name);
    auto* icon = SceneObject::Find(name);
    ASSERT_NE(icon, nullptr);
    if (!Inside(RectOf(*icon), viewport)) continue;  // scrolled out of view
    // Over the picture and over the label alike, the press goes to the icon's own button.
    const Rect picture = RectOf(icon->transform().Find("Icon")->gameObject());
    const Rect label = RectOf(icon->transform().Find("Label")->gameObject());
    EXPECT_EQ(dispatcher->Raycast(picture.center()), icon);
    EXPECT_EQ(dispatcher->Raycast(label.center()), icon);
  }
  auto& favs = At("TopBar/ButtonFavs");
  EXPECT_EQ(dispatcher->Raycast(RectOf(favs).center()), &favs);
  EXPECT_EQ(dispatcher->Raycast(RectOf(At("TopBar/Title")).center()), nullptr);
}

TEST_F(DefaultBoard, TopBarButtonsSwapTheFullGridAndTheFavourites) {
  auto& favs = At("TopBar/ButtonFavs");
  auto& exitFavs = At("TopBar/ButtonExitFavs");
  auto& info = At("TextInfo");
  EXPECT_TRUE(favs.activeSelf());
  EXPECT_FALSE(exitFavs.activeSelf());
  EXPECT_FALSE(info.activeSelf());

  // No favourites yet: an empty grid and the hint.
  auto outcome = Play("tap ButtonFavs\nwait 0.2\nexpect \"Hold an icon\"");
  EXPECT_EQ(outcome.status, ScriptStatus::Finished) << outcome.message;
  EXPECT_FALSE(favs.activeSelf());
  EXPECT_TRUE(exitFavs.activeSelf());
  EXPECT_TRUE(ActiveChildren("Viewport/Content").empty());

  // Back to every icon; a hold of more than a second makes boing a favourite.
  outcome = Play("tap ButtonExitFavs\nwait 0.3\nexpect-not \"Hold an icon\"\nhold boing 1.3\nwait 0.1");
  EXPECT_EQ(outcome.status, ScriptStatus::Finished) << outcome.message;
  EXPECT_TRUE(favs.activeSelf());
  EXPECT_FALSE(exitFavs.activeSelf());
  EXPECT_EQ(ActiveChildren("Viewport/Content").size(), (panel->buttons1.size() + 2) / 3);
  EXPECT_EQ(*PanelIcons::favIcons, std::vector<std::string>{"boing"});

  // The "Success" pop-up covers the board until its button is pressed.
  outcome = Play("expect \"boing added to favs\"\ntap ButtonFavs\nwait 0.2");
  EXPECT_EQ(outcome.status, ScriptStatus::Finished) << outcome.message;
  EXPECT_TRUE(favs.activeSelf());
  outcome = Play("tap \"OK\"\nwait 0.3\nexpect-not \"added to favs\"\ntap ButtonFavs\nwait 0.2");
  EXPECT_EQ(outcome.status, ScriptStatus::Finished) << outcome.message;
  const auto rows = ActiveChildren("Viewport/Content");
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0]->children().size(), 1u);
  EXPECT_EQ(rows[0]->children()[0]->name(), "boing");
  EXPECT_FALSE(info.activeSelf());
}

// On a first run the demo closes the consent panel; on a later one there is none to close.
TEST_F(DefaultBoard, DemoScriptPlaysToItsEnd) {
  for (const auto run : {Run::First, Run::Returning}) {
    SCOPED_TRACE(run == Run::First ? "first run" : "later run");
    ASSERT_NO_FATAL_FAILURE(Start(engine::DeviceProfile::Phone(), run));
    const auto script = soundboard::LoadScript(std::string(SOUNDBOARD_RESOURCE_DIR) + "/scripts/demo.txt");
    ScriptRunner runner(*rt, script);
    const auto outcome = runner.Run();
    EXPECT_EQ(outcome.status, ScriptStatus::Quit) << outcome.message;
    EXPECT_EQ(outcome.ExitCode(), 0);
    EXPECT_EQ(rt->store().GetInt("ConsentSet", 0), 1);
  }
}

}  // namespace
