// AdmobOpenAds: the app-open ad's load, freshness, showing on Foreground and its log.
#include "ads/AdmobOpenAds.h"

#include <fmt/format.h>

#include "ads/AdManager.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeRegistry.h"

using ads::sdk::AppState;
using ads::sdk::WallClock;

namespace {

// An ad loaded this long ago, or longer, is stale.
constexpr double kFreshHours = 4.0;

}  // namespace

bool AdmobOpenAds::GateOpen() { return AdManager::GateOpen(&AdManager::openAdsEnabled); }

// With the gate closed there is no subscription either, so app state changes do not reach this
// component until an Init finds the gate open.
void AdmobOpenAds::Init() {
  if (!GateOpen()) return;
  appStateHandle_ = ads::sdk::AppStateNotifier::Subscribe([this](AppState state) { OnAppStateChanged(state); });
  LoadAd();
}

void AdmobOpenAds::OnDestroy() {
  // Handle 0 stands for no subscription. The notifier's callback holds a raw this, so it must be
  // removed before the component goes.
  if (appStateHandle_) ads::sdk::AppStateNotifier::Unsubscribe(appStateHandle_);
  appStateHandle_ = 0;
}

void AdmobOpenAds::LoadAd() {
  if (!GateOpen()) return;
  const auto* manager = AdManager::Instance();
  std::weak_ptr<int> alive = alive_;
  ads::sdk::AppOpenAd::Load(
      manager->androidOpenAdId, manager->openAdsOrientation, AdManager::BuildAdRequest(),
      [this, alive](std::shared_ptr<ads::sdk::AppOpenAd> loaded, const ads::sdk::LoadAdError* error) {
        // Tested before any member is touched, because the load may finish after the component has
        // gone.
        if (!alive.lock()) return;
        // A failure leaves ad and loadTime as they were and does not retry here; the next app
        // state change tries again if no fresh ad is held.
        if (error) {
          engine::Log::Info(fmt::format("Failed to load the ad. (reason: {})", error->GetMessage()));
          return;
        }
        ad = std::move(loaded);
        // Freshness counts from arrival, not from the request.
        loadTime = WallClock::UtcNow();
      });
}

bool AdmobOpenAds::IsAdAvailable() const {
  if (!ad) return false;
  // Fractions of an hour count: an ad loaded at 08:00 is 3.5 hours old at 11:30 and still fresh,
  // but at 12:00 it reaches 4.0 and is stale.
  const double hours = std::chrono::duration<double, std::ratio<3600>>(WallClock::UtcNow() - loadTime).count();
  return hours < kFreshHours;
}

void AdmobOpenAds::OnAppStateChanged(AppState state) {
  engine::Log::Info("App State is " + std::string(ads::sdk::AppStateName(state)));
  // Any state change, not just Foreground, replaces a missing or stale ad. The return means an ad
  // requested here is not shown on arrival; it waits for a later change to Foreground.
  if (!IsAdAvailable()) {
    LoadAd();
    return;
  }
  if (state == AppState::Foreground) ShowAdIfAvailable();
}

void AdmobOpenAds::ShowAdIfAvailable() {
  // Checks everything itself because it can also be called by name through Describe, without
  // passing OnAppStateChanged.
  if (!GateOpen() || !IsAdAvailable() || isShowingAd) return;
  ad->OnAdFullScreenContentClosed.Subscribe([this] { HandleAdDidDismissFullScreenContent(); });
  ad->OnAdFullScreenContentFailed.Subscribe(
      [this](const ads::sdk::AdError& e) { HandleAdFailedToPresentFullScreenContent(e); });
  ad->OnAdFullScreenContentOpened.Subscribe([this] { HandleAdDidPresentFullScreenContent(); });
  ad->OnAdImpressionRecorded.Subscribe([this] { HandleAdDidRecordImpression(); });
  ad->OnAdPaid.Subscribe([this](const ads::sdk::AdValue& v) { HandlePaidEvent(v); });
  ad->Show();
}

void AdmobOpenAds::HandleAdDidPresentFullScreenContent() {
  engine::Log::Info("Displayed app open ad");
  // Set when the ad has really opened, not when Show is called, so a failed showing has no flag to
  // clear.
  isShowingAd = true;
}

void AdmobOpenAds::HandleAdDidRecordImpression() { engine::Log::Info("Recorded ad impression"); }

void AdmobOpenAds::HandlePaidEvent(const ads::sdk::AdValue& args) {
  engine::Log::Info(fmt::format("Received paid event. (currency: {}, value: {}", args.currencyCode, args.value));
}

void AdmobOpenAds::HandleAdDidDismissFullScreenContent() {
  engine::Log::Info("Closed app open ad");
  isShowingAd = false;
  // Dropping the shown ad makes IsAdAvailable false until the replacement requested below arrives.
  ad.reset();
  LoadAd();
}

void AdmobOpenAds::HandleAdFailedToPresentFullScreenContent(const ads::sdk::AdError& args) {
  engine::Log::Info(fmt::format("Failed to present the ad (reason: {})", args.GetMessage()));
  // The ad that failed is discarded instead of being tried again, and a new one is requested.
  ad.reset();
  LoadAd();
}

void AdmobOpenAds::Describe(engine::TypeBuilder<AdmobOpenAds>& type) {
  type.Method("Init", &AdmobOpenAds::Init)
      .Method("LoadAd", &AdmobOpenAds::LoadAd)
      .Method("ShowAdIfAvailable", &AdmobOpenAds::ShowAdIfAvailable);
}
