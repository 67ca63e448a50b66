// The real program in a window under Xvfb against a sound server of the test's own: where its
// sound goes (the output chosen on the command line, in the settings file, or the virtual
// microphone "Soundboard", with or without the monitor on the person's output), recorded from the
// server's sources; the microphone mixed through; a SIGKILLed run's devices cleaned up by the next
// start, never doubled; SIGTERM removing them; and the starts that are refused.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SoundServerFixture.h"
#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/PrivateSoundServer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::PrivateDisplay;
using testsupport::PrivateSoundServer;
using testsupport::SourceRecording;

namespace {

// A sound is there when the recording's peak passes this; the null sinks are silent otherwise.
constexpr float kSoundFloor = 0.05f;

// Taps the board's first icon again and again in real time, after the consent panel; one of the
// taps comes well after every recording has started.
const char* const kTapping =
    "wait 0.3\ntap \"Continue\"\nwait 1.5\ntap boing\nwait 1\ntap boing\nwait 1\ntap laser\nwait 1\ntap boing\n"
    "wait 1\ntap laser\nwait 1.5\nquit\n";

// Where one run's sound must be heard and where not.
struct RouteCase {
  const char* what;
  std::vector<std::string> args;
  std::optional<std::string> settingsDevice;  // the settings file's output
  std::vector<std::string> loud;              // sources that hear the board
  std::vector<std::string> silent;            // sources that must not
  const char* script = kTapping;
};

// Every run of the app is one made-up user (the scratch folder's), so that each finds the settings
// file the one before it wrote; a short scratch folder keeps the server's socket path short.
class VirtualMicWindowTest : public windowtest::SoundServerFixture {
 protected:
  using Env = std::map<std::string, std::optional<std::string>>;

  void TearDown() override {
    apps_.clear();
    SoundServerFixture::TearDown();
  }

  fs::path SettingsFile() const { return testsupport::UserFolders(dir_).config / "soundboard" / "settings.json"; }

  // The app in a window with `args` (and `script`, when given) on a data folder of its own (a first
  // run), its log in Log(name).
  ChildProcess& Start(const std::vector<std::string>& args, const std::string& name, const std::string& script = "",
                      const Env& extraEnv = {}) {
    std::vector<std::string> all = {"--seed", "1",          "--ads-config",
                                    "none",   "--data-dir", (dir_ / ("data-" + name)).string()};
    if (!script.empty()) {
      std::ofstream(dir_ / (name + ".txt")) << script;
      all.insert(all.end(), {"--script", (dir_ / (name + ".txt")).string()});
    }
    all.insert(all.end(), args.begin(), args.end());
    apps_.push_back(std::make_unique<ChildProcess>(SOUNDBOARD_BINARY, AppOptions(name, all, extraEnv)));
    return *apps_.back();
  }
  // A run of the app as the scratch folder's user against the private server, on the display.
  testsupport::ChildOptions AppOptions(const std::string& name, std::vector<std::string> args,
                                       const Env& extraEnv) const {
    testsupport::ChildOptions options;
    options.scratch = dir_;
    options.name = name;
    options.output = testsupport::Output::Together;
    options.args = std::move(args);
    options.env = server_->Env();
    options.env["DISPLAY"] = xvfb_->display();
    // SDL's sound-server backend keeps a little of the client library's memory past its end.
    options.env["LSAN_OPTIONS"] = "suppressions=" + std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures/libpulse.supp";
    for (const auto& [key, value] : extraEnv) options.env[key] = value;
    return options;
  }
  static int Finish(ChildProcess& app, double seconds = 120) { return app.Wait(seconds); }
  std::string Log(const std::string& name) const { return (dir_ / (name + ".log")).string(); }
  bool MicReady(const std::string& name) {
    return testsupport::WaitFor(
        [&] {
          return testsupport::ReadText(Log(name)).find("virtual microphone \"Soundboard\" ready") != std::string::npos;
        },
        60);
  }
  int OwnedModules() const {
    const std::string list = server_->Pactl("list short modules");
    int count = 0;
    for (std::size_t at = 0; (at = list.find("soundboard.owner=", at)) != std::string::npos; at = list.find('\n', at))
      ++count;
    return count;
  }

  // Runs the tapping script with the case's options and settings file, recording every source the
  // case names from the start (from the microphone's readiness, when there is one) to the end.
  void CheckRoute(const RouteCase& c, int run) {
    SCOPED_TRACE(c.what);
    fs::remove(SettingsFile());
    if (c.settingsDevice) {
      fs::create_directories(SettingsFile().parent_path());
      std::ofstream(SettingsFile()) << "{\"audio_device\": \"" << *c.settingsDevice << "\"}\n";
    }
    const std::string name = "route-" + std::to_string(run);
    auto& app = Start(c.args, name, c.script);
    if (std::find(c.args.begin(), c.args.end(), "--virtual-mic") != c.args.end()) {
      ASSERT_TRUE(MicReady(name)) << testsupport::ReadText(Log(name));
    }
    std::map<std::string, std::unique_ptr<SourceRecording>> recordings;
    for (const auto& list : {c.loud, c.silent})
      for (const auto& source : list)
        recordings[source] = std::make_unique<SourceRecording>(*server_, source, dir_ / (name + "-" + source + ".raw"));
    const int code = Finish(app);
    const std::string output = testsupport::ReadText(Log(name));
    ASSERT_EQ(code, 0) << output;
    for (auto& [source, recording] : recordings) recording->Stop();
    for (const auto& source : c.loud) {
      EXPECT_GT(recordings[source]->Frames(), 0u) << source << " was not recorded";
      EXPECT_GT(recordings[source]->Peak(), kSoundFloor) << "no sound on " << source << "\n" << output;
    }
    for (const auto& source : c.silent) EXPECT_LT(recordings[source]->Peak(), kSoundFloor) << "sound on " << source;
    EXPECT_EQ(server_->CountShort("sources", "Soundboard"), 0) << "the virtual microphone outlived the run";
    EXPECT_EQ(OwnedModules(), 0);
  }

  std::vector<std::unique_ptr<ChildProcess>> apps_;
};

TEST_P(VirtualMicWindowTest, TheChosenOutputPlaysTheBoardTheCommandLineBeforeTheSettingsFile) {
  const RouteCase cases[] = {
      {"--audio-device", {"--audio-device", "Headphones"}, std::nullopt, {"headphones.monitor"}, {"speakers.monitor"}},
      {"the settings file", {}, "Headphones", {"headphones.monitor"}, {"speakers.monitor"}},
      {"the command line over the settings file",
       {"--audio-device", "Speakers"},
       "Headphones",
       {"speakers.monitor"},
       {"headphones.monitor"}},
      {"a settings device that has gone: the default", {}, "Gone", {"speakers.monitor"}, {"headphones.monitor"}},
  };
  int run = 0;
  for (const auto& c : cases) CheckRoute(c, run++);
}

// The options panel's picker, clicked twice (the default, then Speakers, then Headphones): the taps
// after it play on Headphones (the virtual microphone's monitor does, with it), and the next run
// finds Headphones in the settings file.
TEST_P(VirtualMicWindowTest, ThePickerSwitchesTheOutputAndRemembersIt) {
  const char* const picking =
      "wait 0.3\ntap \"Continue\"\nwait 1.5\ntap ButtonOptions\nwait 0.6\nexpect \"Output: system default\"\n"
      "tap ButtonOutput\ntap ButtonOutput\nexpect \"Output: Headphones\"\ntap \"Back\"\nwait 0.8\ntap boing\nwait 1\n"
      "tap laser\nwait 1\ntap boing\nwait 1.5\nquit\n";
  const RouteCase cases[] = {
      {"the picker", {}, std::nullopt, {"headphones.monitor"}, {}, picking},
      // With the virtual microphone the picker moves where the person hears the board.
      {"the picker with --virtual-mic",
       {"--virtual-mic"},
       std::nullopt,
       {"Soundboard", "headphones.monitor"},
       {},
       picking},
  };
  int run = 0;
  for (const auto& c : cases) {
    CheckRoute(c, run++);
    EXPECT_EQ(testsupport::ReadText(SettingsFile()).find("\"audio_device\": \"Headphones\"") != std::string::npos, true)
        << testsupport::ReadText(SettingsFile());
  }
}

TEST_P(VirtualMicWindowTest, TheVirtualMicrophoneCarriesTheBoardAndTheMonitorFollowsTheOutput) {
  const RouteCase cases[] = {
      {"--virtual-mic", {"--virtual-mic"}, std::nullopt, {"Soundboard", "speakers.monitor"}, {"headphones.monitor"}},
      {"--virtual-mic --no-monitor",
       {"--virtual-mic", "--no-monitor"},
       std::nullopt,
       {"Soundboard"},
       {"speakers.monitor", "headphones.monitor"}},
      {"--virtual-mic, heard on the settings' output",
       {"--virtual-mic"},
       "Headphones",
       {"Soundboard", "headphones.monitor"},
       {"speakers.monitor"}},
  };
  int run = 0;
  for (const auto& c : cases) CheckRoute(c, run++);
}

TEST_P(VirtualMicWindowTest, AKilledRunsDevicesAreReplacedNotDoubledAndSigtermRemovesThem) {
  auto& first = Start({"--virtual-mic"}, "killed");
  ASSERT_TRUE(MicReady("killed")) << testsupport::ReadText(Log("killed"));
  first.Signal(SIGKILL);
  EXPECT_EQ(Finish(first), -1);
  EXPECT_EQ(server_->CountShort("sources", "Soundboard"), 1) << "a SIGKILL leaves the devices behind";

  auto& second = Start({"--virtual-mic"}, "restarted");
  ASSERT_TRUE(MicReady("restarted")) << testsupport::ReadText(Log("restarted"));
  EXPECT_NE(testsupport::ReadText(Log("restarted")).find("removed 3 module(s) left by a soundboard"), std::string::npos)
      << testsupport::ReadText(Log("restarted"));
  EXPECT_EQ(server_->CountShort("sources", "Soundboard"), 1) << server_->Pactl("list short sources");
  EXPECT_EQ(OwnedModules(), 3) << server_->Pactl("list short modules");

  second.Signal(SIGTERM);
  EXPECT_EQ(Finish(second), 0) << testsupport::ReadText(Log("restarted"));
  EXPECT_EQ(server_->CountShort("sources", "Soundboard"), 0);
  EXPECT_EQ(OwnedModules(), 0) << server_->Pactl("list short modules");
}

// The microphone stands in as the test's own, made the default source: never the board's
// own monitor, which would feed back.
TEST_P(VirtualMicWindowTest, MicThroughMixesTheDefaultMicrophoneIn) {
  server_->Script(testsupport::kTestMicrophone);
  const testsupport::TestMicrophone mic(*server_);
  auto& app = Start({"--virtual-mic", "--mic-through", "--no-monitor"}, "through");
  ASSERT_TRUE(MicReady("through")) << testsupport::ReadText(Log("through"));
  {
    SourceRecording recording(*server_, "Soundboard", dir_ / "through.raw");
    testsupport::WaitFor([&] { return recording.Frames() > 48000; }, 30);
    recording.Stop();
    EXPECT_GT(recording.Peak(), kSoundFloor) << "the microphone is not in the virtual one";
  }
  app.Signal(SIGINT);
  EXPECT_EQ(Finish(app), 0) << testsupport::ReadText(Log("through"));
  EXPECT_EQ(OwnedModules(), 0) << server_->Pactl("list short modules");
}

TEST_P(VirtualMicWindowTest, ListsTheOutputsItAcceptsAndRefusesWhatItCannotDo) {
  // The names alone on standard output, one a line, in the server's order.
  auto options = AppOptions("list", {"--list-audio-devices"}, {{"DISPLAY", std::nullopt}});
  options.output = testsupport::Output::Apart;
  const auto list = testsupport::RunChild(SOUNDBOARD_BINARY, options, 120);
  ASSERT_EQ(list.exitCode, 0) << list.status << "\n" << list.err;
  EXPECT_EQ(list.out, "Speakers\nHeadphones\n");

  struct Refusal {
    const char* what;
    std::vector<std::string> args;
    Env env;
    std::vector<std::string> says;
  };
  const Refusal refusals[] = {
      {"an unknown output", {"--audio-device", "Nowhere"}, {}, {"--audio-device", "Nowhere", "Speakers", "Headphones"}},
      {"a monitor as the microphone",
       {"--virtual-mic", "--mic-through"},
       {},
       {"--mic-through", "speakers.monitor", "feed"}},
      {"no sound server",
       {"--virtual-mic"},
       {{"PULSE_SERVER", "unix:" + (dir_ / "none" / "native").string()}},
       {"--virtual-mic", "no sound server"}},
  };
  int run = 0;
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    const std::string name = "refused-" + std::to_string(run++);
    auto& app = Start(r.args, name, "", r.env);
    EXPECT_EQ(Finish(app), 1);
    const std::string output = testsupport::ReadText(Log(name));
    for (const auto& text : r.says) EXPECT_NE(output.find(text), std::string::npos) << text << " in:\n" << output;
    EXPECT_EQ(OwnedModules(), 0) << server_->Pactl("list short modules");
  }
}

SOUND_SERVER_SUITE(VirtualMicWindowTest);

}  // namespace
