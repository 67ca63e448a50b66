// The real program in a real window: under Xvfb with SDL's disk audio driver (the mix goes to a
// file, in real time), a click on an icon made with xdotool, its press and release sent together
// while the app idles between two frames, is handled as a tap: its sound is in the mix. A
// screenshot shows the grid with three icons to a row, sized by the cell rule. A click on the
// favourites button goes through the window's letterbox to it, and the window carries the app's
// icon. Keys typed with xdotool filter the board, and Escape quits; the arrows move the keyboard's
// highlight and Return plays the highlighted icon. In a window wider than the
// phone, clicks on the bars beside the screen reach nothing. The screen is drawn at the window's
// size, and clicks find their icon at either of two sizes.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "XvfbFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class WindowClickTest : public windowtest::XvfbTest {
 protected:
  // Starts the program in the window on `script`, its log in app.log, the mix in `mix`.
  void StartBoard(const fs::path& script, const fs::path& mix) {
    StartApp("app",
             {"--log-level", "debug", "--seed", "1", "--ads-config", "none", "--data-dir", (dir_ / "data").string(),
              "--script", script.string()},
             {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", mix.string()}});
  }
};

using windowtest::FindPath;
using windowtest::WaitFor;

TEST_F(WindowClickTest, ClickOnAnIconIsATapAndTheScreenshotShowsTheGrid) {
  const auto script = dir_ / "window.txt";
  const auto layout = dir_ / "layout.json";
  const auto shot = dir_ / "grid.png";
  const auto mix = dir_ / "mix.raw";
  // Real time in a window: the grid is up after 1 s; the click comes while the script waits.
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nwait 1.0\ndump " << layout.string() << "\nwait 4.0\nscreenshot "
                        << shot.string() << "\nquit\n";
  StartBoard(script, mix);
  // A dump is renamed into place whole: once it is there it can be read.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(layout); }, 30)) << "no layout dump";
  const auto tree = json::parse(std::ifstream(layout));
  const std::string window = BoardWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(PointAt(window, layout, "MainUI/Viewport/Content/RowTemplate/boing")) << tree.dump().substr(0, 400);
  X({"click", "--window", window, "1"});

  const int code = WaitForApp(40);
  const std::string text = AppLog();
  ASSERT_EQ(code, 0) << "the app " << app_->Describe() << ":\n" << text;
  EXPECT_NE(text.find("plays"), std::string::npos) << "the click did not play a sound:\n" << text;
  EXPECT_NE(text.find("clips/boing"), std::string::npos) << text;
  EXPECT_NE(text.find("timing: first sound at"), std::string::npos) << "no voice started:\n" << text;
  // The mix (48 kHz stereo float; an idle device may write nothing while silent) holds the tap's
  // sound: nothing else plays on this board.
  std::ifstream raw(mix, std::ios::binary);
  std::vector<float> samples;
  for (float v; raw.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
  ASSERT_FALSE(samples.empty()) << "the disk audio driver wrote nothing";
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.05f) << "the click's sound is not in the mix";

  // The screenshot: rows of three icons of one 240-unit cell (1080 px at 420 dpi), drawn over
  // the background; between neighbours only background.
  SDL_Surface* loaded = IMG_Load(shot.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_EQ(image->w, 1080);
  ASSERT_EQ(image->h, 1920);
  auto pixel = [&](int x, int y) {
    const auto* p = static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto background = pixel(20, 1900);
  auto differs = [&](std::array<int, 3> c) {
    return std::abs(c[0] - background[0]) + std::abs(c[1] - background[1]) + std::abs(c[2] - background[2]) > 60;
  };
  const json* content = nullptr;
  for (const auto& root : tree["objects"])
    if (!content) content = FindPath(root, "MainUI/Viewport/Content");
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->at("children").size(), 6u);
  for (const auto& row : content->at("children")) {
    ASSERT_EQ(row["children"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& r = row["children"][i]["rect"];
      EXPECT_FLOAT_EQ(r[2].get<float>(), 240.0f);
      EXPECT_FLOAT_EQ(r[3].get<float>(), 240.0f);
      // The icon's picture sits in the upper part of its cell.
      const int cx = static_cast<int>(r[0].get<float>() + 120), cy = static_cast<int>(r[1].get<float>() + 100);
      EXPECT_TRUE(differs(pixel(cx, cy))) << row["children"][i]["name"];
      if (i > 0) {
        const auto& prev = row["children"][i - 1]["rect"];
        const int gapX = static_cast<int>((prev[0].get<float>() + prev[2].get<float>() + r[0].get<float>()) / 2);
        EXPECT_FALSE(differs(pixel(gapX, cy))) << "no gap before " << row["children"][i]["name"];
      }
    }
  }
  SDL_FreeSurface(image);
}

// The window paints the emulated screen at the size it takes in the window, not at 1080 x 1920:
// after each resize the next frame is drawn at the new fit (the window's height times 1080/1920),
// and a click at the icon's layout position, through that fit, still plays that icon.
TEST_F(WindowClickTest, TheScreenIsDrawnAtTheWindowsSizeAndClicksStillHitTheirIcon) {
  const auto script = dir_ / "sizes.txt";
  const auto layout = dir_ / "layout.json";
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nwait 1.0\ndump " << layout.string() << "\nwait 20\nquit\n";
  StartBoard(script, dir_ / "mix.raw");
  const std::string window = BoardWindow();
  ASSERT_FALSE(window.empty()) << "no window:\n" << AppLog();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(layout); }, 30)) << "no layout dump:\n" << AppLog();
  const auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  struct Case {
    int width, height;
    std::string drawn;  // the fit of 1080 x 1920 in the window, in pixels
  };
  const Case cases[] = {{540, 960, "drawn at 540x960 px"}, {700, 640, "drawn at 360x640 px"}};
  std::size_t plays = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawn);
    X({"windowsize", "--sync", window, std::to_string(c.width), std::to_string(c.height)});
    EXPECT_TRUE(WaitFor([&] { return AppLog().find(c.drawn) != std::string::npos; }, 10))
        << "no frame drawn at the window's size:\n"
        << AppLog();
    ASSERT_TRUE(PointAt(window, layout, "MainUI/Viewport/Content/RowTemplate/boing"));
    X({"click", "--window", window, "1"});
    EXPECT_TRUE(WaitFor([&] { return count(AppLog(), "clips/boing.wav") > plays; }, 10))
        << "the click did not play boing:\n"
        << AppLog();
    plays = count(AppLog(), "clips/boing.wav");
  }
  EXPECT_EQ(AppLog().find("drawn at 1080x1920 px"), std::string::npos) << "a frame was drawn at full size";
}

// After the script has closed the first run's consent panel, a click on the favourites button (its
// centre from the dump, through the window's letterbox fit) shows the favourites' hint; the window
// shows the app's 128 x 128 icon, the run's screenshot is a PNG and its log counts the frames drawn.
TEST_F(WindowClickTest, AClickReachesTheFavouritesButtonAndTheWindowHasTheAppsIcon) {
  if (!testsupport::OnPath("xprop")) GTEST_SKIP() << "xprop is needed to read the window's icon";
  const auto script = dir_ / "favourites.txt";
  const auto layout = dir_ / "layout.json";
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nwait 0.5\ndump " << layout.string()
                        << "\nwait 3\nexpect \"Hold an icon for a second\"\nscreenshot favourites.png\nquit\n";
  StartApp("app",
           {"--seed", "1", "--ads-config", "none", "--script", script.string(), "--data-dir", (dir_ / "data").string(),
            "--log-level", "debug"},
           {{"SDL_AUDIODRIVER", "dummy"}});
  const std::string window = BoardWindow();
  ASSERT_FALSE(window.empty()) << "no window:\n" << AppLog();
  // The icon is set just after the window appears.
  std::string icon;
  const auto hasIcon = [&] {
    auto options = OnDisplay("xprop", {"-id", window, "_NET_WM_ICON"});
    icon = testsupport::RunChild("xprop", options, 30).out;
    return icon.find("Icon (128 x 128)") != std::string::npos;
  };
  EXPECT_TRUE(WaitFor(hasIcon, 10)) << "the window has no 128x128 icon: " << icon.substr(0, 200);
  // The dump comes once the consent panel has closed: the click lands on the board.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(layout); }, 30)) << "no layout dump:\n" << AppLog();
  ASSERT_TRUE(PointAt(window, layout, "MainUI/TopBar/ButtonFavs"));
  X({"click", "--window", window, "1"});

  ASSERT_EQ(WaitForApp(60), 0) << "the app " << app_->Describe() << ":\n" << AppLog();
  EXPECT_EQ(testsupport::ReadWholeFile(dir_ / "favourites.png").substr(0, 4), "\x89PNG") << "no PNG screenshot";
  EXPECT_NE(AppLog().find("frames drawn: "), std::string::npos) << "no frame count in the log:\n" << AppLog();
}

// Keys typed into the window arrive as SDL key and text events: letters narrow the board in the
// filter box, and Escape quits with the filter open (the script alone would wait two minutes).
TEST_F(WindowClickTest, TypingFiltersTheBoardAndEscapeQuitsWithTheFilterOpen) {
  const auto script = dir_ / "typing.txt";
  const auto ready = dir_ / "ready.json";
  const auto filtered = dir_ / "filtered.json";
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nwait 1.0\ndump " << ready.string() << "\nwait 4.0\ndump "
                        << filtered.string() << "\nwait 120\nquit\n";
  StartBoard(script, dir_ / "mix.raw");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(ready); }, 30)) << "no first dump";
  const std::string window = BoardWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  X({"windowactivate", "--sync", window});
  X({"type", "--window", window, "--delay", "50", "BU"});

  ASSERT_TRUE(WaitFor([&] { return fs::exists(filtered); }, 30)) << "no second dump";
  const auto tree = json::parse(std::ifstream(filtered));
  const json* content = nullptr;
  const json* box = nullptr;
  for (const auto& root : tree["objects"]) {
    if (!content) content = FindPath(root, "MainUI/Viewport/Content");
    if (!box) box = FindPath(root, "MainUI/FilterBox");
  }
  ASSERT_NE(content, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->value("active", false));
  ASSERT_EQ(content->at("children").size(), 1u);
  std::vector<std::string> names;
  for (const auto& icon : content->at("children")[0]["children"]) names.push_back(icon["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"bubble", "buzzer"}));

  X({"key", "--window", window, "Escape"});
  const int code = WaitForApp(40);
  ASSERT_FALSE(app_->timedOut()) << "Escape did not quit";
  EXPECT_EQ(code, 0) << AppLog();
}

// Arrow keys pressed in the window move the keyboard's highlight (the dump finds its frame on the
// third icon) and Return plays that icon; Escape then quits.
TEST_F(WindowClickTest, ArrowsMoveTheHighlightAndReturnPlaysTheHighlightedIcon) {
  const auto script = dir_ / "arrows.txt";
  const auto ready = dir_ / "ready.json";
  const auto moved = dir_ / "moved.json";
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nwait 1.0\ndump " << ready.string() << "\nwait 4.0\ndump "
                        << moved.string() << "\nwait 120\nquit\n";
  StartBoard(script, dir_ / "mix.raw");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(ready); }, 30)) << "no first dump";
  const std::string window = BoardWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  X({"windowactivate", "--sync", window});
  X({"key", "--window", window, "--delay", "50", "Down", "Right", "Right", "Return"});

  ASSERT_TRUE(WaitFor([&] { return fs::exists(moved); }, 30)) << "no second dump";
  const auto tree = json::parse(std::ifstream(moved));
  const json* frame = nullptr;
  for (const auto& root : tree["objects"])
    if (!frame) frame = FindPath(root, "MainUI/Viewport/Content/RowTemplate/laser/FocusFrame");
  EXPECT_NE(frame, nullptr) << "no highlight on the third icon";
  X({"key", "--window", window, "Escape"});
  const int code = WaitForApp(40);
  ASSERT_FALSE(app_->timedOut()) << "Escape did not quit";
  EXPECT_EQ(code, 0) << AppLog();
  const std::string text = AppLog();
  EXPECT_NE(text.find("clips/laser"), std::string::npos) << "Return did not play the highlighted icon:\n" << text;
  EXPECT_EQ(text.find("clips/airhorn"), std::string::npos) << "the first icon played:\n" << text;
}

// A window of 1200 x 700 shows the 1080 x 1920 screen 394 units wide with bars of 403 on both
// sides; the options panel parks beyond the right edge, level with where the bar is clicked. Clicks
// on both bars, on the parked panel's quit and rate buttons' heights, and again with the panel
// slid in, open no link and do not quit: the script goes on to its last dump.
TEST_F(WindowClickTest, ClicksOnTheBarsBesideTheScreenReachNothing) {
  const auto script = dir_ / "bars.txt";
  const auto parked = dir_ / "parked.json";
  const auto in = dir_ / "in.json";
  const auto done = dir_ / "done.json";
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nwait 1.0\ndump " << parked.string()
                        << "\nwait 4\ntap ButtonOptions\nwait 0.5\ndump " << in.string()
                        << "\nwait 4\nexpect \"Rate this app\"\ndump " << done.string() << "\nquit\n";
  StartBoard(script, dir_ / "mix.raw");
  const std::string window = BoardWindow();
  ASSERT_FALSE(window.empty()) << "no window:\n" << AppLog();
  X({"windowsize", "--sync", window, "1200", "700"});
  const double scale = 700.0 / 1920, offset = (1200 - 1080 * scale) / 2;
  const auto clickBars = [&](const fs::path& layout) {
    const auto tree = json::parse(std::ifstream(layout));
    std::vector<double> heights{960};
    for (const char* path :
         {"CanvasOptions/PanelOptions/Card/ButtonQuit", "CanvasOptions/PanelOptions/Card/ButtonRateApp"})
      for (const auto& root : tree["objects"])
        if (const auto* button = FindPath(root, path))
          heights.push_back(button->at("rect")[1].get<double>() + button->at("rect")[3].get<double>() / 2);
    ASSERT_EQ(heights.size(), 3u) << "the panel's buttons are not in the dump";
    for (const double ly : heights)
      for (const double x : {offset / 2, 1200 - offset / 2}) {
        const long y = std::lround(ly * scale);
        X({"mousemove", "--sync", "--window", window, std::to_string(std::lround(x)), std::to_string(y)});
        X({"click", "--window", window, "1"});
      }
  };
  ASSERT_TRUE(WaitFor([&] { return fs::exists(parked); }, 30)) << "no first dump:\n" << AppLog();
  clickBars(parked);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(in); }, 30)) << "no dump with the panel in:\n" << AppLog();
  clickBars(in);

  const int code = WaitForApp(40);
  const std::string text = AppLog();
  ASSERT_EQ(code, 0) << "the app " << app_->Describe() << ":\n" << text;
  EXPECT_TRUE(fs::exists(done)) << "the run ended before its last step:\n" << text;
  EXPECT_EQ(text.find("Opening "), std::string::npos) << "a click on a bar opened a link:\n" << text;
  EXPECT_EQ(text.find("OpenURL"), std::string::npos) << text;
}

}  // namespace

namespace {

// A board made from a folder names its window after the folder; the built-in board's window keeps
// its own title (the test above finds it by that title).
TEST_F(WindowClickTest, AFolderBoardsWindowIsTitledWithTheFoldersName) {
  const auto folder = dir_ / "Party Sounds";
  fs::create_directories(folder);
  fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", folder / "boing.wav");
  const auto script = dir_ / "title.txt";
  std::ofstream(script) << "wait 10\nquit\n";
  StartApp("title",
           {"--ads-config", "none", "--data-dir", (dir_ / "data").string(), "--script", script.string(), "--board",
            folder.string()},
           {{"SDL_AUDIODRIVER", "dummy"}});
  // The dash between the two names is matched by ".+": xdotool's pattern may not take UTF-8.
  const std::string id = X({"search", "--sync", "--name", "^Party Sounds .+ Soundboard$"});
  ASSERT_FALSE(id.empty()) << "no window titled after the folder:\n" << AppLog();
  EXPECT_EQ(X({"getwindowname", id.substr(0, id.find('\n'))}), "Party Sounds \u2014 Soundboard\n");
}

}  // namespace

namespace {

// A settings file that does not parse is named on the screen as well as in the log, with its line
// and column, and it is left as it was.
TEST_F(WindowClickTest, ASettingsFileThatCannotBeReadIsNamedOnScreen) {
  const auto settings = testsupport::UserFolders(dir_).config / "soundboard" / "settings.json";
  fs::create_directories(settings.parent_path());
  const std::string text = "{\"audio_device\": \"Out\",\n \"hotkeys\": {\"boing\": \"F5\",}}\n";
  std::ofstream(settings) << text;
  const auto script = dir_ / "settings.txt";
  std::ofstream(script) << "wait 0.5\nexpect \"Settings not read\"\nexpect \"line 2, column\"\nquit\n";
  StartApp("settings", {"--ads-config", "none", "--data-dir", (dir_ / "data").string(), "--script", script.string()},
           {{"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(WaitForApp(60), 0) << AppLog();
  EXPECT_EQ(testsupport::ReadWholeFile(settings), text);
}

}  // namespace
