// Labels in a real window: under Xvfb, a folder board whose files include an emoji runs in the
// board's window, and the screenshot it paints there (through the window's renderer and its font
// fallback chain) shows the emoji's colours in that label's strip, where a label of plain letters
// has next to none. So does the window itself as the X server shows it, captured over XCB.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "XvfbFixture.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;
using nlohmann::json;
using windowtest::FindPath;
using windowtest::WaitFor;

namespace {

const std::string kGrid = "MainUI/Viewport/Content/RowTemplate/";

// What the X server holds of a window's contents (depth 24, 32 bits a pixel, blue first), as
// the screen shows it: the capture of the window itself, apart from the app's own screenshot.
class WindowCapture {
 public:
  WindowCapture(const std::string& display, xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (!xcb_connection_has_error(connection)) {
      if (auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)) {
        auto* image = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
            nullptr);
        if (image && image->depth == 24 && xcb_get_image_data_length(image) >= geometry->width * geometry->height * 4) {
          width_ = geometry->width;
          height_ = geometry->height;
          const auto* data = xcb_get_image_data(image);
          pixels_.assign(data, data + width_ * height_ * 4);
        }
        std::free(image);
        std::free(geometry);
      }
    }
    xcb_disconnect(connection);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  // As Screenshot::ColouredPixels: the channels of a pixel spread by more than 80 of 255.
  int ColouredPixels(int x, int y, int w, int h) const {
    int coloured = 0;
    for (int row = std::max(y, 0); row < std::min(y + h, height_); ++row)
      for (int col = std::max(x, 0); col < std::min(x + w, width_); ++col) {
        const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(row) * width_ + col) * 4];
        coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80;
      }
    return coloured;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

class EmojiLabelWindowTest : public windowtest::XvfbTest {};

TEST_F(EmojiLabelWindowTest, AnEmojiLabelShowsItsColoursInTheWindow) {
  const std::string bell = "🔔 bell.wav", plain = "plain.wav";
  const auto folder = dir_ / "Bells";
  fs::create_directories(folder);
  for (const auto& name : {bell, plain})
    fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", folder / name);
  const auto layout = dir_ / "layout.json", shot = dir_ / "shot.png";
  // The script holds the window open after the screenshot until a control command comes.
  std::ofstream(dir_ / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 1\ndump " << layout.string()
                                     << "\nscreenshot " << shot.string() << "\nawait-command 120\nquit\n";
  StartApp("app",
           {"--log-level", "debug", "--seed", "1", "--ads-config", "none", "--data-dir", (dir_ / "data").string(),
            "--board", folder.string(), "--script", (dir_ / "script.txt").string()},
           {{"SDL_AUDIODRIVER", "dummy"}});
  const std::string id = X({"search", "--sync", "--onlyvisible", "--name", "^Bells .+ Soundboard$"});
  ASSERT_FALSE(id.empty()) << "no window:\n" << AppLog();
  ASSERT_TRUE(WaitFor([&] { return AppLog().find("script: wrote the screenshot") != std::string::npos; }, 60))
      << "no screenshot:\n"
      << AppLog();
  // The window as the X server shows it, taken while the app waits.
  const std::string window = id.substr(0, id.find('\n'));
  const WindowCapture capture(Display(), static_cast<xcb_window_t>(std::stoul(window)));
  testsupport::ChildOptions stop;
  stop.scratch = dir_;
  stop.name = "stop-all";
  stop.args = {"--data-dir", (dir_ / "data").string(), "stop-all"};
  ASSERT_EQ(testsupport::RunChild(SOUNDBOARD_BINARY, stop, 60).exitCode, 0);
  ASSERT_EQ(WaitForApp(60), 0) << AppLog();

  const auto tree = json::parse(std::ifstream(layout), nullptr, false);
  ASSERT_FALSE(tree.is_discarded());
  const testsupport::Screenshot picture(shot);
  ASSERT_TRUE(picture.loaded()) << IMG_GetError();
  ASSERT_GT(capture.width(), 0) << "the window could not be captured";
  double screenWidth = 0;
  for (const auto& root : tree["objects"])
    if (root.value("path", "") == "MainUI") screenWidth = root["rect"][2].get<double>();
  // The same check as the headless screenshot's: strongly coloured pixels in the label's strip.
  const struct {
    const std::string& file;
    bool emoji;
  } cases[] = {{bell, true}, {plain, false}};
  for (const auto& c : cases) {
    const json* label = nullptr;
    for (const auto& root : tree["objects"])
      if (!label) label = FindPath(root, kGrid + c.file + "/Label");
    ASSERT_NE(label, nullptr) << c.file << ": " << tree.dump().substr(0, 400);
    const auto at = [&](int i) { return static_cast<int>((*label)["rect"][i].get<double>()); };
    const int coloured = picture.ColouredPixels(at(0), at(1), at(2), at(3));
    // The label in the window: the layout's screen, as tall as the window, centred across it.
    const double scale = capture.height() / 1920.0, offset = (capture.width() - screenWidth * scale) / 2;
    const int inWindow =
        capture.ColouredPixels(static_cast<int>(offset + at(0) * scale), static_cast<int>(at(1) * scale),
                               static_cast<int>(at(2) * scale), static_cast<int>(at(3) * scale));
    if (c.emoji) {
      EXPECT_GT(coloured, 100) << c.file << ": the emoji is not drawn in colour";
      EXPECT_GT(inWindow, 20) << c.file << ": the window does not show the emoji in colour";
    } else {
      EXPECT_LT(coloured, 10) << c.file << ": a label of letters shows colours";
      EXPECT_LT(inWindow, 10) << c.file << ": the window shows colours in a label of letters";
    }
  }
}

}  // namespace
