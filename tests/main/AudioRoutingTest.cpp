// The output choice of a window run (the command line over the settings file, names checked
// against those the audio layer lists) and the sound options in runs that mix offline.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main/AudioRouting.h"
#include "main/Settings.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace soundboard {
namespace {

TEST(AudioRoutingTest, TheCommandLineWinsAndOnlyListedNamesAreOpened) {
  const std::vector<std::string> names = {"Speakers", "Headphones"};
  struct Case {
    const char* what;
    std::optional<std::string> commandLine, settings, chosen;
  };
  const Case cases[] = {
      {"nothing chosen: the default", std::nullopt, std::nullopt, std::nullopt},
      {"the settings' output", std::nullopt, "Headphones", "Headphones"},
      {"the command line over the settings", "Speakers", "Headphones", "Speakers"},
      {"a settings output that has gone: the default", std::nullopt, "USB headset", std::nullopt},
      {"names are exact", std::nullopt, "headphones", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseOutputDevice(c.commandLine, c.settings, names), c.chosen) << c.what;

  try {
    ChooseOutputDevice("USB headset", "Headphones", names);
    ADD_FAILURE() << "an unknown output was taken";
  } catch (const AudioRoutingError& e) {
    EXPECT_STREQ(e.what(),
                 "--audio-device: no output named \"USB headset\"; the outputs are:\n  Speakers\n  Headphones");
  }
  EXPECT_THROW(ChooseOutputDevice("Speakers", std::nullopt, {}), AudioRoutingError);
}

// The window's picker keeps what it opened in the settings file, beside what the file held, and
// keeps nothing it could not open.
TEST(AudioRoutingTest, ThePickersChoiceIsKeptInTheSettingsFile) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "soundboard" / "settings.json";
  DesktopSettings before;
  before.hotkeys[kBuiltInBoard]["boing"] = "F1";
  before.other["theme"] = "dark";
  SaveSettings(file, before);
  std::vector<std::string> opened;
  SettingsOutputChoice choice({"Speakers", "Headphones"}, "", file, [&](const std::string& name) {
    opened.push_back(name);
    return name != "Headphones";
  });

  EXPECT_TRUE(choice.Choose("Speakers"));
  EXPECT_EQ(choice.Current(), "Speakers");
  auto kept = LoadSettings(file);
  EXPECT_EQ(kept.audioDevice, "Speakers");
  EXPECT_EQ(kept.hotkeys.at(kBuiltInBoard).at("boing"), "F1");
  EXPECT_EQ(kept.other.at("theme"), "dark");

  EXPECT_FALSE(choice.Choose("Headphones"));
  EXPECT_EQ(choice.Current(), "Speakers");
  EXPECT_EQ(LoadSettings(file).audioDevice, "Speakers");

  EXPECT_TRUE(choice.Choose(""));
  EXPECT_FALSE(LoadSettings(file).audioDevice) << "the default is kept as no device";
  EXPECT_EQ(opened, (std::vector<std::string>{"Speakers", "Headphones", ""}));
}

// A headless run writes its mix offline: it says that it ignores the device and the microphone,
// and runs (no sound server is needed for that).
TEST(AudioRoutingTest, AHeadlessRunIgnoresTheDeviceAndTheMicrophoneAndSaysSo) {
  testsupport::TempDir dir;
  testsupport::ChildOptions options;
  options.scratch = dir.path();
  options.output = testsupport::Output::Together;
  options.args = {"--headless", "--data-dir", "data", "--audio-device", "Nowhere", "--virtual-mic", "--mic-through"};
  options.env = {{"PULSE_SERVER", "unix:" + dir.File("none")}};
  const auto run = testsupport::RunChild(SOUNDBOARD_BINARY, options, 300);
  const std::string& output = run.out;
  EXPECT_EQ(run.exitCode, 0) << run.status << "\n" << output;
  EXPECT_NE(output.find("--audio-device is ignored: this run mixes offline"), std::string::npos) << output;
  EXPECT_NE(output.find("--virtual-mic is ignored"), std::string::npos) << output;
}

}  // namespace
}  // namespace soundboard
