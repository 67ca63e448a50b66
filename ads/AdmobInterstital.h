// The interstitial component: one full-screen interstitial, made anew at every load; the next one
// is requested as soon as one closes. Gated on AdManager's interstitialAdsEnabled and adsEnabled.
// Main thread only.
#pragma once

#include <memory>

#include "ads/sdk/FullScreenAds.h"
#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

class AdmobInterstital : public engine::Behaviour {
 public:
  void Init();
  void LoadAd();
  void Show();
  bool IsLoaded();
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const ads::sdk::LoadAdError& args);
  void HandleOnAdOpening();
  void HandleOnAdClosed();

  static void Describe(engine::TypeBuilder<AdmobInterstital>& type);

 private:
  static bool GateOpen();
  std::unique_ptr<ads::sdk::InterstitialAd> interstitial;
};
