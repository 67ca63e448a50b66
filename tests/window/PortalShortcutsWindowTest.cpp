// Global hotkeys through the desktop portal, against a portal of the test's own on a private
// session bus: the settings file's hotkeys are bound in a session of the app's (ids, descriptions,
// preferred triggers), the portal's activation of an id plays its icon, the icon menu shows the
// trigger the portal says it assigned, and a chord set through the menu is bound again. Without a
// portal, or without a bus at all, the X11 grabs are used as before.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "XvfbFixture.h"
#include "support/PrivateSessionBus.h"

namespace fs = std::filesystem;

namespace {

using Options = std::map<std::string, sdbus::Variant>;
using Shortcut = sdbus::Struct<std::string, Options>;

constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";

// The portal, on a connection and thread of its own: it records what it is asked and answers
// through each request's Response signal after the call's reply, as a portal does. It binds every
// shortcut asked for, showing the trigger `shows` has for its id (none when it has none), but those
// whose preferred trigger is one of `refuses`, which it leaves out.
class FakePortal {
 public:
  struct Bound {
    std::string session;
    std::vector<std::array<std::string, 3>> shortcuts;  // id, description, preferred trigger
  };

  FakePortal(const std::string& address, std::map<std::string, std::string> shows, std::set<std::string> refuses = {})
      : shows_(std::move(shows)),
        refuses_(std::move(refuses)),
        connection_(sdbus::createSessionBusConnectionWithAddress(address)) {
    object_ = sdbus::createObject(*connection_, "/org/freedesktop/portal/desktop");
    object_->registerMethod("CreateSession")
        .onInterface(kShortcuts)
        .implementedAs([this](sdbus::Result<sdbus::ObjectPath>&& result, Options options) {
          const std::string session = Handle("session", options.at("session_handle_token").get<std::string>());
          {
            std::lock_guard lock(mutex_);
            sessions_.push_back(session);
          }
          Respond(std::move(result), options, {{"session_handle", sdbus::Variant(session)}});
        });
    object_->registerMethod("BindShortcuts")
        .onInterface(kShortcuts)
        .implementedAs([this](sdbus::Result<sdbus::ObjectPath>&& result, sdbus::ObjectPath session,
                              std::vector<Shortcut> shortcuts, std::string, Options options) {
          Bound bound{session, {}};
          std::vector<Shortcut> assigned;
          for (const auto& shortcut : shortcuts) {
            const auto& about = shortcut.get<1>();
            const auto text = [&](const char* key) {
              return about.contains(key) ? about.at(key).get<std::string>() : std::string();
            };
            bound.shortcuts.push_back({shortcut.get<0>(), text("description"), text("preferred_trigger")});
            if (refuses_.contains(text("preferred_trigger"))) continue;
            Options shown{{"description", sdbus::Variant(text("description"))}};
            if (shows_.contains(shortcut.get<0>()))
              shown["trigger_description"] = sdbus::Variant(shows_.at(shortcut.get<0>()));
            assigned.emplace_back(shortcut.get<0>(), shown);
          }
          {
            std::lock_guard lock(mutex_);
            binds_.push_back(bound);
          }
          Respond(std::move(result), options, {{"shortcuts", sdbus::Variant(assigned)}});
        });
    object_->registerProperty("version").onInterface(kShortcuts).withGetter([] { return std::uint32_t{2}; });
    object_->registerSignal("Activated")
        .onInterface(kShortcuts)
        .withParameters<sdbus::ObjectPath, std::string, std::uint64_t, Options>();
    object_->finishRegistration();
    connection_->requestName("org.freedesktop.portal.Desktop");
    connection_->enterEventLoopAsync();
  }
  ~FakePortal() { connection_->leaveEventLoop(); }

  std::vector<std::string> sessions() const {
    std::lock_guard lock(mutex_);
    return sessions_;
  }
  std::vector<Bound> binds() const {
    std::lock_guard lock(mutex_);
    return binds_;
  }
  // The desktop's key for `id` pressed, in the session of the last binding.
  void Activate(const std::string& id) {
    object_->emitSignal("Activated")
        .onInterface(kShortcuts)
        .withArguments(sdbus::ObjectPath(binds().back().session), id, std::uint64_t{0}, Options{});
  }

 private:
  // The portal's handle of a request or session: its kind, the caller's name, the caller's token.
  std::string Handle(const std::string& kind, const std::string& token) const {
    std::string sender = object_->getCurrentlyProcessedMessage()->getSender();
    sender.erase(0, 1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    return "/org/freedesktop/portal/desktop/" + kind + "/" + sender + "/" + token;
  }
  void Respond(sdbus::Result<sdbus::ObjectPath>&& result, const Options& options, const Options& results) {
    const std::string handle = Handle("request", options.at("handle_token").get<std::string>());
    result.returnResults(sdbus::ObjectPath(handle));
    auto request = sdbus::createObject(*connection_, handle);
    request->emitSignal("Response")
        .onInterface("org.freedesktop.portal.Request")
        .withArguments(std::uint32_t{0}, results);
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }

  const std::map<std::string, std::string> shows_;
  const std::set<std::string> refuses_;
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> object_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<sdbus::IObject>> requests_;
  std::vector<std::string> sessions_;
  std::vector<Bound> binds_;
};

class PortalShortcutsWindowTest : public windowtest::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped()) return;
    if (!testsupport::PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is needed (scripts/install-deps)";
  }
  std::string Settings() const {
    std::stringstream saved;
    saved << std::ifstream(SettingsFile()).rdbuf();
    return saved.str();
  }
  void WriteSettings(const std::string& json) const {
    fs::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile()) << json;
  }
  std::vector<std::string> Args() const {
    return {"--log-level",  "debug",
            "--seed",       "1",
            "--ads-config", "none",
            "--data-dir",   (dir_ / "data").string(),
            "--script",     (dir_ / "script.txt").string()};
  }
};

// The portal's session gets the settings file's hotkeys; an activation plays its icon, but not one
// of a shortcut the portal left unbound; the menu shows the portal's trigger; the menu's chord is
// bound again in a new session.
TEST_F(PortalShortcutsWindowTest, TheBoardsHotkeysAreThePortalsShortcutsAndTheMenuShowsWhatItAssigned) {
  testsupport::PrivateSessionBus bus(dir_ / "session-bus");
  ASSERT_FALSE(bus.address().empty()) << bus.log();
  FakePortal portal(bus.address(), {{"boing", "Shift+F9"}}, {"CTRL+ALT+l"});
  WriteSettings(R"({"hotkeys": {"boing": "F9", "laser": "Ctrl+Alt+L"}})");
  // The menu of boing shows the portal's trigger, laser's the chord the portal refused; then
  // laser's "Hotkey…" (the fourth row) takes Ctrl+F6.
  std::ofstream(dir_ / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 0.5\nawait-command 60\n"
                                        "right-tap boing\nwait 0.2\nexpect \"Shift+F9\"\nkey Escape\n"
                                        "right-tap laser\nwait 0.2\nexpect \"Ctrl+Alt+L (not bound)\"\nkey Down\nkey "
                                        "Down\nkey Down\nkey Return\nkey ctrl+F6\n"
                                        "await-command 60\nquit\n";
  StartApp("app", Args(), {{"SDL_AUDIODRIVER", "dummy"}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});

  ASSERT_TRUE(windowtest::WaitFor([&] { return portal.binds().size() == 1; }, 30)) << AppLog();
  const auto first = portal.binds().front();
  ASSERT_EQ(portal.sessions().size(), 1u);
  EXPECT_EQ(first.session, portal.sessions().front());
  using Row = std::array<std::string, 3>;
  EXPECT_EQ(first.shortcuts, (std::vector<Row>{{"boing", "Play Boing", "F9"}, {"laser", "Play Laser", "CTRL+ALT+l"}}));

  ASSERT_TRUE(
      windowtest::WaitFor([&] { return AppLogCount("the desktop did not bind Ctrl+Alt+L for laser") == 1; }, 20))
      << AppLog();
  // Taken in order: once boing plays, laser's activation has been taken too.
  portal.Activate("laser");
  portal.Activate("boing");
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("clips/boing.wav") == 1; }, 20)) << AppLog();
  EXPECT_EQ(AppLogCount("shortcuts: activated boing"), 1u);
  EXPECT_EQ(AppLogCount("clips/laser.wav"), 0u) << "an unbound shortcut played:\n" << AppLog();
  EXPECT_EQ(AppLogCount(": grabbed"), 0u) << "X11 grabs were made beside the portal:\n" << AppLog();

  ASSERT_EQ(RunCommand("stop-all"), 0) << AppLog();
  ASSERT_TRUE(windowtest::WaitFor([&] { return portal.binds().size() == 2; }, 30)) << AppLog();
  const auto second = portal.binds().back();
  EXPECT_EQ(second.shortcuts, (std::vector<Row>{{"boing", "Play Boing", "F9"}, {"laser", "Play Laser", "CTRL+F6"}}));
  EXPECT_EQ(portal.sessions().size(), 2u) << "the new set was bound in the old session";
  EXPECT_EQ(second.session, portal.sessions().back());
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("Ctrl+F6 plays Laser") == 1; }, 20)) << AppLog();
  EXPECT_NE(Settings().find("\"laser\": \"Ctrl+F6\""), std::string::npos) << Settings();

  ASSERT_EQ(RunCommand("stop-all"), 0) << AppLog();
  EXPECT_EQ(WaitForApp(40), 0) << "the menu did not show the portal's trigger:\n" << AppLog();
}

// No session bus, or one without the portal: the settings file's hotkey is grabbed on X11 and its
// key plays, and the app says once why the portal is not used.
TEST_F(PortalShortcutsWindowTest, WithoutThePortalTheX11GrabsAreUsed) {
  const struct {
    bool bus;
    const char* says;
  } cases[] = {
      {false, "desktop bus: no session bus"},
      {true, "shortcuts: the desktop portal offers no global shortcuts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::optional<testsupport::PrivateSessionBus> bus;
    std::map<std::string, std::optional<std::string>> env{{"SDL_AUDIODRIVER", "dummy"}};
    if (c.bus) {
      bus.emplace(dir_ / "session-bus");
      ASSERT_FALSE(bus->address().empty()) << bus->log();
      env["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
    }
    WriteSettings(R"({"hotkeys": {"boing": "F9"}})");
    std::ofstream(dir_ / "script.txt") << "wait 0.5\nawait-command 60\nquit\n";
    StartApp(c.bus ? "with-bus" : "without-bus", Args(), env);
    ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("hotkey F9 for boing: grabbed") == 1; }, 30)) << AppLog();
    X({"key", "F9"});
    ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("hotkey pressed for boing") == 1; }, 20)) << AppLog();
    EXPECT_EQ(AppLogCount(c.says), 1u) << AppLog();
    ASSERT_EQ(RunCommand("stop-all"), 0) << AppLog();
    EXPECT_EQ(WaitForApp(40), 0) << AppLog();
  }
}

}  // namespace
