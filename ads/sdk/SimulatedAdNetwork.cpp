// The simulated network: requests, fill and latency, showings, and the test ads' drawing on a
// canvas of its own above the app, kept across scene loads.
#include "ads/sdk/SimulatedAdNetwork.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace ads::sdk {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;

// The object the test ads hang under: a canvas above everything the app draws, and the owner of
// the network's timers (routines, so that a window run sleeps until the next one is due).
class TestAdHost : public engine::Behaviour {
 public:
  // Set by Host() and cleared by the network's destructor, so a host that outlives its network
  // does not call back into it.
  SimulatedAdNetwork* network = nullptr;

  engine::RoutineId Deliver(double seconds, std::function<void()> event) {
    return StartRoutine(DeliverAfter(seconds, std::move(event)));
  }
  engine::RoutineId Countdown(engine::Text* text, double seconds, std::weak_ptr<SimulatedAdNetwork> net) {
    return StartRoutine(CountDown(text, seconds, std::move(net)));
  }
  engine::RoutineId CloseAfter(double seconds, std::weak_ptr<SimulatedAdNetwork> net) {
    return StartRoutine(CloseLater(seconds, std::move(net)));
  }

 protected:
  void OnDestroy() override {
    if (network) network->HostGone();
  }

 private:
  // The routines take their arguments by value because they go on running after the call that
  // started them has returned.
  static engine::Routine DeliverAfter(double seconds, std::function<void()> event) {
    co_await engine::WaitForSeconds{seconds};
    // Posted rather than called here, so a delay of 0 still answers from the posted-callback step
    // and not from inside the routine. Without an engine the event is dropped.
    if (auto* engine = engine::Service<engine::Engine>()) engine->Post(std::move(event));
  }
  static engine::Routine CountDown(engine::Text* text, double seconds, std::weak_ptr<SimulatedAdNetwork> net) {
    // Shows whole seconds rounded up, and the last wait may be shorter than one. With 2.5 seconds
    // it shows 3, 2 and 1, waiting 1, 1 and 0.5. With 0 the loop is skipped and the reward is due
    // at once.
    for (double left = seconds; left > 0; left -= 1.0) {
      text->text = fmt::format("Reward in {} s", static_cast<int>(std::ceil(left)));
      co_await engine::WaitForSeconds{std::min(1.0, left)};
    }
    text->text = "Reward earned: close the ad";
    auto network = net.lock();
    // The wait may have outlasted the network or the showing; then there is nobody to reward.
    if (!network || !network->showing_) co_return;
    const auto reward = network->settings_.reward;
    // The callback and the reward are copied into the event, so it stays valid if the ad is closed
    // before the event runs.
    if (auto rewarded = network->showing_->listener.rewarded) network->Post([rewarded, reward] { rewarded(reward); });
  }
  static engine::Routine CloseLater(double seconds, std::weak_ptr<SimulatedAdNetwork> net) {
    co_await engine::WaitForSeconds{seconds};
    if (auto network = net.lock()) network->CloseFullScreen();
  }
};

// The back key of a full-screen ad's own screen: at the UI dispatch step, before any component's
// update reads the keys, a press of Escape while the ad shows is taken and closes the ad.
class FullScreenBackKey : public engine::EngineModule {
 public:
  explicit FullScreenBackKey(SimulatedAdNetwork& network) : network_(network) {}
  void DispatchUI() override {
    // Returns before touching the input, so Escape stays available to the app while no ad shows.
    if (!network_.showing_) return;
    auto* input = engine::Service<engine::InputModule>();
    if (input && input->TakeKeyDown(engine::Key::Escape)) network_.CloseFullScreen();
  }

 private:
  SimulatedAdNetwork& network_;
};

namespace {

constexpr int kTestAdSortingOrder = 30000;
constexpr Color kBannerColour{0.98f, 0.84f, 0.30f, 1};
constexpr Color kInkColour{0.10f, 0.10f, 0.14f, 1};
constexpr Color kFullScreenColour{0.07f, 0.08f, 0.13f, 1};
constexpr Color kWhite{1, 1, 1, 1};

// Anchors are fractions of the parent, with y counted from the top edge. Where the two anchors
// differ on an axis, sizeDelta is added to the span between them, so {0, 0} to {1, 1} with a zero
// size covers the whole parent.
SceneObject* Box(const std::string& name, SceneObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                 Vector2 position, Vector2 sizeDelta) {
  auto* object = SceneObject::Create(name, parent);
  auto* rect = object->AddComponent<engine::RectTransform>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->pivot = pivot;
  rect->anchoredPosition = position;
  rect->sizeDelta = sizeDelta;
  return object;
}

engine::Text* Label(const std::string& name, SceneObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 position, Vector2 sizeDelta, const std::string& text, int fontSize, Color colour,
                    bool bold = false) {
  auto* object = Box(name, parent, anchorMin, anchorMax, {0.5f, 0.5f}, position, sizeDelta);
  auto* label = object->AddComponent<engine::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = colour;
  label->bold = bold;
  label->alignment = engine::Alignment::MiddleCenter;
  return label;
}

std::string FormatTitle(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "Banner";
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Rewarded: return "Rewarded ad";
    case AdFormat::AppOpen: return "App-open ad";
  }
  return "";
}

// The map is sorted by key, so equal extras give equal log text: a=1 and b=2 become "{a=1, b=2}",
// and no extras become "{}".
std::string ExtrasText(const std::map<std::string, std::string>& extras) {
  std::string out;
  for (const auto& [key, value] : extras) out += (out.empty() ? "" : ", ") + key + "=" + value;
  return "{" + out + "}";
}

}  // namespace

// The generator is seeded once, so the same seed and the same sequence of loads give the same
// fills. The object must be owned by a shared_ptr: the timers hold weak pointers from
// weak_from_this, and without an owner no load would be answered.
SimulatedAdNetwork::SimulatedAdNetwork(NetworkSettings settings, Options options)
    : settings_(std::move(settings)), options_(options), fillDraws_(options.seed) {}

// Cuts both ways back into this object. The engine holds a plain pointer to the back-key module,
// so the module must be removed before backKey_ is freed.
SimulatedAdNetwork::~SimulatedAdNetwork() {
  if (host_) host_->network = nullptr;
  StopWatchingBackKey();
}

void SimulatedAdNetwork::WatchBackKey() {
  auto* engine = engine::Service<engine::Engine>();
  // Already watching on this engine: adding the module again would register it twice. A different
  // engine gets the same module object after the old link is dropped.
  if (!engine || engine == backKeyEngine_) return;
  StopWatchingBackKey();
  if (!backKey_) backKey_ = std::make_unique<FullScreenBackKey>(*this);
  engine->AddModule(backKey_.get());
  backKeyEngine_ = engine;
}

void SimulatedAdNetwork::StopWatchingBackKey() {
  // An engine that has gone took its list of modules with it.
  if (backKeyEngine_ && engine::Service<engine::Engine>() == backKeyEngine_)
    backKeyEngine_->RemoveModule(backKey_.get());
  backKeyEngine_ = nullptr;
}

// Made on first use and again after HostGone, so callers should ask for it each time rather than
// keep the reference.
TestAdHost& SimulatedAdNetwork::Host() {
  if (host_) return *host_;
  auto* object = SceneObject::Create("TestAds");
  engine::DontDestroyOnLoad(object);
  object->AddComponent<engine::Canvas>()->sortingOrder = kTestAdSortingOrder;
  host_ = object->AddComponent<TestAdHost>();
  host_->network = this;
  return *host_;
}

// Forgets the views without destroying them, since they hang under the host that is going. Entries
// stay in ads_, and a showing that ends this way posts no closed event.
void SimulatedAdNetwork::HostGone() {
  host_ = nullptr;
  for (auto& [id, entry] : ads_) entry.view = nullptr;
  showing_.reset();
}

void SimulatedAdNetwork::After(double seconds, std::function<void()> event) {
  Host().Deliver(seconds, std::move(event));
}

void SimulatedAdNetwork::Post(std::function<void()> event) {
  if (auto* engine = engine::Service<engine::Engine>()) engine->Post(std::move(event));
}

void SimulatedAdNetwork::Initialize(std::function<void()> done) {
  ++initializations_;
  engine::Log::Info("Ad network: starting");
  After(settings_.initLatency, [done = std::move(done)] {
    engine::Log::Info("Ad network: ready");
    if (done) done();
  });
}

// Draws only for a fill strictly between 0 and 1, so formats set to always or never do not shift
// the sequence. With a fill of 0.25, a draw of 0.1 is filled and one of 0.4 is not.
bool SimulatedAdNetwork::Filled(AdFormat format) {
  const double fill = settings_[format].fill;
  if (fill >= 1.0) return true;
  if (fill <= 0.0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(fillDraws_) < fill;
}

AdNetwork::AdId SimulatedAdNetwork::Load(const AdLoad& load, std::function<void()> loaded,
                                         std::function<void(const LoadAdError&)> failed) {
  const AdId id = next_++;
  requests_.push_back({load.format, load.unitId, load.request.extras(), load.childDirected});
  engine::Log::Info(fmt::format("Ad network: {} request for unit {}, extras {}, child-directed tag {}",
                                FormatKey(load.format), load.unitId, ExtrasText(load.request.extras()),
                                TagName(load.childDirected)));
  // Stored before the answer is due, so the ad can be released or have its visibility set while it
  // loads.
  ads_[id] = Entry{load.format, load};
  // Decided at the request, so the draws follow the order of the loads and not the order in which
  // their latencies run out.
  const bool filled = Filled(load.format);
  std::weak_ptr<SimulatedAdNetwork> weak = weak_from_this();
  After(settings_[load.format].latency, [weak, id, filled, loaded = std::move(loaded), failed = std::move(failed)] {
    if (auto network = weak.lock()) network->Arrive(id, filled, loaded, failed);
  });
  return id;
}

void SimulatedAdNetwork::Arrive(AdId ad, bool filled, const std::function<void()>& loaded,
                                const std::function<void(const LoadAdError&)>& failed) {
  const auto it = ads_.find(ad);
  if (it == ads_.end()) return;  // released while it loaded
  Entry& entry = it->second;
  if (!filled) {
    // Built before the erase, because `entry` refers into the element that is about to go.
    const LoadAdError error{{settings_[entry.format].error}};
    ads_.erase(it);
    if (failed) failed(error);
    return;
  }
  entry.loaded = true;
  if (entry.format == AdFormat::Banner) {
    entry.view = MakeBannerStrip(entry);
    entry.view->SetActive(entry.visible);
  }
  // Called last: the callback may release this very ad, after which `entry` would dangle.
  if (loaded) loaded();
}

// The wish is stored even before the strip exists, and Arrive applies it. A banner hidden while
// loading therefore arrives hidden.
void SimulatedAdNetwork::SetBannerVisible(AdId ad, bool visible) {
  const auto it = ads_.find(ad);
  if (it == ads_.end() || it->second.format != AdFormat::Banner) return;
  it->second.visible = visible;
  if (it->second.view) it->second.view->SetActive(visible);
}

// Unknown ids are ignored, so releasing twice does nothing. A full-screen ad on screen has already
// left ads_ and is not closed by this.
void SimulatedAdNetwork::Release(AdId ad) {
  const auto it = ads_.find(ad);
  if (it == ads_.end()) return;
  if (it->second.view && host_) engine::Destroy(it->second.view);
  ads_.erase(it);
}

bool SimulatedAdNetwork::IsReady(AdId ad) const {
  const auto it = ads_.find(ad);
  return it != ads_.end() && it->second.loaded;
}

std::optional<AdFormat> SimulatedAdNetwork::showing() const {
  if (!showing_) return std::nullopt;
  return showing_->format;
}

std::vector<SceneObject*> SimulatedAdNetwork::VisibleBanners() const {
  // Ids count up and the map is sorted by id, which gives the load order.
  std::vector<SceneObject*> banners;
  for (const auto& [id, entry] : ads_)
    if (entry.view && entry.view->activeInHierarchy()) banners.push_back(entry.view);
  return banners;
}

void SimulatedAdNetwork::Present(AdId ad, FullScreenListener listener) {
  const auto it = ads_.find(ad);
  // Failures are posted like the other events, so the caller never hears back from inside Present.
  // The callback is copied because `listener` ends with this call.
  const auto fail = [this, &listener](const std::string& message) {
    if (auto failedToShow = listener.failedToShow) Post([failedToShow, message] { failedToShow(AdError{message}); });
  };
  if (it == ads_.end() || !it->second.loaded || it->second.format == AdFormat::Banner) {
    fail("The ad is not loaded or was already shown");
    return;
  }
  // The refused ad stays in ads_ and can be presented once the current one has closed.
  if (showing_) {
    fail("Another full-screen ad is on screen");
    return;
  }
  // Format and unit are copied out first, since the erase below destroys the entry.
  const AdFormat format = it->second.format;
  const std::string unitId = it->second.load.unitId;
  ads_.erase(it);  // a full-screen ad shows once
  engine::Log::Info(fmt::format("Ad network: showing the {} of unit {}", FormatKey(format), unitId));

  showing_ = Showing{ad, format, std::move(listener), nullptr, {}};
  WatchBackKey();
  engine::Text* countdown = nullptr;
  showing_->view = MakeFullScreenView(format, unitId, &countdown);
  // The listener was moved into showing_, so the events must be read from there and no longer from
  // the parameter.
  const auto& events = showing_->listener;
  if (auto opened = events.opened) Post(opened);
  if (auto impression = events.impression) Post(impression);
  if (auto paid = events.paid) Post([paid, value = settings_.paid] { paid(value); });
  if (format == AdFormat::Rewarded && countdown)
    showing_->routines.push_back(Host().Countdown(countdown, settings_.rewardSeconds, weak_from_this()));
  if (options_.closeByItself && settings_.headlessCloseSeconds > 0)
    showing_->routines.push_back(Host().CloseAfter(settings_.headlessCloseSeconds, weak_from_this()));
}

void SimulatedAdNetwork::CloseFullScreen() {
  if (!showing_) return;
  // Moved out and reset first, so that a second close, from the button, the key or the timer,
  // finds nothing showing and posts no second closed event.
  Showing closing = std::move(*showing_);
  showing_.reset();
  if (host_) {
    // Timers stop before the view goes, because the countdown writes to a label inside it. This is
    // also why closing early earns no reward, and why an old timer cannot close the next ad.
    for (auto id : closing.routines) host_->StopRoutine(id);
    if (closing.view) engine::Destroy(closing.view);
  }
  engine::Log::Info(fmt::format("Ad network: the {} was closed", FormatKey(closing.format)));
  if (auto closed = closing.listener.closed) Post(closed);
}

SceneObject* SimulatedAdNetwork::MakeBannerStrip(const Entry& entry) {
  const auto& size = entry.load.size;
  const float w = static_cast<float>(size.PixelWidth()), h = static_cast<float>(size.PixelHeight());
  const bool top = entry.load.position == AdPosition::Top;
  // A full-width banner spans the screen's width, and keeps spanning it when the layout widens
  // (a board that fills a resized window).
  const bool full = size.width == AdSize::FullWidth;
  // Used for both anchors and the pivot, so the strip sits flush with its edge and grows inwards.
  const float y = top ? 0.0f : 1.0f;
  auto* strip = Box("TestBanner", Host().gameObject(), {full ? 0.0f : 0.5f, y}, {full ? 1.0f : 0.5f, y}, {0.5f, y},
                    {0, 0}, {full ? 0.0f : w, h});
  strip->AddComponent<engine::Image>()->color = kBannerColour;
  // For a full-width banner the label's width is worked back from pixels using the height's scale.
  // If 50 units are 150 pixels high, the scale is 3, and 1080 pixels are shown as 360.
  const int shownWidth =
      size.width == AdSize::FullWidth ? static_cast<int>(std::lround(w / (h / size.height))) : size.width;
  Label("TestBannerLabel", strip, {0, 0}, {1, 1}, {0, 0}, {0, 0},
        fmt::format("Test ad · banner {}×{}", shownWidth, size.height), std::max(24, static_cast<int>(h * 0.3f)),
        kInkColour, true);
  return strip;
}

// Sets `countdown` only for a rewarded ad; the caller must start it at null, as Present tests it
// afterwards.
SceneObject* SimulatedAdNetwork::MakeFullScreenView(AdFormat format, const std::string& unitId,
                                                    engine::Text** countdown) {
  auto* view = Box("TestFullScreenAd", Host().gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  view->AddComponent<engine::Image>()->color = kFullScreenColour;
  Label("TestAdTitle", view, {0, 0.3f}, {1, 0.3f}, {0, 0}, {0, 160}, "Test ad", 120, kBannerColour, true);
  Label("TestAdFormat", view, {0, 0.42f}, {1, 0.42f}, {0, 0}, {0, 100}, FormatTitle(format), 64, kWhite);
  Label("TestAdUnit", view, {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 60}, "unit " + unitId, 32, {0.7f, 0.7f, 0.75f, 1});
  if (format == AdFormat::Rewarded)
    *countdown = Label("TestAdCountdown", view, {0, 0.6f}, {1, 0.6f}, {0, 0}, {0, 80}, "", 48, kWhite);

  // Anchored and pivoted at the top right corner: 40 in from the right and 60 down. On a canvas
  // 1080 wide it covers x from 800 to 1040.
  auto* close = Box("TestAdClose", view, {1, 0}, {1, 0}, {1, 0}, {-40, 60}, {240, 120});
  close->AddComponent<engine::Image>()->color = kBannerColour;
  // A weak pointer, because the network's destructor leaves the host object and this button in
  // place.
  std::weak_ptr<SimulatedAdNetwork> weak = weak_from_this();
  close->AddComponent<engine::Button>()->onClick.AddListener([weak] {
    if (auto network = weak.lock()) network->CloseFullScreen();
  });
  Label("TestAdCloseLabel", close, {0, 0}, {1, 1}, {0, 0}, {0, 0}, "Close", 48, kInkColour, true);
  return view;
}

}  // namespace ads::sdk
