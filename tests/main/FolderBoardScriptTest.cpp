// A script and the control commands on a board made from a big folder, whose grid makes only the
// rows in sight: every icon is still found by its name, scrolled into sight and played, and `list`
// names them all.
#include <gtest/gtest.h>

#include <filesystem>

#include "control/BoardCommands.h"
#include "main/Script.h"
#include "main/ScriptRunner.h"
#include "sound/Tonwick.h"
#include "support/FolderBoardFixture.h"

namespace {

constexpr int kBigBoard = 5000;

class FolderBoardScriptTest : public FolderBoardFixture {
 protected:
  void SetUp() override {
    FolderBoardFixture::SetUp();
    std::filesystem::remove_all(folder_);
    testsupport::MakeBigBoard(folder_, kBigBoard);
    StartBoard();
  }
  static std::size_t Playing() { return Vintrel::Tonwick::Tonwick::Instance()->sfxObjects.size(); }
};

TEST_F(FolderBoardScriptTest, AScriptTapsIconsFarApartByNameAndByLabel) {
  struct Case {
    const char* target;
    const char* label;
  };
  const Case cases[] = {
      {"sound_4321.wav", "sound_4321"}, {"sound_17.wav", "sound_17"}, {"\"sound_5000\"", "sound_5000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string script = "wait 0.2\ntap " + std::string(c.target) + "\nexpect \"" + c.label + "\"\n";
    const auto outcome = soundboard::ScriptRunner(*rt, soundboard::ParseScript(script, "test.txt")).Run();
    EXPECT_EQ(outcome.status, soundboard::ScriptStatus::Finished) << outcome.message;
    EXPECT_EQ(Playing(), 1u);
  }
}

TEST_F(FolderBoardScriptTest, CommandsListAndPlayEveryIcon) {
  const auto list = control::RunBoardCommand({control::Verb::ListKeys, {}});
  ASSERT_EQ(list.fields.size(), static_cast<std::size_t>(kBigBoard));
  EXPECT_EQ(list.fields.back(), "sound_5000.wav");
  for (const char* name : {"sound_1.wav", "sound_2500.wav", "sound_4999.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(control::RunBoardCommand({control::Verb::Play, name}).status, control::ReplyStatus::Ok);
  }
  EXPECT_EQ(Playing(), 3u);
}

}  // namespace
