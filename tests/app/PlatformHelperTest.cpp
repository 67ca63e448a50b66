// The platform helper: the version of every store, and the singleton rule.
#include <gtest/gtest.h>

#include "app/PlatformHelper.h"
#include "engine/core/Engine.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "support/AppFixture.h"

namespace {

using Platform = PlatformHelper::Platform;

class PlatformHelperTest : public AppFixture {
 protected:
  PlatformHelper* Make(const std::string& name) {
    return engine::SceneObject::Create(name)->AddComponent<PlatformHelper>();
  }
  // Starts the engine but makes no helper, so the first helper in each test is the one that test
  // makes or loads.
  void SetUp() override {
    AppFixture::SetUp();
    StartEngine();
  }
  engine::Engine& engine() { return rt->engine(); }
};

// nullopt means the platform has no version at all, which differs from a version that is the empty
// string.
struct VersionCase {
  Platform platform;
  std::optional<std::string> version;
};

TEST_F(PlatformHelperTest, GetVersionReadsTheSelectedPlatformsVersion) {
  auto* p = Make("PlatformHelper");
  p->googleVersion = "1.1";
  p->amazonVersion = "2.2";
  p->tvosVersion = "3.3";
  p->iosVersion = "4.4";
  p->windowsVersion = "5.5";
  // Each store was given a different text, so reading the wrong field shows up as a mismatch. The
  // last entry casts 42, a value outside the named platforms, which must give nullopt like MAC
  // does.
  const VersionCase cases[] = {
      {Platform::GOOGLE, "1.1"},
      {Platform::AMAZON, "2.2"},
      {Platform::APPLETV, "3.3"},
      {Platform::IOS, "4.4"},
      {Platform::WINDOWS_STORE, "5.5"},
      {Platform::MAC, std::nullopt},
      {Platform::NOTSPECIFIED, std::nullopt},
      {static_cast<Platform>(42), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.platform));
    p->platform = c.platform;
    EXPECT_EQ(PlatformHelper::getVersion(), c.version);
  }
  // A cleared field still counts as a version: the result holds "" and isn't nullopt.
  p->platform = Platform::GOOGLE;
  p->googleVersion.clear();
  EXPECT_EQ(PlatformHelper::getVersion(), std::optional<std::string>(""));
}

TEST_F(PlatformHelperTest, SecondHelperDestroysItselfAndFirstSurvivesSceneChange) {
  auto* first = Make("First");
  auto* second = Make("Second");
  EXPECT_EQ(PlatformHelper::Instance(), first);
  EXPECT_TRUE(second->gameObject()->destroyed());
  engine().UnloadScene();
  Frame();
  EXPECT_EQ(PlatformHelper::Instance(), first);
  // The pointer comparison alone would not show that the object is still in the engine, so it is
  // looked up by name too.
  EXPECT_NE(engine::SceneObject::Find("First"), nullptr);
}

TEST_F(PlatformHelperTest, PlatformLoadsByNameFromSceneFile) {
  // No Make here: the static getVersion finds the helper that the scene load created, with its
  // platform given by enumerator name.
  auto roots = engine::LoadScene({"t.json", nlohmann::json::parse(R"({"objects": [{"name": "P", "components": [
      {"type": "PlatformHelper", "platform": "WINDOWS_STORE", "windowsVersion": "0.9", "windwsNotes": null}]}]})")});
  EXPECT_EQ(PlatformHelper::getVersion(), std::optional<std::string>("0.9"));
}

}  // namespace
