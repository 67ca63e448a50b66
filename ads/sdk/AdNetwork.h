// The narrow interface between our ad SDK layer and an ad network: the simulated network here, a
// real network adapter later. The SDK's ad objects call it; it calls back, always later and on the
// main thread (at a frame's posted-callback step), never from inside the call that started the
// work. A listener may outlive its ad object: the ad objects guard their callbacks themselves.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ads/sdk/AdTypes.h"

namespace ads::sdk {

// One load as the network receives it: the request and the configuration it was made under.
struct AdLoad {
  AdFormat format = AdFormat::Banner;
  std::string unitId;
  AdRequest request;
  ChildDirectedTag childDirected = ChildDirectedTag::Unspecified;
  AdSize size;                               // banners
  AdPosition position = AdPosition::Bottom;  // banners
};

// What happens to a full-screen ad once it is asked to show. The reward, for rewarded ads, always
// comes before the closed event of the same showing.
struct FullScreenListener {
  std::function<void()> opened;
  std::function<void(const AdError&)> failedToShow;
  std::function<void()> impression;
  std::function<void(const AdValue&)> paid;
  std::function<void(const Reward&)> rewarded;
  std::function<void()> closed;
};

class AdNetwork {
 public:
  // Names one loaded ad; 0 names none.
  using AdId = std::uint64_t;

  virtual ~AdNetwork() = default;

  // Starts the network; `done` follows once it is ready.
  virtual void Initialize(std::function<void()> done) = 0;
  // Asks for one ad and answers its id at once; later exactly one of `loaded` or `failed` follows.
  // A banner that loads goes on screen by itself unless it was hidden meanwhile.
  virtual AdId Load(const AdLoad& load, std::function<void()> loaded,
                    std::function<void(const LoadAdError&)> failed) = 0;
  // Shows a loaded full-screen ad; its events go to `listener`. A showing that fails because the
  // screen is taken by another full-screen ad leaves the ad loaded.
  virtual void Present(AdId ad, FullScreenListener listener) = 0;
  // Whether the ad is loaded and not shown yet.
  virtual bool IsReady(AdId ad) const = 0;
  // Shows or hides a banner (one that is still loading takes the setting when it arrives).
  virtual void SetBannerVisible(AdId ad, bool visible) = 0;
  // The ad object is gone: a banner leaves the screen, an unshown ad is dropped. Id 0 is ignored.
  virtual void Release(AdId ad) = 0;
};

}  // namespace ads::sdk
