// A banner view of our ad SDK layer: one ad unit at a size and a screen edge. Loading puts the
// banner on screen by itself once it arrives; Show and Hide toggle it; the view leaves the screen
// when it is destroyed (or goes). Its events come later, on the main thread. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "ads/sdk/AdNetwork.h"
#include "ads/sdk/AdTypes.h"
#include "engine/core/Event.h"

namespace ads::sdk {

class BannerView {
 public:
  BannerView(std::string adUnitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  // Requests a banner; a view loaded again replaces its banner with the new one.
  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  // True after Hide until the next Show.
  bool hidden() const { return hidden_; }
  // Takes the banner off the screen for good.
  void Destroy();

  const std::string& adUnitId() const { return unitId_; }
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }

  engine::Event<> OnAdLoaded;
  engine::Event<const LoadAdError&> OnAdFailedToLoad;
  engine::Event<> OnAdOpening;
  engine::Event<> OnAdClosed;

 private:
  std::string unitId_;
  AdSize size_;
  AdPosition position_;
  AdNetwork::AdId ad_ = 0;
  bool hidden_ = false;
  // The network's callbacks hold this weakly: a callback for a view that has gone does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ads::sdk
