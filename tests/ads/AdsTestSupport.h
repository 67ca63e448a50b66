// The ads tests' fixture: the headless engine with a simulated ad network installed on its
// context (every format filled at once unless a test says otherwise) and a wall clock fixed at a
// known time. Single-threaded test use.
#pragma once

#include <chrono>
#include <memory>
#include <string>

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
