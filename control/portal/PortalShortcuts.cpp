// The portal's global shortcuts on the session bus: the question whether it has them, one session
// per set of bindings, the Request objects' responses, the activations.
#include "control/portal/PortalShortcuts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "app/BoardListing.h"
#include "engine/core/Log.h"

namespace control {
namespace {

using engine::Key;
using Options = std::map<std::string, sdbus::Variant>;
using Shortcut = sdbus::Struct<std::string, Options>;

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// What a trigger the desktop describes may take up in the menu.
constexpr std::size_t kMaxTriggerBytes = 48;

// The letters, digits and function keys are computed from their distance to the first of the run,
// so each run must stay contiguous in engine::Key: A + 2 gives "c", F1 + 8 gives "F9". Letters
// come out in lower case.
std::string KeysymName(Key key) {
  const int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) return std::string(1, static_cast<char>('a' + (k - static_cast<int>(Key::A))));
  if (key >= Key::Num0 && key <= Key::Num9)
    return std::string(1, static_cast<char>('0' + (k - static_cast<int>(Key::Num0))));
  if (key >= Key::F1 && key <= Key::F12) return "F" + std::to_string(1 + k - static_cast<int>(Key::F1));
  switch (key) {
    case Key::Escape: return "Escape";
    case Key::Return: return "Return";
    case Key::Space: return "space";
    case Key::Backspace: return "BackSpace";
    case Key::Tab: return "Tab";
    case Key::Delete: return "Delete";
    case Key::Left: return "Left";
    case Key::Right: return "Right";
    case Key::Up: return "Up";
    case Key::Down: return "Down";
    case Key::Home: return "Home";
    case Key::End: return "End";
    case Key::PageUp: return "Page_Up";
    case Key::PageDown: return "Page_Down";
    case Key::Menu: return "Menu";
    default: return std::string(engine::KeyName(key));
  }
}

// A bus path's element from a unique name (":1.42" -> "1_42"), as the portal makes its handles.
std::string SenderElement(std::string unique) {
  if (!unique.empty() && unique.front() == ':') unique.erase(0, 1);
  std::replace(unique.begin(), unique.end(), '.', '_');
  return unique;
}

// A text from another program, fit to be shown in the menu: valid UTF-8 without control
// characters, cut between characters.
std::string Shown(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, since they are parts of multi-byte characters. The
    // comparison needs the unsigned value because char may be signed.
    out += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  if (out.size() > kMaxTriggerBytes) {
    // out[cut] is the first byte to go. While it is a continuation byte the cut moves back, so a
    // three-byte character at 46 to 48 is dropped whole and 46 bytes remain.
    std::size_t cut = kMaxTriggerBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) --cut;
    out.resize(cut);
  }
  return board::ValidUtf8(out);
}

// A missing key and a value of another type both give "", so callers test for emptiness alone. An
// object path is taken as text too, which lets a session handle come in either type.
std::string StringIn(const Options& options, const std::string& key) {
  const auto it = options.find(key);
  if (it == options.end()) return "";
  const sdbus::Variant& value = it->second;
  if (value.containsValueOfType<std::string>()) return value.get<std::string>();
  if (value.containsValueOfType<sdbus::ObjectPath>()) return value.get<sdbus::ObjectPath>();
  return "";
}

// The triggers of a portal's list of shortcuts, by id.
std::map<std::string, std::string> TriggersOf(const std::vector<Shortcut>& shortcuts) {
  std::map<std::string, std::string> triggers;
  for (const auto& shortcut : shortcuts)
    triggers[shortcut.get<0>()] = Shown(StringIn(shortcut.get<1>(), "trigger_description"));
  return triggers;
}

}  // namespace

// The modifiers come out in the table's order, whatever the chord: Shift, Super and F5 give
// "SHIFT+LOGO+F5".
std::string PortalTrigger(const HotkeyChord& chord) {
  static constexpr std::array<std::pair<HotkeyModifier, const char*>, 4> kNames{
      {{kCtrl, "CTRL"}, {kShift, "SHIFT"}, {kAlt, "ALT"}, {kSuper, "LOGO"}}};
  std::string trigger;
  for (const auto& [bit, name] : kNames)
    if (chord.modifiers & bit) trigger += std::string(name) + "+";
  return trigger + KeysymName(chord.key);
}

// Everything the portal work needs, touched on the bus's loop thread only and so without locks.
// Ask leads to Listen and Start; Start takes the queued job through CreateSession, BindAll and
// Finish, and Finish calls Start again for whatever was queued meanwhile. The handlers hold a
// plain `this`, so End must destroy the proxies before the state goes.
struct PortalShortcuts::State {
  // A request's answer: the Response's code (0 done, 1 cancelled, 2 failed) and results.
  using Responded = std::function<void(std::uint32_t code, const Options& results)>;
  struct Job {
    std::vector<HotkeyBinding> bindings;
    std::vector<Answered> answers;
  };

  State(engine::DesktopBus& bus, Hooks hooks) : bus(bus), hooks(std::move(hooks)) {}

  void Ask(sdbus::IConnection& connection) {
    // Needed before the first request, because the path of a Request object contains it.
    sender = SenderElement(connection.getUniqueName());
    portal = sdbus::createProxy(connection, kPortal, kPortalPath);
    portal->callMethodAsync("Get")
        .onInterface(kProperties)
        .withArguments(std::string(kShortcuts), std::string("version"))
        .withTimeout(std::chrono::duration<double>(kAskSeconds))
        .uponReplyInvoke([this](const sdbus::Error* error, sdbus::Variant value) {
          // An error, a timeout and a value of the wrong type all leave this empty, and all count
          // as not offered.
          std::optional<unsigned> version;
          if (!error && value.containsValueOfType<std::uint32_t>()) version = value.get<std::uint32_t>();
          if (version) {
            engine::Log::Info("shortcuts: the desktop portal offers global shortcuts (version " +
                              std::to_string(*version) + ")");
            // Must come before Start, which does nothing until `signals` is set.
            Listen();
          } else {
            engine::Log::Info("shortcuts: the desktop portal offers no global shortcuts (" +
                              (error ? error->getName() + ": " + error->getMessage() : std::string("no version")) +
                              ")");
          }
          // Start and Queue read these flags, so they are set before any waiting job is looked at.
          offered = version.has_value();
          answered = true;
          if (hooks.offered) hooks.offered(version);
          if (offered) Start();
          else AnswerWaiting();
        });
  }

  // The portal's signals, on a proxy of their own (the first one answered the question only).
  void Listen() {
    auto listener = sdbus::createProxy(portal->getConnection(), kPortal, kPortalPath);
    listener->uponSignal("Activated")
        .onInterface(kShortcuts)
        .call([this](const sdbus::ObjectPath& from, const std::string& id, std::uint64_t, const Options&) {
          // Drops signals of other sessions, among them late ones from a session that has just
          // been closed.
          if (from != session) return;
          // The shortcut's id is the icon. `bound` is filled in Finish, so an activation that
          // arrives before the binding is settled finds nothing.
          const auto it = std::find_if(bound.begin(), bound.end(), [&](const auto& b) { return b.icon == id; });
          if (it == bound.end()) return;
          engine::Log::Debug("shortcuts: activated " + id);
          if (hooks.fired) hooks.fired(*it);
        });
    listener->uponSignal("ShortcutsChanged")
        .onInterface(kShortcuts)
        .call([this](const sdbus::ObjectPath& from, const std::vector<Shortcut>& shortcuts) {
          if (from != session) return;
          if (hooks.assigned) hooks.assigned(TriggersOf(shortcuts));
        });
    // The handlers have to be registered before this call, which puts the subscriptions in force.
    listener->finishRegistration();
    signals = std::move(listener);
  }

  // Only the newest set waits, but the answers pile up: if A and then B are queued while another
  // job runs, only B is bound, and both callers get B's refusals.
  void Queue(std::vector<HotkeyBinding> bindings, Answered answered) {
    if (!queued) queued.emplace();
    queued->bindings = std::move(bindings);
    if (answered) queued->answers.push_back(std::move(answered));
    // Before the portal has answered, the job stays queued: Start returns at once because
    // `offered` is still false.
    if (this->answered && !offered) return AnswerWaiting();
    Start();
  }

  // The portal does not bind: whatever waits is answered with nothing refused (and nothing bound).
  void AnswerWaiting() {
    if (!queued) return;
    // The job is taken out first, so the slot is free again before any answer runs.
    const Job job = std::exchange(queued, std::nullopt).value();
    for (const auto& answer : job.answers) answer({});
  }

  // May be called at any time: it does nothing while a job runs, while none waits, or before the
  // portal has offered shortcuts.
  void Start() {
    if (busy || !offered || !queued || !signals) return;
    busy = true;
    job = std::exchange(queued, std::nullopt).value();
    // This also clears `bound`, so no shortcut fires between the old set and the new one.
    CloseSession();
    // An empty set means unbind all: closing the old session has done that, and no new one is
    // made.
    if (job.bindings.empty()) return Finish({}, {});
    // The counter is never reset, so no two requests share a path. One job uses two numbers:
    // soundboard_1 for the session, soundboard_2 for the binding.
    const std::string token = "soundboard_" + std::to_string(++tokens);
    Options options;
    options["handle_token"] = sdbus::Variant(token);
    options["session_handle_token"] = sdbus::Variant(token);
    Request(
        "CreateSession", token,
        [this](std::uint32_t code, const Options& results) {
          // A success without a handle is treated as a failure, since BindShortcuts and Close both
          // need the session's path.
          const std::string handle = StringIn(results, "session_handle");
          if (code != 0 || handle.empty()) {
            engine::Log::Error("shortcuts: the desktop portal made no session (response " + std::to_string(code) + ")");
            return Finish(job.bindings, {});
          }
          session = handle;
          BindAll();
        },
        options);
  }

  void BindAll() {
    std::vector<Shortcut> shortcuts;
    for (const auto& binding : job.bindings) {
      Options about;
      about["description"] = sdbus::Variant(binding.description.empty() ? "Play " + binding.icon : binding.description);
      // Only a wish: the desktop may assign another trigger, and the one it reports is what the
      // `assigned` hook gets.
      about["preferred_trigger"] = sdbus::Variant(PortalTrigger(binding.chord));
      shortcuts.emplace_back(binding.icon, std::move(about));
    }
    const std::string token = "soundboard_" + std::to_string(++tokens);
    Options options;
    options["handle_token"] = sdbus::Variant(token);
    Request(
        "BindShortcuts", token,
        [this](std::uint32_t code, const Options& results) {
          if (code != 0) {
            engine::Log::Error(std::string("shortcuts: the desktop did not bind the shortcuts (") +
                               (code == 1 ? "cancelled" : "failed") + ")");
            return Finish(job.bindings, {});
          }
          // If the response has no readable list this stays empty, and every binding below counts
          // as refused.
          std::map<std::string, std::string> triggers;
          if (const auto it = results.find("shortcuts");
              it != results.end() && it->second.containsValueOfType<std::vector<Shortcut>>())
            triggers = TriggersOf(it->second.get<std::vector<Shortcut>>());
          std::vector<HotkeyBinding> refused;
          for (const auto& binding : job.bindings) {
            const auto trigger = triggers.find(binding.icon);
            // The id's presence decides, not its text: a shortcut with an empty trigger
            // description is still bound.
            if (trigger == triggers.end()) {
              engine::Log::Error("shortcuts: the desktop did not bind " + ChordName(binding.chord) + " for " +
                                 binding.icon);
              refused.push_back(binding);
            } else {
              engine::Log::Debug("shortcuts: " + binding.icon + " bound, the desktop shows \"" + trigger->second +
                                 "\" for it");
            }
          }
          Finish(refused, triggers);
        },
        sdbus::ObjectPath(session), shortcuts, std::string(), options);
  }

  // The job is over: the bound ones kept for the activations, the triggers and the answers given.
  void Finish(const std::vector<HotkeyBinding>& refused, std::map<std::string, std::string> triggers) {
    // Keeps the job's bindings less the refused ones, compared as whole bindings. After a failure
    // `refused` is the entire job, so nothing stays bound.
    bound.clear();
    for (const auto& binding : job.bindings)
      if (std::find(refused.begin(), refused.end(), binding) == refused.end()) bound.push_back(binding);
    // Removes triggers for icons that are not bound, such as ids in the portal's list that this
    // job did not ask for.
    for (auto it = triggers.begin(); it != triggers.end();)
      it = std::any_of(bound.begin(), bound.end(), [&](const auto& b) { return b.icon == it->first; })
               ? std::next(it)
               : triggers.erase(it);
    if (hooks.assigned) hooks.assigned(std::move(triggers));
    // Must run before the job is cleared: on a failure `refused` refers to job.bindings itself and
    // would be emptied with it.
    for (const auto& answer : job.answers) answer(refused);
    job = {};
    // Start returns at once while `busy` is set, so it is cleared first. The chain ends when
    // nothing is queued.
    busy = false;
    Start();
  }

  // Calls `method` of the portal with `args`, the last of them the options holding `token` as
  // handle_token, having listened first on the Request object that token names, so that no
  // Response comes before its handler; a portal that names another handle is listened to there.
  template <typename... Args>
  void Request(const std::string& method, const std::string& token, Responded responded, const Args&... args) {
    // For the sender 1_42 and the token soundboard_3 this is
    // /org/freedesktop/portal/desktop/request/1_42/soundboard_3.
    const std::string expected = std::string(kPortalPath) + "/request/" + sender + "/" + token;
    // Shared because the response may come on the expected path or on another one, or the call
    // itself may fail.
    auto shared = std::make_shared<Responded>(std::move(responded));
    ListenFor(expected, shared);
    portal->callMethodAsync(method)
        .onInterface(kShortcuts)
        .withArguments(args...)
        .uponReplyInvoke([this, expected, shared, method](const sdbus::Error* error, sdbus::ObjectPath handle) {
          if (error) {
            engine::Log::Error("shortcuts: " + method + ": " + error->getName() + ": " + error->getMessage());
            // With the listener retired, a late Response on that path is ignored and cannot answer
            // a second time.
            Retire(expected);
            // A failed call is reported as code 2, so each caller handles it with the same branch
            // as a refusal by the portal.
            return (*shared)(2, {});
          }
          if (handle != expected && !requests.contains(handle)) {
            Retire(expected);
            ListenFor(handle, shared);
          }
        });
  }

  void ListenFor(const std::string& path, const std::shared_ptr<Responded>& responded) {
    auto request = sdbus::createProxy(portal->getConnection(), kPortal, path);
    request->uponSignal("Response")
        .onInterface(kRequest)
        .call([this, path, responded](std::uint32_t code, const Options& results) {
          // `requests` doubles as the record of what is still open: a path that is gone has had
          // its response.
          if (!requests.contains(path)) return;  // answered already
          // Comes before the handler, which may start the next request. The proxy itself lives on
          // until a later task, so the captured values remain valid during the call.
          Retire(path);
          (*responded)(code, results);
        });
    request->finishRegistration();
    requests[path] = std::move(request);
  }

  // A request's proxy goes in a later task of the loop, not inside its own handler.
  void Retire(const std::string& path) {
    const auto it = requests.find(path);
    if (it == requests.end()) return;
    // A lambda that holds a unique_ptr cannot be copied, one with a shared_ptr can. The empty task
    // exists only to keep the proxy alive until the loop runs it.
    std::shared_ptr<sdbus::IProxy> gone = std::move(it->second);
    requests.erase(it);
    bus.Run([gone](sdbus::IConnection&) {});
  }

  // A failure is only logged: the session is forgotten either way, so the next job can go on. No
  // reply is awaited, which keeps the loop from blocking.
  void CloseSession() {
    if (session.empty()) return;
    try {
      auto proxy = sdbus::createProxy(portal->getConnection(), kPortal, session);
      proxy->callMethod("Close").onInterface(kSession).dontExpectReply();
    } catch (const sdbus::Error& e) {
      engine::Log::Error("shortcuts: the old session did not close: " + e.getMessage());
    }
    session.clear();
    bound.clear();
  }

  // The session is closed first because that needs the connection of `portal`. Answers still
  // waiting are not called.
  void End() {
    CloseSession();
    requests.clear();
    signals.reset();
    portal.reset();
  }

  engine::DesktopBus& bus;
  Hooks hooks;
  // The connection's unique name in the form used in request paths.
  std::string sender;
  std::unique_ptr<sdbus::IProxy> portal;                           // the question and the calls
  std::unique_ptr<sdbus::IProxy> signals;                          // Activated, ShortcutsChanged
  std::map<std::string, std::unique_ptr<sdbus::IProxy>> requests;  // by request path
  // `answered` and not `offered` means the portal has none; neither set means the question is
  // still open.
  bool answered = false, offered = false, busy = false;
  // At most one job waits here; a later set overwrites its bindings.
  std::optional<Job> queued;
  Job job;  // the one under way while busy
  // The session's object path, empty when there is none.
  std::string session;
  std::vector<HotkeyBinding> bound;
  unsigned tokens = 0;
};

PortalShortcuts::PortalShortcuts(engine::DesktopBus& bus, Hooks hooks)
    : bus_(bus), state_(std::make_shared<State>(bus, std::move(hooks))) {
  // The task holds its own reference, so the state exists when the loop gets to it.
  bus_.Run([state = state_](sdbus::IConnection& connection) { state->Ask(connection); });
}

PortalShortcuts::~PortalShortcuts() {
  // Waits because the proxies must be gone from the loop's thread before this object lets go of
  // the state their handlers point to.
  bus_.RunAndWait([state = state_](sdbus::IConnection&) { state->End(); });
}

// The null function is left out in Queue, so nobody is told of refusals.
void PortalShortcuts::Bind(std::vector<HotkeyBinding> bindings) { BindThen(std::move(bindings), nullptr); }

void PortalShortcuts::BindThen(std::vector<HotkeyBinding> bindings, Answered answered) {
  bus_.Run([state = state_, bindings = std::move(bindings), answered = std::move(answered)](sdbus::IConnection&) {
    state->Queue(bindings, answered);
  });
}

}  // namespace control
