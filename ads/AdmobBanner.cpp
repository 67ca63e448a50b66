// AdmobBanner: the banner's load, show, hide and its event handlers.
#include "ads/AdmobBanner.h"

#include "ads/AdManager.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeRegistry.h"

using ads::sdk::AdPosition;
using ads::sdk::AdSize;

bool AdmobBanner::GateOpen() { return AdManager::GateOpen(&AdManager::bannerAdsEnabled); }

void AdmobBanner::Init() {
  if (GateOpen()) LoadAd();
}

void AdmobBanner::LoadAd() {
  if (!GateOpen()) return;
  const auto* manager = AdManager::Instance();
  const AdSize size = AdSize::CurrentOrientationAnchoredAdaptive(AdSize::FullWidth);
  const AdPosition position = manager->bannerPos == AdManager::BannerPos::Bottom ? AdPosition::Bottom : AdPosition::Top;
  // The view replaced here is released with it: its banner leaves the screen. A banner asked to
  // hide (the options panel is in), even before the first view existed, loads hidden until shown.
  bannerView = std::make_unique<ads::sdk::BannerView>(manager->androidBannerId, size, position);
  if (hidden) bannerView->Hide();
  bannerView->OnAdLoaded.Subscribe([this] { HandleOnAdLoaded(); });
  bannerView->OnAdFailedToLoad.Subscribe([this](const ads::sdk::LoadAdError& e) { HandleOnAdFailedToLoad(e); });
  bannerView->OnAdOpening.Subscribe([this] { HandleOnAdOpened(); });
  bannerView->OnAdClosed.Subscribe([this] { HandleOnAdClosed(); });
  bannerView->LoadAd(AdManager::BuildAdRequest());
}

void AdmobBanner::Show() {
  hidden = false;
  if (GateOpen() && bannerView) bannerView->Show();
}

void AdmobBanner::Hide() {
  hidden = true;
  if (GateOpen() && bannerView) bannerView->Hide();
}

void AdmobBanner::HandleOnAdLoaded() {
  auto* manager = AdManager::Instance();
  if (manager && AdManager::adsEnabled && !manager->showAdRightAway) {
    Hide();
    manager->showAdRightAway = true;
  }
}

void AdmobBanner::HandleOnAdFailedToLoad(const ads::sdk::LoadAdError& args) {
  engine::Log::Info("===================== ERROR BANNER ====================:" + args.GetMessage());
}

void AdmobBanner::HandleOnAdOpened() {}

void AdmobBanner::HandleOnAdClosed() {}

void AdmobBanner::Describe(engine::TypeBuilder<AdmobBanner>& type) {
  type.Method("Init", &AdmobBanner::Init)
      .Method("LoadAd", &AdmobBanner::LoadAd)
      .Method("Show", &AdmobBanner::Show)
      .Method("Hide", &AdmobBanner::Hide);
}
