// Finding the UI fonts: in a folder, through fc-match, the error that names the expected path, and
// a screen whose font cannot be opened saying which file it is.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/video/DrawSurface.h"
#include "engine/video/Fonts.h"
#include "engine/video/HeadlessVideo.h"

namespace {

// Compares the file names without their folder, so the test holds wherever the fonts were found;
// it does need them installed on the machine.
TEST(Fonts, TheUiFontsAreFound) {
  const auto fonts = engine::FindUiFonts();
  EXPECT_EQ(std::filesystem::path(fonts.regular).filename(), "DejaVuSans.ttf");
  EXPECT_EQ(std::filesystem::path(fonts.bold).filename(), "DejaVuSans-Bold.ttf");
  EXPECT_TRUE(std::filesystem::is_regular_file(fonts.regular));
  EXPECT_TRUE(std::filesystem::is_regular_file(fonts.bold));
}

TEST(Fonts, TheFirstFolderHoldingTheFileWins) {
  // The missing first folder must be passed over without an error. With the fallback set to None,
  // the expected path has to come from the folder list.
  const auto found = engine::FindFontFile("DejaVuSans.ttf", "DejaVu Sans", {"/nonexistent", engine::kDejaVuFolder},
                                          engine::FontFallback::None);
  EXPECT_EQ(found, engine::kDejaVuFolder + "/DejaVuSans.ttf");
}

TEST(Fonts, AMissingFontNamesThePathAndThePackage) {
  try {
    // fc-match normally answers an unknown family with some substitute font, so this also checks
    // that such a substitute is not taken for the missing file.
    engine::FindFontFile("NoSuchFont.ttf", "No Such Font", {"/nonexistent/fonts"}, engine::FontFallback::FcMatch);
    FAIL() << "expected a VideoError";
  } catch (const engine::VideoError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("/nonexistent/fonts/NoSuchFont.ttf"), std::string::npos) << message;
    EXPECT_NE(message.find("fonts-dejavu-core"), std::string::npos) << message;
  }
}

TEST(Fonts, AnUnreadableFontStopsTheScreenNamingTheFile) {
  const std::string bad = std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures/halves.svg";  // not a font
  try {
    // The same bad path fills the first two font entries, so the message is the same whichever of
    // them is opened first.
    engine::HeadlessVideo video(10, 10, {bad, bad, {}});
    FAIL() << "expected a VideoError";
  } catch (const engine::VideoError& e) {
    EXPECT_NE(std::string(e.what()).find("font " + bad + " cannot be opened"), std::string::npos) << e.what();
  }
}

}  // namespace
