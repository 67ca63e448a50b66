// The board's tray item as a desktop's tray reads and clicks it: the real program in a window under
// Xvfb, on a session bus of the test's own, beside a status notifier watcher written here (sdbus-c++
// on its own connection and thread). The test reads the item's properties and the menu's layout as
// a tray host does and sends the menu's clicks; the window's close is the WM_DELETE_WINDOW a window
// manager sends. What the board plays is SDL's disk audio file.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "XvfbFixture.h"
#include "support/ChildProcess.h"
#include "support/PrivateSessionBus.h"
#include "support/SoundFolder.h"

namespace fs = std::filesystem;
using testsupport::WaitFor;

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kMenu = "com.canonical.dbusmenu";

using Properties = std::map<std::string, sdbus::Variant>;
using Layout = sdbus::Struct<std::int32_t, Properties, std::vector<sdbus::Variant>>;

// The status notifier watcher of a desktop's tray: records who registered.
class FakeWatcher {
 public:
  explicit FakeWatcher(const std::string& address)
      : connection_(sdbus::createSessionBusConnectionWithAddress(address)) {
    connection_->requestName(kWatcher);
    object_ = sdbus::createObject(*connection_, "/StatusNotifierWatcher");
    object_->registerMethod("RegisterStatusNotifierItem")
        .onInterface(kWatcher)
        .implementedAs([this](const std::string& service) {
          const std::lock_guard lock(mutex_);
          items_.push_back(service);
        });
    object_->registerMethod("RegisterStatusNotifierHost").onInterface(kWatcher).implementedAs([](const std::string&) {
    });
    object_->registerProperty("RegisteredStatusNotifierItems").onInterface(kWatcher).withGetter([this] {
      const std::lock_guard lock(mutex_);
      return items_;
    });
    object_->registerProperty("IsStatusNotifierHostRegistered").onInterface(kWatcher).withGetter([] { return true; });
    object_->registerProperty("ProtocolVersion").onInterface(kWatcher).withGetter([] { return std::int32_t{0}; });
    object_->finishRegistration();
    connection_->enterEventLoopAsync();
  }
  ~FakeWatcher() {
    connection_->leaveEventLoop();
    object_.reset();
    connection_.reset();
  }
  std::vector<std::string> items() const {
    const std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> object_;
  mutable std::mutex mutex_;
  std::vector<std::string> items_;
};

// A tray host's reads and clicks, synchronous calls from the test's thread.
class TrayHost {
 public:
  TrayHost(const std::string& address, const std::string& service)
      : connection_(sdbus::createSessionBusConnectionWithAddress(address)),
        item_(sdbus::createProxy(*connection_, service, "/StatusNotifierItem")) {
    const sdbus::ObjectPath menuPath = item_->getProperty("Menu").onInterface(kItem);
    menu_ = sdbus::createProxy(*connection_, service, menuPath);
  }
  sdbus::Variant Property(const std::string& name) { return item_->getProperty(name).onInterface(kItem); }
  // The top level's entries: their labels ("-" for a separator) and each entry's id.
  std::vector<std::pair<std::string, std::int32_t>> Entries(std::map<std::int32_t, Properties>* properties = nullptr) {
    std::uint32_t revision = 0;
    Layout layout;
    menu_->callMethod("GetLayout")
        .onInterface(kMenu)
        .withArguments(std::int32_t{0}, std::int32_t{-1}, std::vector<std::string>{})
        .storeResultsTo(revision, layout);
    std::vector<std::pair<std::string, std::int32_t>> entries;
    for (const auto& child : layout.get<2>()) {
      const auto entry = child.get<Layout>();
      const auto& props = entry.get<1>();
      const bool separator = props.count("type") && props.at("type").get<std::string>() == "separator";
      entries.emplace_back(separator ? "-" : props.at("label").get<std::string>(), entry.get<0>());
      if (properties) (*properties)[entry.get<0>()] = props;
    }
    return entries;
  }
  void Click(const std::string& label) {
    for (const auto& [shown, id] : Entries())
      if (shown == label) {
        menu_->callMethod("Event").onInterface(kMenu).withArguments(id, std::string("clicked"),
                                                                    sdbus::Variant(std::int32_t{0}), std::uint32_t{0});
        return;
      }
    ADD_FAILURE() << "no menu entry " << label;
  }
  void Activate() { item_->callMethod("Activate").onInterface(kItem).withArguments(std::int32_t{0}, std::int32_t{0}); }
  bool Labelled(const std::string& label) {
    for (const auto& entry : Entries())
      if (entry.first == label) return true;
    return false;
  }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> item_;
  std::unique_ptr<sdbus::IProxy> menu_;
};

// Sends the window the WM_DELETE_WINDOW a window manager sends for its close button.
void CloseWindow(const std::string& display, const std::string& window) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(connection));
  auto atom = [&](const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return found;
  };
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(std::stoul(window));
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  // A round trip: the server has taken the event before the connection closes.
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class TrayWindowTest : public windowtest::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped()) return;
    if (!testsupport::PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is needed (scripts/install-deps)";
    bus_ = std::make_unique<testsupport::PrivateSessionBus>(dir_ / "bus");
    ASSERT_FALSE(bus_->address().empty()) << bus_->log();
    testsupport::UserFolders(dir_).Make();
    fs::create_directories(board_);
    fs::create_directories(other_);
    testsupport::WriteTone(board_ / "tone.wav", testsupport::kWav, 30.0, 0.5f);
    testsupport::WriteTone(other_ / "beep.wav", testsupport::kWav);
  }
  void TearDown() override {
    app_.reset();
    watcher_.reset();
    bus_.reset();
    XvfbTest::TearDown();
  }
  fs::path SettingsFile() const { return testsupport::UserFolders(dir_).config / "soundboard" / "settings.json"; }
  void WriteSettings(const nlohmann::json& settings) const {
    fs::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile()) << settings.dump();
  }
  // The board on the display, on the test's bus, playing to SDL's disk audio file.
  void StartBoard() {
    auto env = bus_->Env();
    env["SDL_AUDIODRIVER"] = "disk";
    env["SDL_DISKAUDIOFILE"] = mix_.string();
    StartApp("board", {"--log-level=debug", "--no-ads", "--board=" + board_.string()}, env);
    const std::string id = X({"search", "--sync", "--onlyvisible", "--name", "Soundboard$"});
    window_ = id.substr(0, id.find('\n'));
    ASSERT_FALSE(window_.empty()) << AppLog();
  }
  // Waits for the watcher to hold the board's item, and reads it as a host.
  std::unique_ptr<TrayHost> Host() {
    EXPECT_TRUE(WaitFor([&] { return !watcher_->items().empty(); }, 30)) << AppLog();
    if (watcher_->items().empty()) return nullptr;
    return std::make_unique<TrayHost>(bus_->address(), watcher_->items().back());
  }
  bool Visible() const { return !X({"search", "--onlyvisible", "--name", "Soundboard$"}, 10).empty(); }
  bool LogHas(const std::string& text) const { return AppLog().find(text) != std::string::npos; }

  std::unique_ptr<testsupport::PrivateSessionBus> bus_;
  std::unique_ptr<FakeWatcher> watcher_;
  fs::path board_ = dir_ / "Board";
  fs::path other_ = dir_ / "Other_board";
  fs::path mix_ = dir_ / "mix.raw";
  std::string window_;
};

TEST_F(TrayWindowTest, AHostReadsTheItemAndItsMenuAndTheMenuFollowsTheBoard) {
  WriteSettings({{"recentBoards", {fs::canonical(other_).string(), "/gone/board"}}});
  watcher_ = std::make_unique<FakeWatcher>(bus_->address());
  StartBoard();
  auto host = Host();
  ASSERT_TRUE(host);
  const std::vector<std::pair<std::string, std::string>> texts = {{"Id", "soundboard"},
                                                                  {"Title", "Soundboard"},
                                                                  {"Category", "ApplicationStatus"},
                                                                  {"Status", "Active"},
                                                                  {"IconName", "org.soundboard.Soundboard"}};
  for (const auto& [name, value] : texts) EXPECT_EQ(host->Property(name).get<std::string>(), value) << name;
  EXPECT_FALSE(host->Property("ItemIsMenu").get<bool>());

  std::map<std::int32_t, Properties> properties;
  const auto entries = host->Entries(&properties);
  std::vector<std::string> labels;
  for (const auto& entry : entries) labels.push_back(entry.first);
  EXPECT_EQ(labels, (std::vector<std::string>{"Hide window", "Stop all", "-", "Other__board", "board", "Favourites",
                                              "-", "Quit"}));
  const auto favourites = entries[5].second;
  EXPECT_EQ(properties[favourites]["toggle-type"].get<std::string>(), "checkmark");
  EXPECT_EQ(properties[favourites]["toggle-state"].get<std::int32_t>(), 0);

  // The checkmark follows the view; a left click hides the window and shows it again.
  host->Click("Favourites");
  EXPECT_TRUE(WaitFor(
      [&] {
        std::map<std::int32_t, Properties> now;
        host->Entries(&now);
        return now[favourites]["toggle-state"].get<std::int32_t>() == 1;
      },
      30));
  host->Activate();
  EXPECT_TRUE(WaitFor([&] { return host->Labelled("Show window") && !Visible(); }, 30)) << AppLog();
  host->Activate();
  EXPECT_TRUE(WaitFor([&] { return host->Labelled("Hide window") && Visible(); }, 30)) << AppLog();

  // A board that has gone is named, and the run goes on; one that is there is opened.
  host->Click("board");
  EXPECT_TRUE(WaitFor([&] { return LogHas("tray: the board of /gone/board is not there any more"); }, 30));
  host->Click("Other__board");
  ASSERT_TRUE(WaitFor([&] { return watcher_->items().size() == 2; }, 60)) << AppLog();
  EXPECT_TRUE(LogHas("window run of the board of " + fs::canonical(other_).string())) << AppLog();
  host = Host();
  host->Click("Quit");
  EXPECT_EQ(WaitForApp(60), 0) << AppLog();
}

TEST_F(TrayWindowTest, StopAllStopsTheSoundThatPlays) {
  watcher_ = std::make_unique<FakeWatcher>(bus_->address());
  StartBoard();
  auto host = Host();
  ASSERT_TRUE(host);
  auto play = OnDisplay("play", {"play", "tone"});
  ASSERT_EQ(testsupport::RunChild(SOUNDBOARD_BINARY, play, 30).exitCode, 0);
  // Half a second of the tone is in the file.
  constexpr std::uintmax_t kHalfSecond = 48000 * 2 * sizeof(float) / 2;
  auto size = [&] {
    std::error_code error;
    const auto bytes = fs::file_size(mix_, error);
    return error ? 0 : bytes;
  };
  ASSERT_TRUE(WaitFor([&] { return LogHas("control: play tone"); }, 30)) << AppLog();
  const auto playing = size();
  ASSERT_TRUE(WaitFor([&] { return size() > playing + kHalfSecond; }, 30));
  host->Click("Stop all");
  ASSERT_TRUE(WaitFor([&] { return LogHas("every sound stopped"); }, 30)) << AppLog();
  const auto stopped = size();
  // The window hidden and shown again: the board runs on a while after the stop.
  host->Click("Hide window");
  ASSERT_TRUE(WaitFor([&] { return host->Labelled("Show window") && !Visible(); }, 30)) << AppLog();
  host->Click("Show window");
  ASSERT_TRUE(WaitFor([&] { return host->Labelled("Hide window") && Visible(); }, 30)) << AppLog();
  host->Click("Quit");
  EXPECT_EQ(WaitForApp(60), 0) << AppLog();

  std::ifstream raw(mix_, std::ios::binary);
  std::vector<float> samples;
  for (float v; raw.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
  auto loudest = [&](std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(samples[i]));
    return peak;
  };
  // The tone was heard before the stop, and what was written a device's buffer after it is silence.
  constexpr std::size_t kBuffer = 4096 * 2;
  const std::size_t beforeStop = playing / sizeof(float), tail = stopped / sizeof(float) + kBuffer;
  EXPECT_GT(loudest(beforeStop, beforeStop + kHalfSecond / sizeof(float)), 0.1f);
  EXPECT_LT(loudest(tail, samples.size()), 0.001f);
}

// The close button hides the window into the tray (the pop-up says so the first time only) and
// "Show window" brings it back; without a watcher, or once it has gone, the close quits.
TEST_F(TrayWindowTest, TheCloseButtonHidesIntoTheTrayWhileThereIsOne) {
  watcher_ = std::make_unique<FakeWatcher>(bus_->address());
  StartBoard();
  auto host = Host();
  ASSERT_TRUE(host);
  const std::string told = "Soundboard is still running in the tray. Quit from its menu.";
  for (int close = 0; close < 2; ++close) {
    CloseWindow(Display(), window_);
    ASSERT_TRUE(WaitFor([&] { return host->Labelled("Show window"); }, 30)) << AppLog();
    EXPECT_FALSE(Visible());
    EXPECT_FALSE(app_->Ended()) << "the run ended on a close into the tray";
    host->Click("Show window");
    ASSERT_TRUE(WaitFor([&] { return host->Labelled("Hide window") && Visible(); }, 30)) << AppLog();
  }
  EXPECT_EQ(Count(AppLog(), told), 1u) << AppLog();
  const auto settings = nlohmann::json::parse(std::ifstream(SettingsFile()));
  EXPECT_EQ(settings.value("closeToTrayTold", false), true);

  // The watcher goes: the close quits.
  watcher_.reset();
  ASSERT_TRUE(WaitFor([&] { return LogHas("tray: the status notifier watcher has gone"); }, 30)) << AppLog();
  CloseWindow(Display(), window_);
  EXPECT_EQ(WaitForApp(60), 0) << AppLog();
}

TEST_F(TrayWindowTest, WithoutATrayTheCloseButtonQuits) {
  StartBoard();
  ASSERT_TRUE(WaitFor([&] { return LogHas("tray: no tray"); }, 30)) << AppLog();
  CloseWindow(Display(), window_);
  EXPECT_EQ(WaitForApp(60), 0) << AppLog();
}

}  // namespace
