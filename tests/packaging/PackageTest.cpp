// The Debian package of this build, made by CPack into a folder of the test's own: what dpkg-deb
// shows of its metadata (name, version, section, the dependencies from the linked libraries and
// the ones named by hand) and of its files, and the program unpacked from it, run headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackagingSupport.h"

namespace {

namespace fs = std::filesystem;
using packaging::Quoted;

const std::string kAppId = SOUNDBOARD_APP_ID;

TEST(PackageTest, DebDeclaresItsFilesAndDependenciesAndRunsUnpacked) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"})
    if (!packaging::HasTool(tool)) GTEST_SKIP() << tool << " is not installed (Debian package dpkg-dev)";
  const testsupport::TempDir scratch;
  const auto& root = scratch.path();
  const auto shell = [&](const std::string& command) { return e2e::RunShell(root / "tools", command); };
  const auto made = shell(Quoted(SOUNDBOARD_CPACK) + " -G DEB --config " +
                          Quoted(fs::path(SOUNDBOARD_BUILD_DIR) / "CPackConfig.cmake") + " -B " + Quoted(root / "out"));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(root / "out"))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << made.output;
  EXPECT_EQ(deb.filename().string().rfind(std::string("soundboard_") + SOUNDBOARD_PROJECT_VERSION + "_", 0), 0u) << deb;

  const auto info = shell("dpkg-deb --info " + Quoted(deb));
  ASSERT_EQ(info.exitCode, 0) << info.output;
  const std::vector<std::string> fields = {"Package: soundboard\n",
                                           std::string("Version: ") + SOUNDBOARD_PROJECT_VERSION + "\n",
                                           "Section: sound\n", "Maintainer: ", "Description: "};
  for (const auto& field : fields)
    EXPECT_NE(info.output.find(field), std::string::npos) << field << " in\n" << info.output;
  const auto depends = info.output.find("Depends: ");
  ASSERT_NE(depends, std::string::npos) << info.output;
  const std::string dependencies = info.output.substr(depends, info.output.find('\n', depends) - depends);
  // By hand: what is read or run without linking; from dpkg-shlibdeps: the libraries linked.
  for (const char* package :
       {"fonts-dejavu-core", "fonts-noto-ui-core", "fonts-noto-color-emoji", "xdg-utils", "libc6", "libsdl2-2.0-0",
        "libsdl2-image-2.0-0", "libsdl2-ttf-2.0-0", "libsndfile1", "libsqlite3-0", "libcurl4", "libsdbus-c++1"})
    EXPECT_NE(dependencies.find(package), std::string::npos) << package << " in " << dependencies;
  EXPECT_NE(info.output.find("\n Recommends: pipewire-pulse | pulseaudio\n"), std::string::npos) << info.output;
  // The description names what the package does on a desktop.
  for (const char* feature : {"tray", "global shortcuts through the desktop portal", "light or dark",
                              "virtual\n  microphone", "folder of sound files"})
    EXPECT_NE(info.output.find(feature), std::string::npos) << feature << " in\n" << info.output;

  // Debian's own checks find no error in it.
  if (packaging::HasTool("lintian")) {
    const auto lint = shell("lintian --tag-display-limit 0 " + Quoted(deb));
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(("\n" + lint.output).find("\nE: "), std::string::npos) << lint.output;
  } else {
    ADD_FAILURE() << "lintian is not installed (scripts/install-deps installs it)";
  }

  // What `apt install ./soundboard_….deb` does with it: its dependencies resolve on this machine (a
  // simulation, which changes nothing and needs no root).
  if (packaging::HasTool("apt-get")) {
    const auto apt = shell("apt-get install --simulate --no-install-recommends " + Quoted(deb));
    EXPECT_EQ(apt.exitCode, 0) << apt.output;
    EXPECT_NE(apt.output.find("Inst soundboard"), std::string::npos) << apt.output;
  }

  const auto contents = shell("dpkg-deb --contents " + Quoted(deb));
  ASSERT_EQ(contents.exitCode, 0) << contents.output;
  std::vector<std::string> files = {"./usr/bin/soundboard",
                                    "./usr/libexec/soundboard/soundboard-app",
                                    "./usr/share/soundboard/scenes/",
                                    "./usr/share/soundboard/clips/boing.wav",
                                    "./usr/share/applications/" + kAppId + ".desktop",
                                    "./usr/share/metainfo/" + kAppId + ".metainfo.xml",
                                    "./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
                                    "./usr/share/icons/hicolor/256x256/apps/" + kAppId + ".png",
                                    "./usr/share/doc/soundboard/copyright",
                                    "./usr/share/doc/soundboard/changelog.gz"};
#ifdef SOUNDBOARD_MAN_PAGE
  files.push_back("./usr/share/man/man1/soundboard.1.gz");
#endif
  for (const auto& file : files) EXPECT_NE(contents.output.find(file), std::string::npos) << file;

  const auto unpacked = root / "unpacked";
  const auto extract = shell("dpkg-deb -x " + Quoted(deb) + " " + Quoted(unpacked));
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  const auto folder = root / "elsewhere";
  const auto run = packaging::RunTapFrom(unpacked / "usr" / "bin" / "soundboard", folder);
  EXPECT_TRUE(packaging::PlayedTheTap(run, folder));
  EXPECT_EQ(packaging::ResourceFoldersOf(run), (unpacked / "usr" / "share" / "soundboard").string()) << run.output;
}

}  // namespace
