// AdmobAdRewarded: the rewarded ad's load and show and its outcomes.
#include "ads/AdmobAdRewarded.h"

#include "ads/AdManager.h"
#include "engine/reflect/TypeRegistry.h"

// Runs the rewarded ad as a cycle: Init loads one, Show presents it, and its close requests the
// next. The SDK's events arrive in the handlers, which pass the outcome on through AdManager's
// static events. The flag rewardedAdComplete links the reward to the close that follows it, so
// that a close can tell whether the reward was earned.
bool AdmobAdRewarded::GateOpen() { return AdManager::GateOpen(&AdManager::rewardAdsEnabled); }

void AdmobAdRewarded::Init() {
  if (GateOpen()) LoadAd();
}

void AdmobAdRewarded::LoadAd() {
  if (!GateOpen()) return;
  // Assigning the new ad destroys the previous one, so a load also discards an ad that was ready
  // but not shown.
  rewardedAd = std::make_unique<ads::sdk::RewardedAd>(AdManager::Instance()->androidRewardId);
  // The handlers are attached before the load starts, so its result cannot be missed.
  rewardedAd->OnAdLoaded.Subscribe([this] { HandleRewardedAdLoaded(); });
  rewardedAd->OnAdFailedToLoad.Subscribe([this](const ads::sdk::LoadAdError& e) { HandleRewardedAdFailedToLoad(e); });
  rewardedAd->OnAdOpening.Subscribe([this] { HandleRewardedAdOpening(); });
  rewardedAd->OnAdFailedToShow.Subscribe([this](const ads::sdk::AdError& e) { HandleRewardedAdFailedToShow(e); });
  rewardedAd->OnUserEarnedReward.Subscribe([this](const ads::sdk::Reward& r) { HandleUserEarnedReward(r); });
  rewardedAd->OnAdClosed.Subscribe([this] { HandleRewardedAdClosed(); });
  rewardedAd->LoadAd(AdManager::BuildAdRequest());
}

void AdmobAdRewarded::Show() {
  if (!GateOpen()) return;
  if (rewardedAd && rewardedAd->IsLoaded()) {
    // Reset for each showing; otherwise a reward earned last time would hide that this ad was
    // closed early.
    rewardedAdComplete = false;
    rewardedAd->Show();
  } else if (AdManager::OnNoRewardAdAvail->HasSubscribers()) {
    AdManager::OnNoRewardAdAvail->Raise();
  }
}

bool AdmobAdRewarded::IsRewardAdAvail() { return GateOpen() && rewardedAd && rewardedAd->IsLoaded(); }

void AdmobAdRewarded::HandleUserEarnedReward(const ads::sdk::Reward&) {
  rewardedAdComplete = true;
  if (AdManager::OnUserEarnedReward->HasSubscribers()) AdManager::OnUserEarnedReward->Raise();
}

void AdmobAdRewarded::HandleRewardedAdClosed() {
  // Reward then close raises just OnUserEarnedReward; a close with the flag still false raises
  // OnRewardAdNotComplete.
  if (!rewardedAdComplete && AdManager::OnRewardAdNotComplete->HasSubscribers())
    AdManager::OnRewardAdNotComplete->Raise();
  LoadAd();
}

void AdmobAdRewarded::HandleRewardedAdLoaded() {}

void AdmobAdRewarded::HandleRewardedAdFailedToLoad(const ads::sdk::LoadAdError&) {}

void AdmobAdRewarded::HandleRewardedAdOpening() {}

void AdmobAdRewarded::HandleRewardedAdFailedToShow(const ads::sdk::AdError&) {}

void AdmobAdRewarded::Describe(engine::TypeBuilder<AdmobAdRewarded>& type) {
  type.Method("Init", &AdmobAdRewarded::Init)
      .Method("LoadAd", &AdmobAdRewarded::LoadAd)
      .Method("Show", &AdmobAdRewarded::Show);
}
