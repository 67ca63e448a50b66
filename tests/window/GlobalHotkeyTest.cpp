// Global hotkeys on a real X server: a hotkey bound to an icon in the settings file plays the
// icon while another program's window has the focus (a window this test makes on its own X
// connection), with NumLock and CapsLock in either state, and the board's window never takes the
// focus for it. Only the shown board's hotkeys are grabbed: one of an icon it lacks
// is said once and never grabbed, and a folder board's hotkey is not the built-in board's. In the
// board's own window a grabbed key plays and binds nothing; binding is the icon menu's: a chord
// set there plays from another window and after a restart, and one another program holds is
// refused. The app's debug log tells what played.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "XvfbFixture.h"

namespace fs = std::filesystem;

namespace {

// The app and the `soundboard stop-all` that ends it run as the scratch folder's one user: the
// command finds the board's socket in that user's runtime folder.
class GlobalHotkeyTest : public windowtest::XvfbTest {
 protected:
  std::string Log() const { return AppLog(); }
};

// Another program's window, on a connection of its own, holding the focus.
class OtherWindow {
 public:
  explicit OtherWindow(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 900, 700, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  ~OtherWindow() { xcb_disconnect(connection_); }
  void Focus() {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));  // a round trip
  }
  // Presses of the key that gives `keysym` that reached this window (a grab that failed lets
  // them through to it; the modifier and lock keys always reach it).
  int PressesOf(xcb_keysym_t keysym) {
    while (auto* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & ~0x80) == XCB_KEY_PRESS)
        ++presses_[reinterpret_cast<xcb_key_press_event_t*>(event)->detail];
      free(event);
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    int seen = 0;
    for (int code = 0; map && code < count; ++code)
      if (xcb_get_keyboard_mapping_keysyms(map)[code * map->keysyms_per_keycode] == keysym)
        seen += presses_[setup->min_keycode + code];
    free(map);
    return seen;
  }
  std::uint32_t id() const { return window_; }
  // Holds the key of `keysym` with the modifiers `mask` on the root window, as another program's
  // hotkey.
  void HoldKey(xcb_keysym_t keysym, std::uint16_t mask) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    for (int code = 0; map && code < count; ++code)
      if (xcb_get_keyboard_mapping_keysyms(map)[code * map->keysyms_per_keycode] == keysym)
        free(xcb_request_check(connection_, xcb_grab_key_checked(connection_, 1, root, mask,
                                                                 static_cast<xcb_keycode_t>(setup->min_keycode + code),
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    free(map);
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_ = 0;
  std::map<int, int> presses_;
};

TEST_F(GlobalHotkeyTest, AKeyBoundInTheSettingsPlaysItsIconWhileAnotherWindowHasTheFocus) {
  fs::create_directories(SettingsFile().parent_path());
  // The older flat shape for the built-in board, beside a folder board's own hotkey for laser.
  std::ofstream(SettingsFile())
      << R"({"hotkeys": {"boing": "F9", "laser": "Ctrl+Alt+L", "nosuch": "F6", "/nowhere/clips": {"laser": "F7"}}})";
  const auto layout = dir_ / "layout.json";
  std::ofstream(dir_ / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 0.5\ndump " << layout.string()
                                     << "\nawait-command 60\nquit\n";
  StartApp("app",
           {"--log-level", "debug", "--seed", "1", "--ads-config", "none", "--data-dir", (dir_ / "data").string(),
            "--script", (dir_ / "script.txt").string()},
           {{"SDL_AUDIODRIVER", "dummy"}});
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("hotkey F9 for boing: grabbed") == 1; }, 30)) << Log();
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("script: line 5:") == 1; }, 30)) << Log();

  OtherWindow other(Display());
  other.Focus();
  const std::string focused = X({"getwindowfocus"});
  ASSERT_EQ(std::stoul(focused), other.id()) << "the test's window should have the focus";

  // NumLock on, CapsLock on, then neither: the grab holds in each state.
  const struct {
    const char* locks;
    const char* chord;
    const char* plays;
  } presses[] = {{"", "F9", "hotkey pressed for boing"},
                 {"Num_Lock", "F9", "hotkey pressed for boing"},
                 {"Caps_Lock", "ctrl+alt+l", "hotkey pressed for laser"}};
  std::size_t boings = 0, lasers = 0;
  for (const auto& p : presses) {
    SCOPED_TRACE(p.chord);
    if (*p.locks) X({"key", p.locks});
    X({"key", p.chord});
    (std::string(p.plays).find("boing") != std::string::npos ? boings : lasers) += 1;
    ASSERT_TRUE(windowtest::WaitFor(
        [&] {
          return AppLogCount("hotkey pressed for boing") == boings && AppLogCount("hotkey pressed for laser") == lasers;
        },
        20))
        << Log();
    if (*p.locks) X({"key", p.locks});
  }
  ASSERT_TRUE(windowtest::WaitFor(
      [&] { return AppLogCount("clips/laser.wav") >= 1 && AppLogCount("clips/boing.wav") >= 2; }, 20))
      << "the hotkeys' sounds did not play:\n"
      << Log();
  EXPECT_EQ(std::stoul(X({"getwindowfocus"})), other.id()) << "the board took the focus";
  // Keysyms F9 and l: grabbed, so the focused window never sees them; F8 is not bound and does.
  constexpr xcb_keysym_t kF9 = 0xffc6, kL = 0x6c, kF8 = 0xffc5;
  X({"key", "F8"});
  EXPECT_TRUE(windowtest::WaitFor([&] { return other.PressesOf(kF8) == 1; }, 20)) << "an unbound key went astray";
  EXPECT_EQ(other.PressesOf(kF9), 0) << "a grabbed key reached the focused window";
  EXPECT_EQ(other.PressesOf(kL), 0) << "a grabbed key reached the focused window";

  // In the board's window F9 with the pointer over the laser icon binds nothing (binding is the
  // icon menu's): it plays boing, through the grab, and the settings file stays as it was.
  const std::string board = BoardWindow();
  X({"windowfocus", "--sync", board});
  ASSERT_TRUE(PointAt(board, layout, "MainUI/Viewport/Content/RowTemplate/laser"));
  X({"key", "F9"});
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("clips/boing.wav") == boings + 1; }, 20)) << Log();
  EXPECT_EQ(AppLogCount("hotkey pressed for boing"), boings + 1) << "the press came through the grab";
  EXPECT_EQ(AppLogCount("plays laser"), 0u) << Log();
  std::stringstream saved;
  saved << std::ifstream(SettingsFile()).rdbuf();
  EXPECT_NE(saved.str().find("\"boing\": \"F9\""), std::string::npos) << saved.str();
  EXPECT_EQ(saved.str().find("\"laser\": \"F9\""), std::string::npos) << saved.str();
  other.Focus();
  EXPECT_EQ(AppLogCount("the board has no icon nosuch"), 1u) << Log();
  EXPECT_EQ(AppLogCount("hotkey F6"), AppLogCount("hotkey F6 for nosuch: not grabbed")) << Log();
  EXPECT_EQ(AppLogCount("hotkey F7"), 0u) << "the folder board's hotkey was grabbed:\n" << Log();
  X({"key", "F7"});
  EXPECT_TRUE(windowtest::WaitFor([&] { return other.PressesOf(0xffc4) == 1; }, 20)) << "F7 was grabbed";

  ASSERT_EQ(RunCommand("stop-all"), 0) << Log();
  ASSERT_EQ(WaitForApp(40), 0) << Log();
}

// A folder board grabs the hotkeys kept under its folder (the canonical path, whatever path the
// command line gave), never the built-in board's, though it has an icon of that name too (an icon
// of a folder board is its file's name); a file
// that goes drops its grab (said once), and the file back gets it back.
TEST_F(GlobalHotkeyTest, AFolderBoardGrabsOnlyItsOwnHotkeysAndFollowsItsFolder) {
  const auto folder = dir_ / "clips";
  fs::create_directories(folder);
  fs::create_directories(dir_ / "other");
  const auto boing = fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav";
  fs::copy_file(boing, folder / "boing.wav");
  fs::copy_file(boing, folder / "kick.wav");
  fs::create_directories(SettingsFile().parent_path());
  nlohmann::json settings;
  settings["hotkeys"]["built-in"] = {{"boing.wav", "F9"}};
  settings["hotkeys"][fs::canonical(folder).string()] = {{"kick.wav", "F7"}};
  std::ofstream(SettingsFile()) << settings.dump();
  std::ofstream(dir_ / "script.txt") << "wait 0.5\nawait-command 60\nquit\n";
  StartApp("app",
           {"--log-level", "debug", "--ads-config", "none", "--data-dir", (dir_ / "data").string(), "--script",
            (dir_ / "script.txt").string(), "--board", (dir_ / "other" / ".." / "clips").string()},
           {{"SDL_AUDIODRIVER", "dummy"}});
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("hotkey F7 for kick.wav: grabbed") == 1; }, 30)) << Log();

  fs::remove(folder / "kick.wav");
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("the board has no icon kick.wav") == 1; }, 30)) << Log();
  fs::copy_file(boing, folder / "kick.wav");
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("hotkey F7 for kick.wav: grabbed") == 2; }, 30)) << Log();
  EXPECT_EQ(AppLogCount("the board has no icon kick.wav"), 1u) << Log();
  EXPECT_EQ(AppLogCount("hotkey F9"), 0u) << "the built-in board's hotkey was taken:\n" << Log();

  ASSERT_EQ(RunCommand("stop-all"), 0) << Log();
  EXPECT_EQ(WaitForApp(40), 0) << Log();
}

// The icon menu binds in the window: a right-click on boing, Down to "Hotkey…", Return, then the
// chord. It plays boing while another window has the focus, it is in the settings file, and it is
// grabbed again after a restart. A key another program holds is refused, and laser keeps none.
TEST_F(GlobalHotkeyTest, AChordSetThroughTheIconMenuPlaysFromAnotherWindowAndAfterARestart) {
  const auto layout = dir_ / "layout.json";
  std::ofstream(dir_ / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 0.5\ndump " << layout.string()
                                     << "\nawait-command 120\nquit\n";
  const std::vector<std::string> args{"--log-level",  "debug",
                                      "--seed",       "1",
                                      "--ads-config", "none",
                                      "--data-dir",   (dir_ / "data").string(),
                                      "--script",     (dir_ / "script.txt").string()};
  // Through the menu of `icon`: the fourth row is "Hotkey…"; then the chord.
  const auto bindThroughMenu = [&](const char* icon, const char* chord) {
    const std::string board = BoardWindow();
    X({"windowfocus", "--sync", board});
    ASSERT_TRUE(PointAt(board, layout, std::string("MainUI/Viewport/Content/RowTemplate/") + icon));
    X({"click", "3"});
    ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount(std::string("icon menu: opened for ") + icon) == 1; }, 20))
        << Log();
    for (const char* key : {"Down", "Down", "Down", "Return", chord}) X({"key", key});
  };
  const auto settings = [&] {
    std::stringstream saved;
    saved << std::ifstream(SettingsFile()).rdbuf();
    return saved.str();
  };
  OtherWindow other(Display());

  StartApp("app", args, {{"SDL_AUDIODRIVER", "dummy"}});
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("script: line 5:") == 1; }, 30)) << Log();
  bindThroughMenu("boing", "ctrl+F6");
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("Ctrl+F6 plays Boing") == 1; }, 20)) << Log();
  EXPECT_EQ(AppLogCount("clips/boing.wav"), 0u) << "the right-click or the keys played boing";
  EXPECT_NE(settings().find("\"boing\": \"Ctrl+F6\""), std::string::npos) << settings();
  other.Focus();
  ASSERT_EQ(std::stoul(X({"getwindowfocus"})), other.id());
  X({"key", "ctrl+F6"});
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("clips/boing.wav") == 1; }, 20)) << Log();
  ASSERT_EQ(RunCommand("stop-all"), 0) << Log();
  ASSERT_EQ(WaitForApp(40), 0) << Log();

  // The consent was given in the first run: nothing to tap.
  std::ofstream(dir_ / "script.txt") << "wait 0.3\nwait 0.1\nwait 0.5\ndump " << layout.string()
                                     << "\nawait-command 120\nquit\n";
  StartApp("again", args, {{"SDL_AUDIODRIVER", "dummy"}});
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("hotkey Ctrl+F6 for boing: grabbed") == 1; }, 30)) << Log();
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("script: line 5:") == 1; }, 30)) << Log();
  other.Focus();
  X({"key", "ctrl+F6"});
  ASSERT_TRUE(windowtest::WaitFor([&] { return AppLogCount("hotkey pressed for boing") == 1; }, 20)) << Log();
  constexpr xcb_keysym_t kF7 = 0xffc4;
  // Held with NumLock only, so that F7 pressed without it still reaches the board's window,
  // whose grab of F7 in every lock state the X server refuses.
  other.HoldKey(kF7, XCB_MOD_MASK_2);
  bindThroughMenu("laser", "F7");
  ASSERT_TRUE(
      windowtest::WaitFor([&] { return AppLogCount("F7 is held by another program: Laser has no hotkey") == 1; }, 20))
      << Log();
  EXPECT_EQ(settings().find("laser"), std::string::npos) << settings();
  ASSERT_EQ(RunCommand("stop-all"), 0) << Log();
  ASSERT_EQ(WaitForApp(40), 0) << Log();
}

}  // namespace
