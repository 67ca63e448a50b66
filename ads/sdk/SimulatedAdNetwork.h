// Simulated ad network behind our ad SDK layer.
// Implemented: fill per format (always, never, a probability drawn from its own seeded generator),
// load latency, load errors, a request log (unit id, extras, child-directed tag; also logged at
// information level), and clearly labelled test ads drawn above the app: a banner strip of the
// banner's size on its screen edge, full-screen interstitial and app-open ads with a close button,
// and a rewarded ad that grants its reward after a countdown and can be closed early. A headless
// run closes a full-screen ad by itself after the time the settings give. While a full-screen ad
// shows, the back key (Escape) is its own: taken before the app's updates read it, it closes the
// ad as the close button does.
// Not implemented: banner clicks, mediation, frequency capping (the app does its own draw), expiry.
// Every answer comes at a later frame's posted-callback step, latency 0 included; the reward of a
// showing always comes before its closed event. Main thread only; needs a live engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ads/sdk/AdNetwork.h"
#include "ads/sdk/NetworkSettings.h"

namespace engine {
class Engine;
class SceneObject;
class Text;
}  // namespace engine

namespace ads::sdk {

class TestAdHost;
class FullScreenBackKey;

// One request as the network received it.
struct AdRequestRecord {
  AdFormat format = AdFormat::Banner;
  std::string unitId;
  std::map<std::string, std::string> extras;
  ChildDirectedTag childDirected = ChildDirectedTag::Unspecified;
};

class SimulatedAdNetwork : public AdNetwork, public std::enable_shared_from_this<SimulatedAdNetwork> {
 public:
  struct Options {
    // Close full-screen ads by themselves after NetworkSettings::headlessCloseSeconds (headless runs).
    bool closeByItself = false;
    std::uint32_t seed = 1;  // of the fill draws
  };

  SimulatedAdNetwork(NetworkSettings settings, Options options);
  ~SimulatedAdNetwork() override;

  void Initialize(std::function<void()> done) override;
  AdId Load(const AdLoad& load, std::function<void()> loaded, std::function<void(const LoadAdError&)> failed) override;
  void Present(AdId ad, FullScreenListener listener) override;
  bool IsReady(AdId ad) const override;
  void SetBannerVisible(AdId ad, bool visible) override;
  void Release(AdId ad) override;

  const NetworkSettings& settings() const { return settings_; }
  // Every request so far, oldest first.
  const std::vector<AdRequestRecord>& requests() const { return requests_; }
  int initializations() const { return initializations_; }
  // The format of the full-screen ad on screen, or none.
  std::optional<AdFormat> showing() const;
  // What the close button of the full-screen ad does; nothing when none shows.
  void CloseFullScreen();
  // The banner strips on screen (active), in load order.
  std::vector<engine::SceneObject*> VisibleBanners() const;

 private:
  friend class TestAdHost;
  friend class FullScreenBackKey;
  struct Entry {
    AdFormat format = AdFormat::Banner;
    AdLoad load;
    bool loaded = false;
    bool visible = true;                  // banners
    engine::SceneObject* view = nullptr;  // a banner's strip
  };
  struct Showing {
    AdId ad = 0;
    AdFormat format = AdFormat::Interstitial;
    FullScreenListener listener;
    engine::SceneObject* view = nullptr;
    std::vector<std::uint64_t> routines;
  };

  // The host of the test ads' drawing and timers, made on first use.
  TestAdHost& Host();
  // Runs `event` at the posted-callback step of the first frame at least `seconds` from now.
  void After(double seconds, std::function<void()> event);
  // Runs `event` at the next frame's posted-callback step.
  void Post(std::function<void()> event);
  bool Filled(AdFormat format);
  void Arrive(AdId ad, bool filled, const std::function<void()>& loaded,
              const std::function<void(const LoadAdError&)>& failed);
  engine::SceneObject* MakeBannerStrip(const Entry& entry);
  engine::SceneObject* MakeFullScreenView(AdFormat format, const std::string& unitId, engine::Text** countdown);
  // The host object went with the engine: its views went with it.
  void HostGone();
  // The back key is watched from the first showing on, on the engine of that showing.
  void WatchBackKey();
  void StopWatchingBackKey();

  NetworkSettings settings_;
  Options options_;
  std::mt19937 fillDraws_;
  std::vector<AdRequestRecord> requests_;
  std::map<AdId, Entry> ads_;
  std::optional<Showing> showing_;
  AdId next_ = 1;
  int initializations_ = 0;
  TestAdHost* host_ = nullptr;
  std::unique_ptr<FullScreenBackKey> backKey_;
  engine::Engine* backKeyEngine_ = nullptr;  // the engine backKey_ is a module of
};

}  // namespace ads::sdk
