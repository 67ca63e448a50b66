// End to end: what is set through an icon's menu in one run of the real binary is still set in the
// next. The first run sets Boing's re-tap mode, volume and label and makes it a favourite, all from
// its menu; the second run shows the new label and opens a menu that reads them back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "E2eSupport.h"

namespace {

namespace fs = std::filesystem;

class IconMenuEndToEndTest : public ::testing::Test {
 protected:
  e2e::RunResult RunScript(const std::string& name, const std::string& script) {
    const auto file = dir_ / (name + ".txt");
    std::ofstream(file) << script;
    return e2e::Run(
        dir_, "--headless --seed 1 --no-ads --data-dir " + (dir_ / "data").string() + " --script " + file.string());
  }
  nlohmann::json Settings() const {
    std::ifstream in(testsupport::UserFolders(dir_).config / "soundboard" / "settings.json");
    return nlohmann::json::parse(in, nullptr, false);
  }

  testsupport::TempDir temp_{testsupport::TempName::Short};
  fs::path dir_ = temp_.path();
};

TEST_F(IconMenuEndToEndTest, WhatTheMenuSetsIsStillSetAfterARestart) {
  // The first run closes the consent panel, which the second does not show. The label is typed in place after the
  // icon's own ("Boing"), which Backspace takes away first.
  const auto set = RunScript("set",
                             "wait 0.3\n"
                             "tap \"Continue\"\n"
                             "wait 0.5\n"
                             "right-tap boing\n"
                             "tap \"When tapped again\"\n"
                             "tap \"Loop\"\n"
                             "tap \"Volume\"\n"
                             "tap \"\u221212 dB\"\n"
                             "tap \"Rename\"\n"
                             "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
                             "type \"Spring\"\n"
                             "key return\n"
                             "expect \"Spring\"\n"
                             "right-tap boing\n"
                             "tap \"Add to favourites\"\n"
                             "expect \"added to favs\"\n"
                             "quit\n");
  ASSERT_EQ(set.exitCode, 0) << set.output;
  const auto boing = Settings()["icons"]["built-in"]["boing"];
  EXPECT_EQ(boing, (nlohmann::json{{"mode", "loop"}, {"volumeDb", -12}, {"label", "Spring"}})) << Settings().dump(2);

  const auto again = RunScript("again",
                               "wait 0.5\n"
                               "expect \"Spring\"\n"
                               "expect-not \"Boing\"\n"
                               "right-tap boing\n"
                               "expect \"Loop\"\n"
                               "expect \"\u221212 dB\"\n"
                               "expect \"Remove from favourites\"\n"
                               "quit\n");
  EXPECT_EQ(again.exitCode, 0) << again.output;
}

}  // namespace
