// The ads tests' fixture: the headless engine with a simulated ad network installed on its
// context (every format filled at once unless a test says otherwise) and a wall clock fixed at a
// known time. Single-threaded test use.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/sdk/AdSdk.h"
#include "ads/sdk/SimulatedAdNetwork.h"
#include "ads/sdk/WallClock.h"
#include "engine/core/Log.h"
#include "support/EngineFixture.h"

namespace adstest {

// 2026-01-01 00:00:00 UTC.
inline ads::sdk::WallClock::TimePoint FixedStart() {
  return ads::sdk::WallClock::TimePoint{std::chrono::seconds{1767225600}};
}

class AdsFixture : public testsupport::EngineFixture {
 protected:
  // Builds the engine and installs a network with `settings`.
  void StartAds(ads::sdk::NetworkSettings settings = {}, bool closeByItself = false) {
    StartEngine();
    InstallNetwork(std::move(settings), closeByItself);
  }
  void InstallNetwork(ads::sdk::NetworkSettings settings, bool closeByItself = false) {
    network = std::make_shared<ads::sdk::SimulatedAdNetwork>(std::move(settings),
                                                             ads::sdk::SimulatedAdNetwork::Options{closeByItself, 7});
    ads::sdk::AdSdk::UseNetwork(network);
    ads::sdk::WallClock::Fix(FixedStart());
  }

  static int CountLog(const std::string& fragment) {
    int n = 0;
    for (const auto& line : engine::Log::Captured())
      if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
  }

  std::shared_ptr<ads::sdk::SimulatedAdNetwork> network;
};

}  // namespace adstest

#include <functional>

#include "ads/AdManager.h"
#include "app/AppTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace adstest {

// The default board with its ad manager over the simulated network. Boot sets the stored consent
// (none: a first run) and lets a test change the manager's scene settings before its first frame,
// when GameController calls InitialiseAds.
class AdSceneFixture : public AdsFixture {
 protected:
  struct Boot {
    std::optional<int> consentSet = std::nullopt;     // "ConsentSet" stored by an earlier run
    std::optional<int> targetedAdsOn = std::nullopt;  // "TargetedAdsOn" stored by an earlier run
    std::function<void(AdManager&)> configure = nullptr;
    ads::sdk::NetworkSettings network = {};
  };

  void SetUp() override { RegisterAppTypes(); }

  // Loads the board; runs no frame.
  void Load(const Boot& boot) {
    StartEngine();
    InstallNetwork(boot.network);
    if (boot.consentSet) rt->store().SetInt("ConsentSet", *boot.consentSet);
    if (boot.targetedAdsOn) rt->store().SetInt("TargetedAdsOn", *boot.targetedAdsOn);
    rt->LoadScene("soundboard");
    manager = AdManager::Instance();
    ASSERT_NE(manager, nullptr);
    if (boot.configure) boot.configure(*manager);
  }
  // A returning user with ads on: loads the board and lets the SDK start and every format load.
  void LoadInitialised() { LoadInitialised(Boot{}); }
  void LoadInitialised(Boot boot) {
    if (!boot.consentSet) boot.consentSet = 1;
    ASSERT_NO_FATAL_FAILURE(Load(boot));
    Frames(8);  // the start, then each format's first load, a few frames apart
    ASSERT_TRUE(AdManager::adsEnabled.get());
  }

  engine::SceneObject* Child(const std::string& path) const {
    auto* t = manager->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
  }
  bool Shown(const std::string& path) const {
    auto* object = Child(path);
    return object && object->activeInHierarchy();
  }
  // A press and release on the object's centre, a frame each.
  void TapOn(engine::SceneObject* object) {
    ASSERT_NE(object, nullptr);
    rt->input().PressPrimary(object->GetComponent<engine::RectTransform>()->worldRect().center());
    Frame();
    rt->input().ReleasePrimary();
    Frame();
  }
  // The requests of one format, oldest first.
  std::vector<ads::sdk::AdRequestRecord> RequestsOf(ads::sdk::AdFormat format) const {
    std::vector<ads::sdk::AdRequestRecord> out;
    for (const auto& r : network->requests())
      if (r.format == format) out.push_back(r);
    return out;
  }

  AdManager* manager = nullptr;
};

}  // namespace adstest
