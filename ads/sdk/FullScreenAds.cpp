// The full-screen formats: loads and showings go to the SDK's network; every callback is guarded
// by the ad's state, so an ad that has gone hears nothing.
#include "ads/sdk/FullScreenAds.h"

#include "ads/sdk/AdSdk.h"

namespace ads::sdk {
namespace {

// `f` wrapped so that it runs only while `state` lives.
template <class... Args, class State>
std::function<void(Args...)> WhileAlive(const std::shared_ptr<State>& state, std::function<void(Args...)> f) {
  // FullScreenAd::State is protected, so its type is deduced here rather than named. An empty `f`
  // still gives a callable wrapper, one that does nothing when called.
  std::weak_ptr<State> weak = state;
  return [weak, f = std::move(f)](Args... args) {
    if (weak.lock() && f) f(args...);
  };
}

}  // namespace

// Drops a load under way or an ad still waiting to be shown. Without a context Network() is null
// and there is nothing to release.
FullScreenAd::~FullScreenAd() {
  if (auto* network = AdSdk::Network()) network->Release(ad_);
}

// Without a network neither callback runs and the ad stays as it was. Otherwise the earlier ad is
// given up first, so a second load replaces the first even while that one is still under way.
void FullScreenAd::StartLoad(const AdRequest& request, std::function<void()> loaded,
                             std::function<void(const LoadAdError&)> failed) {
  auto* network = AdSdk::Network();
  if (!network) return;
  network->Release(ad_);
  state_->loaded = false;
  // The configuration is read now, so a later change does not touch this request. The empty size
  // and the position only fill the struct; they matter to banners.
  const AdLoad load{format_, unitId_,           request, AdSdk::GetRequestConfiguration().tagForChildDirectedTreatment,
                    {},      AdPosition::Bottom};
  std::weak_ptr<State> weak = state_;
  ad_ = network->Load(
      load,
      [weak, loaded = std::move(loaded)] {
        auto state = weak.lock();
        if (!state) return;
        // Set before the handler runs, so that a handler may call Show at once.
        state->loaded = true;
        if (loaded) loaded();
      },
      WhileAlive<const LoadAdError&>(state_, std::move(failed)));
}

// True means the showing was handed to the network, which can still refuse it through
// failedToShow.
bool FullScreenAd::Present(FullScreenListener listener) {
  auto* network = AdSdk::Network();
  if (!network || !state_->loaded) return false;
  // A full-screen ad shows once.
  state_->loaded = false;
  // A showing refused while the screen is taken leaves the ad loaded, so that it can show later.
  std::weak_ptr<State> weak = state_;
  auto failedToShow = [weak, ad = ad_, failed = std::move(listener.failedToShow)](const AdError& error) {
    auto state = weak.lock();
    if (!state) return;
    // The network is asked which refusal this was: an ad turned away because another is on screen
    // is still ready and becomes loaded again, while a spent one stays unloaded. This comes before
    // the handler, so IsLoaded is already right there.
    if (auto* network = AdSdk::Network()) state->loaded = network->IsReady(ad);
    if (failed) failed(error);
  };
  // The values go in by position, in the order of FullScreenListener's fields. Opened, impression
  // and closed have the same type, so swapping them would still compile.
  FullScreenListener guarded{WhileAlive<>(state_, std::move(listener.opened)),
                             std::move(failedToShow),
                             WhileAlive<>(state_, std::move(listener.impression)),
                             WhileAlive<const AdValue&>(state_, std::move(listener.paid)),
                             WhileAlive<const Reward&>(state_, std::move(listener.rewarded)),
                             WhileAlive<>(state_, std::move(listener.closed))};
  network->Present(ad_, std::move(guarded));
  return true;
}

InterstitialAd::InterstitialAd(std::string adUnitId) : FullScreenAd(AdFormat::Interstitial, std::move(adUnitId)) {}

void InterstitialAd::LoadAd(const AdRequest& request) {
  // The lambdas hold a bare `this`: StartLoad runs them only while the ad's state lives, and that
  // state goes with the ad.
  StartLoad(
      request, [this] { OnAdLoaded.Raise(); }, [this](const LoadAdError& e) { OnAdFailedToLoad.Raise(e); });
}

// A refused showing raises no event here, but Present still sets the loaded flag again when the ad
// remains ready.
void InterstitialAd::Show() {
  FullScreenListener listener;
  listener.opened = [this] { OnAdOpening.Raise(); };
  listener.closed = [this] { OnAdClosed.Raise(); };
  Present(std::move(listener));
}

RewardedAd::RewardedAd(std::string adUnitId) : FullScreenAd(AdFormat::Rewarded, std::move(adUnitId)) {}

void RewardedAd::LoadAd(const AdRequest& request) {
  StartLoad(
      request, [this] { OnAdLoaded.Raise(); }, [this](const LoadAdError& e) { OnAdFailedToLoad.Raise(e); });
}

void RewardedAd::Show() {
  FullScreenListener listener;
  listener.opened = [this] { OnAdOpening.Raise(); };
  listener.failedToShow = [this](const AdError& e) { OnAdFailedToShow.Raise(e); };
  // The reward has its own event, apart from closing, so a subscriber must not take OnAdClosed to
  // mean that it was earned.
  listener.rewarded = [this](const Reward& r) { OnUserEarnedReward.Raise(r); };
  listener.closed = [this] { OnAdClosed.Raise(); };
  Present(std::move(listener));
}

AppOpenAd::AppOpenAd(std::string adUnitId, ScreenOrientation orientation)
    : FullScreenAd(AdFormat::AppOpen, std::move(adUnitId)), orientation_(orientation) {}

void AppOpenAd::Load(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                     LoadCallback callback) {
  // The constructor is private, which rules out make_shared. On success the callback has to keep
  // the pointer, or the ad goes with the last of the load's callbacks; on failure the error
  // pointer holds only during the call. Without a network the ad goes on return and the callback
  // never runs.
  std::shared_ptr<AppOpenAd> ad(new AppOpenAd(adUnitId, orientation));
  // The callbacks own the ad until one of them hands it over.
  ad->StartLoad(
      request, [ad, callback] { callback(ad, nullptr); },
      [ad, callback](const LoadAdError& error) { callback(nullptr, &error); });
}

void AppOpenAd::Show() {
  FullScreenListener listener;
  listener.opened = [this] { OnAdFullScreenContentOpened.Raise(); };
  listener.failedToShow = [this](const AdError& e) { OnAdFullScreenContentFailed.Raise(e); };
  listener.impression = [this] { OnAdImpressionRecorded.Raise(); };
  listener.paid = [this](const AdValue& v) { OnAdPaid.Raise(v); };
  listener.closed = [this] { OnAdFullScreenContentClosed.Raise(); };
  Present(std::move(listener));
}

}  // namespace ads::sdk
