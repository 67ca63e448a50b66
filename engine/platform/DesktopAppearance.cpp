// The desktop's colour scheme through the Settings portal.
#include "engine/platform/DesktopAppearance.h"

#include <atomic>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

}  // namespace

// Owned by the DesktopAppearance alone; every handler holds it weakly. The proxy keeps the signal
// handler, and State keeps the proxy, so a strong reference in that handler would be a cycle that
// never ends.
struct DesktopAppearance::State {
  Engine& engine;
  // Main thread only; cleared by the destructor, so a post that comes after it reports nothing.
  std::function<void(ColourScheme)> report;
  // Loop thread only.
  std::unique_ptr<sdbus::IProxy> proxy;
  // A change came before the first read's reply: the reply is older, and is dropped.
  std::atomic<bool> changed{false};

  explicit State(Engine& e, std::function<void(ColourScheme)> r) : engine(e), report(std::move(r)) {}

  // Carries a value from the loop's thread to the main one. The posted call holds the state
  // weakly, so a value still queued when the owner goes does not keep it alive and is dropped.
  static void Hand(const std::shared_ptr<State>& state, ColourScheme value) {
    std::weak_ptr<State> weak = state;
    state->engine.Post([weak, value] {
      if (auto alive = weak.lock(); alive && alive->report) alive->report(value);
    });
  }
};

// Looks for the number directly, then one variant deeper, and no further. A uint32 1 gives 1 in
// either form; an int32 1, a string or an sdbus error gives 0.
ColourScheme DesktopAppearance::FromVariant(const sdbus::Variant& value) {
  try {
    if (value.containsValueOfType<std::uint32_t>()) return value.get<std::uint32_t>();
    if (value.containsValueOfType<sdbus::Variant>()) {
      const auto inner = value.get<sdbus::Variant>();
      if (inner.containsValueOfType<std::uint32_t>()) return inner.get<std::uint32_t>();
    }
  } catch (const sdbus::Error&) {
  }
  return 0;
}

DesktopAppearance::DesktopAppearance(DesktopBus& bus, Engine& engine, std::function<void(ColourScheme)> report)
    : bus_(bus), state_(std::make_shared<State>(engine, std::move(report))) {
  std::weak_ptr<State> weak = state_;
  bus_.Run([weak](sdbus::IConnection& connection) {
    auto state = weak.lock();
    if (!state) return;
    try {
      state->proxy = sdbus::createProxy(connection, kPortal, kPortalPath);
      // The signal is subscribed before the first read is sent, so that a change between the two
      // is not missed.
      state->proxy->uponSignal("SettingChanged")
          .onInterface(kSettings)
          .call([weak](const std::string& space, const std::string& key, const sdbus::Variant& value) {
            auto alive = weak.lock();
            // The portal sends this signal for its other settings too; both names must match.
            if (!alive || space != kNamespace || key != kKey) return;
            // Set before the value is handed over: a reply to ReadOne or Read handled later sees
            // it and reports nothing, so the older value cannot overwrite this one.
            alive->changed = true;
            const ColourScheme scheme = FromVariant(value);
            Log::Info("theme: the desktop's colour scheme changed to " + std::to_string(scheme));
            State::Hand(alive, scheme);
          });
      state->proxy->finishRegistration();
      // The older portals have Read only, whose value is a variant in a variant.
      auto readOld = [weak] {
        auto alive = weak.lock();
        if (!alive || !alive->proxy) return;
        alive->proxy->callMethodAsync("Read")
            .onInterface(kSettings)
            .withArguments(std::string(kNamespace), std::string(kKey))
            .uponReplyInvoke([weak](const sdbus::Error* error, sdbus::Variant value) {
              auto alive = weak.lock();
              if (!alive || alive->changed) return;
              if (error) Log::Info("theme: the desktop's colour scheme is not known (" + error->getName() + ")");
              State::Hand(alive, error ? 0 : FromVariant(value));
            });
      };
      state->proxy->callMethodAsync("ReadOne")
          .onInterface(kSettings)
          .withArguments(std::string(kNamespace), std::string(kKey))
          .uponReplyInvoke([weak, readOld](const sdbus::Error* error, sdbus::Variant value) {
            auto alive = weak.lock();
            if (!alive || alive->changed) return;
            // Any error leads to the older call, not just an unknown method. Nothing is reported
            // until Read has answered.
            if (error) {
              readOld();
              return;
            }
            State::Hand(alive, FromVariant(value));
          });
    } catch (const sdbus::Error& e) {
      Log::Info(std::string("theme: the desktop's settings portal cannot be asked: ") + e.what());
      state->proxy.reset();
      // The owner still gets its first value when the portal cannot be asked.
      State::Hand(state, 0);
    }
  });
}

DesktopAppearance::~DesktopAppearance() {
  // Posts run on this same thread, so none can be in the middle of calling it, and those still
  // queued find it empty.
  state_->report = nullptr;
  std::weak_ptr<State> weak = state_;
  // state_ still holds the state during the wait, so the lock succeeds and the proxy ends on the
  // loop's thread rather than with the state on this one.
  bus_.RunAndWait([weak](sdbus::IConnection&) {
    if (auto state = weak.lock()) state->proxy.reset();
  });
}

}  // namespace engine
