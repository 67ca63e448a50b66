// The installed tree: `cmake --install` of this build into a prefix of the test's own, the program
// run from there (it finds its resources beside itself, whatever the prefix and the working folder),
// --resources taking the build-tree program to the installed folder, and the desktop entry, the
// metainfo, the icons and the man page as desktops and their validators read them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PackagingSupport.h"

namespace {

namespace fs = std::filesystem;
using packaging::Quoted;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto install =
        Shell(Quoted(SOUNDBOARD_CMAKE) + " --install " + Quoted(SOUNDBOARD_BUILD_DIR) + " --prefix " + Quoted(prefix_));
    ASSERT_EQ(install.exitCode, 0) << install.output;
  }

  fs::path Share(const std::string& relative) const { return prefix_ / "share" / relative; }
  e2e::RunResult Shell(const std::string& command) const { return e2e::RunShell(root_ / "tools", command); }

  testsupport::TempDir scratch_;
  fs::path root_ = scratch_.path();
  fs::path prefix_ = root_ / "prefix with space";
};

// Width and height from a PNG's header, or 0x0 when the file is not a PNG.
std::array<std::uint32_t, 2> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 24> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size()) || header[1] != 'P' || header[2] != 'N')
    return {0, 0};
  const auto word = [&](int at) {
    return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 | std::uint32_t(header[at + 2]) << 8 |
           header[at + 3];
  };
  return {word(16), word(20)};
}

TEST_F(InstallTest, InstalledProgramUsesItsOwnResourcesFromAnyFolder) {
  ASSERT_TRUE(fs::is_regular_file(prefix_ / "bin" / "soundboard"));
  // The command in bin/ starts the app from its private folder.
  ASSERT_TRUE(fs::is_regular_file(prefix_ / "libexec" / "soundboard" / "soundboard-app"));
  ASSERT_TRUE(fs::is_regular_file(Share("soundboard/clips/boing.wav")));
  const auto folder = root_ / "elsewhere";
  const auto run = packaging::RunTapFrom(prefix_ / "bin" / "soundboard", folder);
  EXPECT_TRUE(packaging::PlayedTheTap(run, folder));
  // Only the installed folder: nothing comes from the build or the source tree.
  EXPECT_EQ(packaging::ResourceFoldersOf(run), Share("soundboard").string()) << run.output;
}

TEST_F(InstallTest, ResourcesOptionReplacesTheBuildTreeFolders) {
  const auto folder = root_ / "elsewhere";
  const auto run = packaging::RunTapFrom(SOUNDBOARD_BINARY, folder, "--resources " + Quoted(Share("soundboard")));
  EXPECT_TRUE(packaging::PlayedTheTap(run, folder));
  EXPECT_EQ(packaging::ResourceFoldersOf(run), Share("soundboard").string()) << run.output;
}

TEST_F(InstallTest, DesktopEntryMetainfoAndIconsPassTheirChecks) {
  const auto desktop = Share(std::string("applications/") + SOUNDBOARD_APP_ID + ".desktop");
  const auto metainfo = Share(std::string("metainfo/") + SOUNDBOARD_APP_ID + ".metainfo.xml");
  ASSERT_TRUE(fs::is_regular_file(desktop));
  ASSERT_TRUE(fs::is_regular_file(metainfo));
  std::stringstream entry;
  entry << std::ifstream(desktop).rdbuf();
  EXPECT_NE(entry.str().find(std::string("\nIcon=") + SOUNDBOARD_APP_ID + "\n"), std::string::npos) << entry.str();
  // It opens folders (the file manager's "open with" passes them), and the window it makes is
  // matched to it by its class.
  const std::vector<std::string> lines = {"\nExec=soundboard %F\n", "\nMimeType=inode/directory;\n",
                                          "\nStartupWMClass=" + std::string(SOUNDBOARD_APP_ID) + "\n",
                                          "\nActions=open-folder;\n", "\n[Desktop Action open-folder]\n"};
  for (const auto& line : lines) EXPECT_NE(entry.str().find(line), std::string::npos) << line << " in\n" << entry.str();
  std::stringstream copyright;
  copyright << std::ifstream(Share("doc/soundboard/copyright")).rdbuf();
  EXPECT_EQ(copyright.str().rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u)
      << copyright.str();

  EXPECT_TRUE(fs::is_regular_file(Share(std::string("icons/hicolor/scalable/apps/") + SOUNDBOARD_APP_ID + ".svg")));
  std::stringstream sizes(SOUNDBOARD_ICON_SIZES);
  for (std::string size; std::getline(sizes, size, ',');) {
    SCOPED_TRACE(size);
    const auto png = Share("icons/hicolor/" + size + "x" + size + "/apps/" + SOUNDBOARD_APP_ID + ".png");
    const auto side = static_cast<std::uint32_t>(std::stoul(size));
    EXPECT_EQ(PngSize(png), (std::array<std::uint32_t, 2>{side, side})) << png;
  }

  if (packaging::HasTool("desktop-file-validate")) {
    const auto check = Shell("desktop-file-validate " + Quoted(desktop));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "") << "warnings or hints";
  } else {
    ADD_FAILURE() << "desktop-file-validate is not installed (scripts/install-deps installs it)";
  }
  if (packaging::HasTool("appstreamcli")) {
    const auto check = Shell("appstreamcli validate --no-net " + Quoted(metainfo));
    EXPECT_EQ(check.exitCode, 0) << check.output;
  } else {
    ADD_FAILURE() << "appstreamcli is not installed (scripts/install-deps installs it)";
  }
}

#ifdef SOUNDBOARD_MAN_PAGE
TEST_F(InstallTest, ManPageShowsTheOptions) {
  const auto page = Share("man/man1/soundboard.1.gz");
  ASSERT_TRUE(fs::is_regular_file(page));
  if (!packaging::HasTool("man")) GTEST_SKIP() << "no man to read the page with";
  const auto shown = Shell("LC_ALL=C MANWIDTH=120 man -l -P cat " + Quoted(page));
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  for (const char* text : {"NAME", "soundboard - a desktop soundboard", "--headless", "--resources", "Exit codes",
                           "\nFILES\n", "settings.json", "$XDG_RUNTIME_DIR/soundboard/board-HASH.sock", "\nHOTKEYS\n",
                           "Ctrl+Space", "--no-normalise\n", "--no-ads\n"})
    EXPECT_NE(shown.output.find(text), std::string::npos) << text << " in\n" << shown.output;
  // What the option parser writes for its own use has no place in the page.
  for (const char* leftover : {"{false}", "=soundboard"})
    EXPECT_EQ(shown.output.find(leftover), std::string::npos) << leftover << " in\n" << shown.output;
}
#endif

}  // namespace
