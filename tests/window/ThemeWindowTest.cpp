// The board's look after the desktop's colour scheme, in a real window: a Settings portal of the
// test's own, on a session bus of the test's own, answers "prefer dark", and later says the scheme
// changed to "prefer light"; the board's screenshots show the dark look, then the light one in the
// same run. The portal is a modern one (ReadOne) or an older one (Read only, its value a variant in
// a variant).
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "XvfbFixture.h"
#include "support/PrivateSessionBus.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;
using windowtest::WaitFor;

namespace {

constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// The desktop's Settings portal with one setting, org.freedesktop.appearance color-scheme, on its
// own connection and thread.
class FakeSettingsPortal {
 public:
  // An Older portal never registers ReadOne, so a call to it gets an error reply and the value can
  // only come from Read.
  enum class Kind { Modern, Older };
  // The event loop starts last, once the methods and the signal are registered. A call that
  // arrives after the name is taken waits until then, so no client meets a half-built object. The
  // scheme is set before any handler can run.
  FakeSettingsPortal(const std::string& address, Kind kind, std::uint32_t scheme) : scheme_(scheme) {
    connection_ = sdbus::createSessionBusConnectionWithAddress(address);
    connection_->requestName("org.freedesktop.portal.Desktop");
    object_ = sdbus::createObject(*connection_, "/org/freedesktop/portal/desktop");
    object_->registerMethod("Read").onInterface(kSettings).implementedAs(
        [this](const std::string& space, const std::string& key) {
          // Counted before the setting is looked up, so a read that ends in the NotFound error
          // counts too.
          ++reads_;
          return sdbus::Variant(sdbus::Variant(Value(space, key)));
        });
    if (kind == Kind::Modern)
      object_->registerMethod("ReadOne").onInterface(kSettings).implementedAs(
          [this](const std::string& space, const std::string& key) {
            ++reads_;
            return sdbus::Variant(Value(space, key));
          });
    object_->registerSignal("SettingChanged")
        .onInterface(kSettings)
        .withParameters<std::string, std::string, sdbus::Variant>();
    object_->finishRegistration();
    connection_->enterEventLoopAsync();
  }
  // The loop is stopped first, so no handler is running on the connection's thread when the object
  // and the counters it uses go away.
  ~FakeSettingsPortal() {
    connection_->leaveEventLoop();
    object_.reset();
  }
  // Runs on the test's thread while the loop may be answering reads. The new value is stored
  // before the signal goes out, so a client that reads again on SettingChanged gets the new
  // scheme, not the old one.
  void Change(std::uint32_t scheme) {
    scheme_ = scheme;
    object_->emitSignal("SettingChanged")
        .onInterface(kSettings)
        .withArguments(std::string("org.freedesktop.appearance"), std::string("color-scheme"), sdbus::Variant(scheme));
  }
  int reads() const { return reads_; }

 private:
  // Shared by both read methods. The exception thrown for any other namespace or key goes back to
  // the caller as a D-Bus error reply, and the portal keeps running.
  std::uint32_t Value(const std::string& space, const std::string& key) const {
    if (space != "org.freedesktop.appearance" || key != "color-scheme")
      throw sdbus::Error("org.freedesktop.portal.Error.NotFound", "no such setting");
    return scheme_;
  }
  // Atomic, as is the counter below, because the test's thread and the connection's thread both
  // use it without a lock.
  std::atomic<std::uint32_t> scheme_;
  std::atomic<int> reads_{0};
  // Declared before the object that is registered on it, so it is destroyed after that object.
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> object_;
};

class ThemeWindowTest : public windowtest::XvfbTest {};

TEST_F(ThemeWindowTest, TheBoardFollowsTheDesktopsColourSchemeWhileItRuns) {
  if (!testsupport::PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is needed (scripts/install-deps)";
  using Rgb = testsupport::Screenshot::Rgb;
  // A pixel of the top bar, of the board's background, and of the first (current) tab.
  const Rgb darkBar{0x1F, 0x20, 0x33}, lightBar{0xFF, 0xFF, 0xFF}, darkBack{0x2B, 0x2D, 0x42},
      lightBack{0xF4, 0xF5, 0xF9}, currentTab{0xC8, 0x29, 0x3B};
  for (const auto kind : {FakeSettingsPortal::Kind::Modern, FakeSettingsPortal::Kind::Older}) {
    const std::string what = kind == FakeSettingsPortal::Kind::Modern ? "ReadOne" : "Read only";
    // Each kind gets its own folder for board, bus, data, script and pictures, so the second pass
    // cannot pass on screenshots left by the first.
    const auto run = dir_ / (kind == FakeSettingsPortal::Kind::Modern ? "modern" : "older");
    fs::create_directories(run / "Board" / "Drums");
    for (const auto* name : {"Board/boing.wav", "Board/Drums/drum.wav"})
      fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", run / name);
    // Declared before the portal, so the portal disconnects at the end of the pass while the bus
    // is still up.
    const testsupport::PrivateSessionBus bus(run / "bus");
    ASSERT_FALSE(bus.address().empty()) << bus.log();
    // In the color-scheme setting 1 means prefer dark and 2 prefer light; Change(2) below makes
    // the switch.
    FakeSettingsPortal portal(bus.address(), kind, 1);
    const auto dark = run / "dark.png", light = run / "light.png";
    // The script takes the dark picture, then stops at await-command until the test has changed
    // the scheme and sent a command. Only then does it take the light picture and quit.
    std::ofstream(run / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 1\nscreenshot " << dark.string()
                                      << "\nawait-command 120\nwait 0.2\nscreenshot " << light.string() << "\nquit\n";
    const std::string data = (run / "data").string();
    StartApp("app-" + std::to_string(static_cast<int>(kind)),
             {"--log-level", "debug", "--seed", "1", "--ads-config", "none", "--data-dir", data, "--board",
              (run / "Board").string(), "--script", (run / "script.txt").string()},
             {{"SDL_AUDIODRIVER", "dummy"}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    // The scheme may change only after the dark picture is written; changed earlier, the first
    // screenshot could already show the light look.
    ASSERT_TRUE(WaitFor([&] { return AppLog().find("script: wrote the screenshot") != std::string::npos; }, 60))
        << what << ": no screenshot:\n"
        << AppLog();
    // A lower bound, since the count adds up Read and ReadOne calls and the app may ask more than
    // once.
    EXPECT_GE(portal.reads(), 1) << what;
    portal.Change(2);
    // The app must have taken the signal before the script is released, or the second screenshot
    // could still be dark.
    ASSERT_TRUE(WaitFor([&] { return AppLog().find("theme: the desktop prefers light") != std::string::npos; }, 60))
        << what << ":\n"
        << AppLog();
    // The stop-all command serves here as the go-ahead for the waiting script; it is given the
    // same data folder as the running app.
    testsupport::ChildOptions resume;
    resume.scratch = dir_;
    resume.name = "stop-all";
    resume.args = {"--data-dir", data, "stop-all"};
    ASSERT_EQ(testsupport::RunChild(SOUNDBOARD_BINARY, resume, 60).exitCode, 0);
    // The app has ended before the pictures are loaded, so the light one is complete.
    ASSERT_EQ(WaitForApp(60), 0) << AppLog();

    const testsupport::Screenshot before(dark), after(light);
    ASSERT_TRUE(before.loaded() && after.loaded()) << what;
    EXPECT_EQ(before.At(20, 100), darkBar) << what;
    EXPECT_EQ(before.At(20, 1200), darkBack) << what;
    // The current tab has the same colour in both looks, so this pixel is expected not to change
    // while the bar and the background do.
    EXPECT_EQ(before.At(40, 230), currentTab) << what;
    EXPECT_EQ(after.At(20, 100), lightBar) << what;
    EXPECT_EQ(after.At(20, 1200), lightBack) << what;
    EXPECT_EQ(after.At(40, 230), currentTab) << what;
  }
}

// Without a portal on the bus the board keeps the look it ships with.
TEST_F(ThemeWindowTest, WithoutAPortalTheLookIsTheShippedOne) {
  if (!testsupport::PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is needed (scripts/install-deps)";
  fs::create_directories(dir_ / "Board" / "Drums");
  for (const auto* name : {"Board/boing.wav", "Board/Drums/drum.wav"})
    fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", dir_ / name);
  // The bus runs with nothing of the test's on it, so the app does reach a session bus but finds
  // no Settings portal there.
  const testsupport::PrivateSessionBus bus(dir_ / "bus");
  ASSERT_FALSE(bus.address().empty()) << bus.log();
  const auto shot = dir_ / "shot.png";
  // There is no await-command here: the script quits by itself after its one screenshot.
  std::ofstream(dir_ / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 1\nscreenshot " << shot.string()
                                     << "\nquit\n";
  StartApp("app",
           {"--seed", "1", "--ads-config", "none", "--data-dir", (dir_ / "data").string(), "--board",
            (dir_ / "Board").string(), "--script", (dir_ / "script.txt").string()},
           {{"SDL_AUDIODRIVER", "dummy"}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
  ASSERT_EQ(WaitForApp(60), 0) << AppLog();
  const testsupport::Screenshot picture(shot);
  ASSERT_TRUE(picture.loaded());
  EXPECT_EQ(picture.At(20, 100), (testsupport::Screenshot::Rgb{0x1F, 0x20, 0x33}));
  // The bar's colour above is the same as in the dark look, so it is the tab that tells the two
  // apart: EF465B here against C8293B when the portal prefers dark.
  EXPECT_EQ(picture.At(40, 230), (testsupport::Screenshot::Rgb{0xEF, 0x46, 0x5B}));
}

}  // namespace
