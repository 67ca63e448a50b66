// End to end: a headless run (no session bus) shows the board in the look it is told of by
// --color-scheme or the settings file's "colorScheme", and in the shipped look when told nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "E2eSupport.h"
#include "support/Screenshot.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Screenshot;

TEST(ThemeEndToEndTest, TheLookAskedForShowsInTheScreenshot) {
  // A pixel of the top bar and one of the board's background beside the grid.
  const struct {
    const char* option;
    const char* settings;
    Screenshot::Rgb topBar, background;
  } cases[] = {
      {"", "", {0x1F, 0x20, 0x33}, {0x2B, 0x2D, 0x42}},
      {"--color-scheme desktop", "", {0x1F, 0x20, 0x33}, {0x2B, 0x2D, 0x42}},
      {"--color-scheme dark", "", {0x1F, 0x20, 0x33}, {0x2B, 0x2D, 0x42}},
      {"--color-scheme light", "", {0xFF, 0xFF, 0xFF}, {0xF4, 0xF5, 0xF9}},
      {"", R"({"colorScheme": "light"})", {0xFF, 0xFF, 0xFF}, {0xF4, 0xF5, 0xF9}},
      {"--color-scheme dark", R"({"colorScheme": "light"})", {0x1F, 0x20, 0x33}, {0x2B, 0x2D, 0x42}},
  };
  for (const auto& c : cases) {
    const testsupport::TempDir scratch;
    const auto& dir = scratch.path();
    const auto config = testsupport::UserFolders(dir).config / "soundboard";
    fs::create_directories(config);
    if (*c.settings) std::ofstream(config / "settings.json") << c.settings;
    std::ofstream(dir / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 0.5\nscreenshot "
                                      << (dir / "shot.png").string() << "\nquit\n";
    const auto run = e2e::Run(dir, std::string("--headless --seed 1 --no-ads ") + c.option + " --data-dir " +
                                       (dir / "data").string() + " --script " + (dir / "script.txt").string());
    ASSERT_EQ(run.exitCode, 0) << c.option << " " << c.settings << "\n" << run.output;
    const Screenshot shot(dir / "shot.png");
    ASSERT_TRUE(shot.loaded()) << c.option;
    EXPECT_EQ(shot.At(20, 100), c.topBar) << c.option << " " << c.settings;
    EXPECT_EQ(shot.At(20, 1200), c.background) << c.option << " " << c.settings;
  }
}

}  // namespace
