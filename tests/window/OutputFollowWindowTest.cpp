// The real program in a window under Xvfb against a sound server of the test's own, whose outputs
// come and go while a long tone plays: the chosen output unloaded hands the tone to the default,
// which goes on hearing it, and gets it back when it is loaded again; with every output gone
// `soundboard play` refuses (exit 1, saying why) until an output comes back; a restarted server
// gets the virtual microphone back, and with --mic-through the microphone in the call. The sound
// is heard on the sinks' monitors, and each move is waited for in the app's log, where the run
// says it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SoundServerFixture.h"
#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/PrivateSoundServer.h"
#include "support/SoundFolder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::PrivateDisplay;
using testsupport::PrivateSoundServer;
using testsupport::SourceRecording;

namespace {

// A sound is there when the recording's peak passes this; the null sinks are silent otherwise.
constexpr float kSoundFloor = 0.05f;
const char* const kHeadphones =
    "load-module module-null-sink sink_name=headphones rate=48000 sink_properties=device.description=Headphones";
const char* const kSpeakers =
    "load-module module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Speakers";

// One change to the server's outputs, what the run's log says once it has followed it, and where
// the playing tone must then be heard and where not.
struct Move {
  const char* what;
  // The pactl commands that change the outputs; "unload NAME" unloads a null sink, "stop" and
  // "start" end the server and start it again.
  std::vector<std::string> pactl;
  const char* logSays;  // empty: nothing to wait for
  std::vector<std::string> loud;
  std::vector<std::string> silent;
};

class OutputFollowWindowTest : public windowtest::SoundServerFixture {
 protected:
  void SetUp() override {
    SoundServerFixture::SetUp();
    if (Ready()) serverEnv_ = server_->Env();
  }
  void TearDown() override {
    if (app_) {
      app_->Signal(SIGTERM);
      app_->Wait(60);
    }
    app_.reset();
    mic_.reset();
    SoundServerFixture::TearDown();
  }

  testsupport::ChildOptions Options(const std::string& name, std::vector<std::string> args) const {
    testsupport::ChildOptions options;
    options.scratch = dir_;
    options.name = name;
    options.output = testsupport::Output::Together;
    options.args = std::move(args);
    options.env = serverEnv_;  // the same while the server is stopped and started again
    options.env["DISPLAY"] = xvfb_->display();
    // SDL's sound-server backend keeps a little of the client library's memory past its end.
    options.env["LSAN_OPTIONS"] = "suppressions=" + std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures/libpulse.supp";
    return options;
  }
  // The app in a window on a board of one long tone, playing to `output` (empty: the default
  // output) with `extra` options, until the test ends it; true once its control socket answers.
  bool StartApp(const std::string& output, const std::vector<std::string>& extra = {}) {
    fs::create_directories(dir_ / "board");
    testsupport::WriteTone(dir_ / "board" / "tone.wav", testsupport::kWav, 40, 0.5f, 48000);
    std::ofstream(dir_ / "script.txt") << "wait 3600\nquit\n";
    std::vector<std::string> args = {"--seed",       "1",
                                     "--ads-config", "none",
                                     "--data-dir",   Data(),
                                     "--script",     (dir_ / "script.txt").string(),
                                     "--board",      (dir_ / "board").string()};
    if (!output.empty()) args.insert(args.end(), {"--audio-device", output});
    args.insert(args.end(), extra.begin(), extra.end());
    app_ = std::make_unique<ChildProcess>(SOUNDBOARD_BINARY, Options("app", args));
    return testsupport::WaitFor([&] { return app_->Ended() || Command({"list"}) == 0; }, 60) && !app_->Ended();
  }
  std::string Data() const { return (dir_ / "data").string(); }
  // A control command to the running app: its exit code, its output (both streams) in `out`.
  int Command(const std::vector<std::string>& command, std::string* out = nullptr) {
    std::vector<std::string> args = {"--data-dir", Data()};
    args.insert(args.end(), command.begin(), command.end());
    ChildProcess child(SOUNDBOARD_BINARY, Options("command", args));
    const int code = child.Wait(60);
    if (out) *out = testsupport::ReadText(dir_ / "command.log");
    return code;
  }
  std::string Log() const { return testsupport::ReadText(dir_ / "app.log"); }
  // Waits until the log holds `text` once more than it did at `before` occurrences.
  bool LogSaysAgain(const std::string& text, int before) {
    return testsupport::WaitFor([&] { return Count(Log(), text) > before; }, 30);
  }
  static int Count(const std::string& in, const std::string& text) {
    int count = 0;
    if (text.empty()) return 0;
    for (std::size_t at = 0; (at = in.find(text, at)) != std::string::npos; at += text.size()) ++count;
    return count;
  }
  // Runs the pactl command, or the test's own (see Move).
  void Change(const std::string& command) {
    if (command == "stop" || command == "start") {
      mic_.reset();
      server_.reset();
      if (command == "start") {
        StartServer(serverMore_);
        if (!serverMore_.empty()) mic_ = std::make_unique<testsupport::TestMicrophone>(*server_);
      }
      return;
    }
    if (command.rfind("unload ", 0) != 0) {
      server_->Pactl(command);
      return;
    }
    const std::string list = server_->Pactl("list short modules");
    const auto at = list.find("sink_name=" + command.substr(7) + " ");
    ASSERT_NE(at, std::string::npos) << list;
    const auto line = list.rfind('\n', at);
    const auto start = line == std::string::npos ? 0 : line + 1;
    server_->Pactl("unload-module " + list.substr(start, list.find('\t', start) - start));
  }
  // Makes the move, waits for the run to follow it, then listens to the tone.
  void Check(const Move& move, int step) {
    SCOPED_TRACE(move.what);
    const int before = Count(Log(), move.logSays);
    for (const auto& command : move.pactl) Change(command);
    if (*move.logSays) {
      ASSERT_TRUE(LogSaysAgain(move.logSays, before)) << Log();
    }
    std::map<std::string, std::unique_ptr<SourceRecording>> recordings;
    const auto record = [&](const std::vector<std::string>& sources) {
      for (const auto& source : sources)
        recordings[source] = std::make_unique<SourceRecording>(
            *server_, source, dir_ / ("step-" + std::to_string(step) + "-" + source + ".raw"));
      // A recorder is connected once it has written something (the null sinks run silent).
      for (const auto& source : sources) testsupport::WaitFor([&] { return recordings[source]->Frames() > 0; }, 30);
    };
    record(move.loud);
    for (const auto& source : move.loud)
      EXPECT_TRUE(testsupport::WaitFor([&] { return recordings[source]->Peak() > kSoundFloor; }, 30))
          << "no sound on " << source << "\n"
          << Log();
    // Where the tone must not be is listened to once it is heard where it went: a move that the
    // log does not tell of may still be under way before that.
    record(move.silent);
    // A while of the tone wherever it goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (auto& [source, recording] : recordings) recording->Stop();
    for (const auto& source : move.silent) EXPECT_LT(recordings[source]->Peak(), kSoundFloor) << "sound on " << source;
  }

  std::map<std::string, std::optional<std::string>> serverEnv_;
  std::string serverMore_;  // the lines the server's start-up script ends with, every time it starts
  std::unique_ptr<testsupport::TestMicrophone> mic_;  // playing while the server runs, when it has one
  std::unique_ptr<ChildProcess> app_;
};

TEST_P(OutputFollowWindowTest, TheChosenOutputThatGoesAwayHandsItsSoundToTheDefaultAndGetsItBack) {
  ASSERT_TRUE(StartApp("Headphones")) << Log();
  std::string said;
  ASSERT_EQ(Command({"play", "tone.wav"}, &said), 0) << said;
  const Move moves[] = {
      {"on the chosen output", {}, "", {"headphones.monitor"}, {"speakers.monitor"}},
      {"the chosen output unloaded",
       {"unload headphones"},
       "\"Headphones\" has gone; playing on the default output",
       {"speakers.monitor"},
       {}},
      {"the chosen output loaded again",
       {kHeadphones},
       "playing on \"Headphones\" again",
       {"headphones.monitor"},
       {"speakers.monitor"}},
  };
  int step = 0;
  for (const auto& move : moves) Check(move, step++);
}

// Played to the default output, the tone follows the server's default as it changes and as it goes.
TEST_P(OutputFollowWindowTest, OnTheDefaultOutputTheToneFollowsTheServersDefault) {
  ASSERT_TRUE(StartApp("")) << Log();
  std::string said;
  ASSERT_EQ(Command({"play", "tone.wav"}, &said), 0) << said;
  const Move moves[] = {
      {"on the default", {}, "", {"speakers.monitor"}, {"headphones.monitor"}},
      {"another default", {"set-default-sink headphones"}, "", {"headphones.monitor"}, {"speakers.monitor"}},
      {"the default unloaded", {"unload headphones"}, "", {"speakers.monitor"}, {}},
  };
  int step = 0;
  for (const auto& move : moves) Check(move, step++);
}

// With the virtual microphone and no output chosen, the person hears the board on the default
// output as it changes; the microphone carries it all along.
TEST_P(OutputFollowWindowTest, TheVirtualMicrophonesMonitorFollowsTheServersDefault) {
  ASSERT_TRUE(StartApp("", {"--virtual-mic"})) << Log();
  ASSERT_TRUE(LogSaysAgain("virtual microphone \"Soundboard\" ready", 0)) << Log();
  std::string said;
  ASSERT_EQ(Command({"play", "tone.wav"}, &said), 0) << said;
  const Move moves[] = {
      {"on the default", {}, "", {"Soundboard", "speakers.monitor"}, {"headphones.monitor"}},
      {"another default",
       {"set-default-sink headphones"},
       "the board is heard on headphones, the new default output",
       {"Soundboard", "headphones.monitor"},
       {"speakers.monitor"}},
  };
  int step = 0;
  for (const auto& move : moves) Check(move, step++);
}

// A restarted server gets the virtual microphone back, and the board's sound in it.
TEST_P(OutputFollowWindowTest, ARestartedServerGetsTheVirtualMicrophoneBack) {
  ASSERT_TRUE(StartApp("", {"--virtual-mic"})) << Log();
  ASSERT_TRUE(LogSaysAgain("virtual microphone \"Soundboard\" ready", 0)) << Log();
  std::string said;
  ASSERT_EQ(Command({"play", "tone.wav"}, &said), 0) << said;
  const Move moves[] = {
      {"the server gone", {"stop"}, "the sound server has gone", {}, {}},
      {"the server started again",
       {"start"},
       "virtual microphone \"Soundboard\" ready again",
       {"Soundboard", "speakers.monitor"},
       {"headphones.monitor"}},
  };
  int step = 0;
  for (const auto& move : moves) Check(move, step++);
  EXPECT_EQ(server_->CountShort("sources", "Soundboard"), 1) << server_->Pactl("list short sources");
  EXPECT_NE(Log().find("playing on \"Soundboard board output\" again"), std::string::npos) << Log();
}

// With --mic-through the restarted server gets the microphone back in the call: the test
// microphone's -6 dBFS tone is on "Soundboard" before the server goes and on the new one after.
TEST_P(OutputFollowWindowTest, ARestartedServerGetsTheMicrophoneBackInTheCall) {
  // A microphone of the server's own from its start, before the run can connect again.
  serverMore_ = testsupport::kTestMicrophone;
  StartServer(serverMore_);
  mic_ = std::make_unique<testsupport::TestMicrophone>(*server_);
  ASSERT_TRUE(StartApp("", {"--virtual-mic", "--mic-through"})) << Log();
  ASSERT_TRUE(LogSaysAgain("virtual microphone \"Soundboard\" ready", 0)) << Log();
  struct Phase {
    const char* what;
    std::vector<std::string> pactl;
    const char* logSays;  // empty: nothing to wait for
  } const phases[] = {
      {"before the server goes", {}, ""},
      {"the server started again", {"stop", "start"}, "mixing in testmic again"},
  };
  int step = 0;
  for (const auto& phase : phases) {
    SCOPED_TRACE(phase.what);
    const int before = Count(Log(), phase.logSays);
    for (const auto& command : phase.pactl) Change(command);
    if (*phase.logSays) {
      ASSERT_TRUE(LogSaysAgain(phase.logSays, before)) << Log();
    }
    SourceRecording call(*server_, "Soundboard", dir_ / ("call-" + std::to_string(step++) + ".raw"));
    // The tone is there once a second of the call has been recorded.
    EXPECT_TRUE(testsupport::WaitFor([&] { return call.Frames() > 48000 && call.Peak() > 0.45f; }, 30))
        << "no microphone on Soundboard\n"
        << Log();
    call.Stop();
    EXPECT_LT(call.Peak(), 0.55f) << "the call carries more than the microphone's tone";
  }
  EXPECT_EQ(server_->CountShort("sources", "Soundboard"), 1) << server_->Pactl("list short sources");
}

// With the sound server gone no output can play, and a play says so; the server started again
// gets the board's sound back, on the chosen output.
TEST_P(OutputFollowWindowTest, WithTheServerGonePlayRefusesAndTheRestartedServerGetsTheSoundBack) {
  ASSERT_TRUE(StartApp("Headphones")) << Log();
  std::string said;
  ASSERT_EQ(Command({"play", "tone.wav"}, &said), 0) << said;
  Check({"the server gone", {"stop"}, "no other output plays", {}, {}}, 0);
  EXPECT_EQ(Command({"play", "tone.wav"}, &said), 1) << said;
  EXPECT_NE(said.find("no output can play tone.wav"), std::string::npos) << said;

  Check({"the server started again",
         {"start"},
         "playing on \"Headphones\" again",
         {"headphones.monitor"},
         {"speakers.monitor"}},
        1);
  EXPECT_EQ(Command({"play", "tone.wav"}, &said), 0) << said;
}

SOUND_SERVER_SUITE(OutputFollowWindowTest);

}  // namespace
