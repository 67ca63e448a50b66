// The full-screen formats of our ad SDK layer: interstitial and rewarded ads (made for an ad unit,
// then loaded, asked whether loaded, shown once) and app-open ads (loaded by a static call whose
// callback gets the ad or the load error). Each shows at most once; their events come later, on
// the main thread, and only while the ad object lives. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ads/sdk/AdNetwork.h"
#include "ads/sdk/AdTypes.h"
#include "engine/core/Event.h"

namespace ads::sdk {

// What the three formats share: one ad of the network, loaded or not, shown at most once. The
// network's callbacks hold the ad's state weakly: a callback for an ad that has gone does nothing.
class FullScreenAd {
 public:
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;
  virtual ~FullScreenAd();

  bool IsLoaded() const { return state_->loaded; }
  const std::string& adUnitId() const { return unitId_; }

 protected:
  struct State {
    bool loaded = false;
  };
  FullScreenAd(AdFormat format, std::string unitId) : format_(format), unitId_(std::move(unitId)) {}

  // Starts a load; `loaded`/`failed` run only while this ad lives.
  void StartLoad(const AdRequest& request, std::function<void()> loaded,
                 std::function<void(const LoadAdError&)> failed);
  // Shows the loaded ad with `listener`, whose calls run only while this ad lives; false (nothing
  // shown) when none is loaded.
  bool Present(FullScreenListener listener);

  std::shared_ptr<State> state_ = std::make_shared<State>();

 private:
  AdFormat format_;
  std::string unitId_;
  AdNetwork::AdId ad_ = 0;
};

class InterstitialAd : public FullScreenAd {
 public:
  explicit InterstitialAd(std::string adUnitId);
  void LoadAd(const AdRequest& request);
  // Shows the ad when it is loaded; otherwise nothing.
  void Show();

  engine::Event<> OnAdLoaded;
  engine::Event<const LoadAdError&> OnAdFailedToLoad;
  engine::Event<> OnAdOpening;
  engine::Event<> OnAdClosed;
};

class RewardedAd : public FullScreenAd {
 public:
  explicit RewardedAd(std::string adUnitId);
  void LoadAd(const AdRequest& request);
  // Shows the ad when it is loaded; otherwise nothing.
  void Show();

  engine::Event<> OnAdLoaded;
  engine::Event<const LoadAdError&> OnAdFailedToLoad;
  engine::Event<> OnAdOpening;
  engine::Event<const AdError&> OnAdFailedToShow;
  engine::Event<const Reward&> OnUserEarnedReward;
  engine::Event<> OnAdClosed;
};

class AppOpenAd : public FullScreenAd {
 public:
  // Receives the loaded ad, or null and the load error.
  using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd>, const LoadAdError*)>;

  static void Load(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                   LoadCallback callback);
  void Show();
  ScreenOrientation orientation() const { return orientation_; }

  engine::Event<> OnAdFullScreenContentClosed;
  engine::Event<const AdError&> OnAdFullScreenContentFailed;
  engine::Event<> OnAdFullScreenContentOpened;
  engine::Event<> OnAdImpressionRecorded;
  engine::Event<const AdValue&> OnAdPaid;

 private:
  AppOpenAd(std::string adUnitId, ScreenOrientation orientation);
  ScreenOrientation orientation_;
};

}  // namespace ads::sdk
