// The rewarded component: one full-screen rewarded ad, made anew at every load; its outcomes go out
// through AdManager's static events (reward earned, closed without the reward, none loaded), and
// the next ad is requested when one closes. Gated on AdManager's rewardAdsEnabled and adsEnabled.
// Relies on the SDK raising the reward before the close of the same showing. Main thread only.
#pragma once

#include <memory>

#include "ads/sdk/FullScreenAds.h"
#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

class AdmobAdRewarded : public engine::Behaviour {
 public:
  void Init();
  void LoadAd();
  void Show();
  bool IsRewardAdAvail();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const ads::sdk::LoadAdError& args);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const ads::sdk::AdError& args);
  void HandleUserEarnedReward(const ads::sdk::Reward& args);
  void HandleRewardedAdClosed();

  static void Describe(engine::TypeBuilder<AdmobAdRewarded>& type);

 private:
  static bool GateOpen();
  std::unique_ptr<ads::sdk::RewardedAd> rewardedAd;
  bool rewardedAdComplete = false;
};
