// BannerView: loads through the network of the SDK; events reach the view only while it lives.
#include "ads/sdk/BannerView.h"

#include "ads/sdk/AdSdk.h"

namespace ads::sdk {

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : unitId_(std::move(adUnitId)), size_(size), position_(position) {}

BannerView::~BannerView() { Destroy(); }

void BannerView::LoadAd(const AdRequest& request) {
  auto* network = AdSdk::Network();
  if (!network) return;
  // The old banner goes before the new one is requested, so the edge is empty until the new one
  // arrives.
  network->Release(ad_);
  const AdLoad load{
      AdFormat::Banner, unitId_, request, AdSdk::GetRequestConfiguration().tagForChildDirectedTreatment, size_,
      position_};
  std::weak_ptr<int> alive = alive_;
  ad_ = network->Load(
      load,
      [this, alive] {
        if (alive.lock()) OnAdLoaded.Raise();
      },
      [this, alive](const LoadAdError& error) {
        if (alive.lock()) OnAdFailedToLoad.Raise(error);
      });
  // A fresh ad knows nothing of an earlier Hide, so the flag is passed on before the banner can
  // arrive.
  if (hidden_) network->SetBannerVisible(ad_, false);
}

void BannerView::Show() {
  hidden_ = false;
  // Before the first LoadAd there is no ad, and only the flag changes; LoadAd reads it later.
  if (auto* network = AdSdk::Network(); network && ad_) network->SetBannerVisible(ad_, true);
}

void BannerView::Hide() {
  hidden_ = true;
  if (auto* network = AdSdk::Network(); network && ad_) network->SetBannerVisible(ad_, false);
}

void BannerView::Destroy() {
  if (auto* network = AdSdk::Network(); network && ad_) network->Release(ad_);
  // With the id cleared, the destructor's second Destroy releases nothing, and LoadAd can still
  // start afresh.
  ad_ = 0;
}

}  // namespace ads::sdk
