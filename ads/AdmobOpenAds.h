// The app-open component: keeps one app-open ad loaded, stale four hours after it loaded (by the
// context's wall clock), listens to the app states from Init on and shows the ad when the app
// comes back to the foreground, logging each step of the ad's life. Gated on AdManager's
// openAdsEnabled and adsEnabled. Main thread only.
#pragma once

#include <memory>

#include "ads/sdk/AdSdk.h"
#include "ads/sdk/FullScreenAds.h"
#include "ads/sdk/WallClock.h"
#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

class AdmobOpenAds : public engine::Behaviour {
 public:
  void Init();
  void LoadAd();
  void ShowAdIfAvailable();

  bool showing() const { return isShowingAd; }
  bool available() const { return IsAdAvailable(); }
  static void Describe(engine::TypeBuilder<AdmobOpenAds>& type);

 protected:
  void OnDestroy() override;

 private:
  static bool GateOpen();
  bool IsAdAvailable() const;
  void OnAppStateChanged(ads::sdk::AppState state);
  void HandleAdDidDismissFullScreenContent();
  void HandleAdFailedToPresentFullScreenContent(const ads::sdk::AdError& args);
  void HandleAdDidPresentFullScreenContent();
  void HandleAdDidRecordImpression();
  void HandlePaidEvent(const ads::sdk::AdValue& args);

  std::shared_ptr<ads::sdk::AppOpenAd> ad;
  bool isShowingAd = false;
  ads::sdk::WallClock::TimePoint loadTime{};
  ads::sdk::AppStateNotifier::Handle appStateHandle_ = 0;
  // Load callbacks hold this weakly: one that arrives after the component went does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
