// The banner component: one banner view along the top or bottom edge, made anew at every load
// (the view it replaces is released, so that two banners never stack). Every operation is gated on
// AdManager's bannerAdsEnabled and adsEnabled and reads its settings from the AdManager singleton;
// a Hide that comes before any view still keeps the first banner hidden until Show.
// Main thread only.
#pragma once

#include <memory>

#include "ads/sdk/BannerView.h"
#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

class AdmobBanner : public engine::Behaviour {
 public:
  void Init();
  void LoadAd();
  void Show();
  void Hide();
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const ads::sdk::LoadAdError& args);
  void HandleOnAdOpened();
  void HandleOnAdClosed();

  const ads::sdk::BannerView* view() const { return bannerView.get(); }
  static void Describe(engine::TypeBuilder<AdmobBanner>& type);

 private:
  static bool GateOpen();
  std::unique_ptr<ads::sdk::BannerView> bannerView;
  // The last of Show and Hide asked for the banner to be hidden; kept while the gate is closed or
  // no view exists yet, and given to every new view. Asks nothing of the ad SDK by itself.
  bool hidden = false;
};
