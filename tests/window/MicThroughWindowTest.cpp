// The microphone mixed into the virtual one by the board itself, against a sound server of the
// test's own: the call ("Soundboard") carries it at its level and never reaches full scale, with a
// loud sound played over it or a level that would clip on its own; the person's output never
// carries it; without --mic-through it is left out. A second run reports (asserts nothing about
// time) how long a click on the microphone takes to reach the call, beside a server loopback with
// the settings the board once used for it.
#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

constexpr float kSoundFloor = 0.05f;
// The test microphone plays at half of full scale: a -6 dBFS tone.
constexpr float kTone = 0.5f;
// A 16-bit recording of a sum that clipped holds samples at (or next to) full scale.
constexpr float kFullScale = 32767.0f / 32768.0f;

const char* const kQuiet = "wait 0.3\ntap \"Continue\"\nwait 3\nquit\n";
// Every tap plays over the last, so that the board's own sum is as loud as it gets.
const char* const kLoud =
    "wait 0.3\ntap \"Continue\"\nwait 1\ntap boing\ntap laser\ntap boing\nwait 0.2\ntap laser\ntap boing\nwait 0.2\n"
    "tap laser\ntap boing\nwait 1.5\nquit\n";

class MicThroughWindowTest : public windowtest::SoundServerFixture {
 protected:
  void TearDown() override {
    apps_.clear();
    SoundServerFixture::TearDown();
  }

  fs::path SettingsFile() const { return testsupport::UserFolders(dir_).config / "soundboard" / "settings.json"; }
  std::string Log(const std::string& name) const { return (dir_ / (name + ".log")).string(); }

  ChildProcess& Start(const std::vector<std::string>& args, const std::string& name, const std::string& script) {
    std::ofstream(dir_ / (name + ".txt")) << script;
    testsupport::ChildOptions options;
    options.scratch = dir_;
    options.name = name;
    options.output = testsupport::Output::Together;
    options.args = {"--seed",       "1",
                    "--ads-config", "none",
                    "--data-dir",   (dir_ / ("data-" + name)).string(),
                    "--script",     (dir_ / (name + ".txt")).string()};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = server_->Env();
    options.env["DISPLAY"] = xvfb_->display();
    options.env["LSAN_OPTIONS"] = "suppressions=" + std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures/libpulse.supp";
    apps_.push_back(std::make_unique<ChildProcess>(SOUNDBOARD_BINARY, options));
    return *apps_.back();
  }
  bool MicReady(const std::string& name) {
    return testsupport::WaitFor(
        [&] {
          return testsupport::ReadText(Log(name)).find("virtual microphone \"Soundboard\" ready") != std::string::npos;
        },
        60);
  }

  std::vector<std::unique_ptr<ChildProcess>> apps_;
};

TEST_P(MicThroughWindowTest, TheCallCarriesTheMicrophoneAtItsLevelNeverAtFullScaleAndThePersonNeverHearsIt) {
  // PipeWire's server now and then puts a sample at full scale into the call, or onto the person's
  // output, from a stream that never reaches it (one run in five or six, alone on the machine
  // too), so this test cannot tell our mixer's faults from the server's there yet.
  if (GetParam() == testsupport::SoundServerKind::PipeWire)
    GTEST_SKIP() << "a PipeWire server's glitches reach full scale by themselves";
  server_->Script(testsupport::kTestMicrophone);
  const testsupport::TestMicrophone mic(*server_);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<double> levelDb;  // the settings file's
    const char* script;
    float callLow, callHigh;  // the call's peak within this
    bool boardHeard;          // the person's output carries the board's taps
  } const cases[] = {
      {"0 dB", {"--mic-through"}, std::nullopt, kQuiet, kTone * 0.9f, kTone * 1.1f, false},
      {"-6 dB", {"--mic-through"}, -6.0, kQuiet, kTone * 0.45f, kTone * 0.55f, false},
      {"a loud sound over it", {"--mic-through"}, std::nullopt, kLoud, kTone, kFullScale, true},
      {"+12 dB, which alone would clip", {"--mic-through"}, 12.0, kLoud, 0.9f, kFullScale, true},
      {"without --mic-through", {}, std::nullopt, kQuiet, 0.0f, kSoundFloor, false},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(SettingsFile());
    server_->Pactl("set-default-source testmic");
    if (c.levelDb) {
      fs::create_directories(SettingsFile().parent_path());
      std::ofstream(SettingsFile()) << "{\"micLevelDb\": " << *c.levelDb << "}\n";
    }
    const std::string name = "level-" + std::to_string(run++);
    std::vector<std::string> args = {"--virtual-mic"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto& app = Start(args, name, c.script);
    ASSERT_TRUE(MicReady(name)) << testsupport::ReadText(Log(name));
    // The run records the microphone it named at its start. The default source is now a silent
    // one, so that the recording of "Soundboard", which the server hands to the default source when
    // the run removes it, hears nothing more.
    server_->Pactl("set-default-source headphones.monitor");
    SourceRecording call(*server_, "Soundboard", dir_ / (name + "-call.raw"));
    SourceRecording person(*server_, "speakers.monitor", dir_ / (name + "-person.raw"));
    ASSERT_EQ(app.Wait(120), 0) << testsupport::ReadText(Log(name));
    call.Stop();
    person.Stop();
    EXPECT_GT(call.Frames(), 48000u / 2) << "Soundboard was not recorded";
    EXPECT_GE(call.Peak(), c.callLow);
    EXPECT_LT(call.Peak(), c.callHigh);
    if (c.boardHeard) {
      // The board alone is loud enough that the tone over it would pass full scale unlimited.
      EXPECT_GT(person.Peak() + kTone, 1.0f) << "the taps are too quiet to test the sum";
    } else {
      EXPECT_LT(person.Peak(), kSoundFloor) << "the microphone is on the person's own output";
    }
  }
}

// The options panel's stepper: the level it sets is mixed and kept in the settings file, the next
// run starts at it, and a run that mixes no microphone in shows no level.
TEST_P(MicThroughWindowTest, ThePanelsStepperSetsTheLevelAndTheNextRunStartsAtIt) {
  server_->Script(testsupport::kTestMicrophone);
  const testsupport::TestMicrophone mic(*server_);
  const std::string panel = "wait 0.3\ntap \"Continue\"\nwait 1.5\ntap ButtonOptions\nwait 0.6\n";
  struct Step {
    std::vector<std::string> args;
    std::string script;
    const char* settingAfter;  // the file's "micLevelDb" after the run; null: none
  } const steps[] = {
      {{"--mic-through"},
       panel + "expect \"Mic: 0 dB\"\ntap ButtonMicDown\ntap ButtonMicDown\nexpect \"Mic: -6 dB\"\nquit\n",
       "-6.0"},
      {{"--mic-through"}, panel + "expect \"Mic: -6 dB\"\ntap ButtonMicUp\nexpect \"Mic: -3 dB\"\nquit\n", "-3.0"},
      {{}, panel + "expect-not \"Mic:\"\nquit\n", "-3.0"},
  };
  fs::remove(SettingsFile());
  int run = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.script);
    const std::string name = "stepper-" + std::to_string(run++);
    std::vector<std::string> args = {"--virtual-mic"};
    args.insert(args.end(), step.args.begin(), step.args.end());
    auto& app = Start(args, name, step.script);
    ASSERT_EQ(app.Wait(120), 0) << testsupport::ReadText(Log(name));
    const std::string settings = testsupport::ReadText(SettingsFile());
    EXPECT_NE(settings.find(std::string("\"micLevelDb\": ") + step.settingAfter), std::string::npos) << settings;
  }
}

// Records a source in blocks of kBlock frames on a thread of its own, and keeps the moment (steady
// clock) each click's first block arrived: a block past the onset level after a quiet stretch.
class ClickRecorder {
 public:
  static constexpr int kBlock = 64;

  ClickRecorder(const PrivateSoundServer& server, const std::string& source) {
    const std::string address = *server.Env().at("PULSE_SERVER");
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = kBlock * 2 * sizeof(float);
    int error = 0;
    stream_ = pa_simple_new(address.c_str(), "mic_through_test", PA_STREAM_RECORD, source.c_str(), "clicks", &spec,
                            nullptr, &attr, &error);
    if (stream_) thread_ = std::thread([this] { Run(); });
  }
  ~ClickRecorder() { Stop(); }
  bool ok() const { return stream_ != nullptr; }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (stream_) pa_simple_free(stream_);
    stream_ = nullptr;
  }
  std::vector<std::chrono::steady_clock::time_point> Onsets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return onsets_;
  }

 private:
  void Run() {
    std::vector<float> block(kBlock * 2);
    int quietBlocks = 0;
    while (!stop_) {
      if (pa_simple_read(stream_, block.data(), block.size() * sizeof(float), nullptr) < 0) return;
      const auto now = std::chrono::steady_clock::now();
      float peak = 0.0f;
      for (const float s : block) peak = std::max(peak, std::abs(s));
      if (peak > 0.1f && quietBlocks > 100) {
        std::lock_guard<std::mutex> lock(mutex_);
        onsets_.push_back(now);
      }
      quietBlocks = peak > 0.1f ? 0 : quietBlocks + 1;
    }
  }

  pa_simple* stream_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> onsets_;
};

double MedianMs(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The delay of each click from the microphone to `onsets`, in ms; clicks not found are left out.
std::vector<double> Delays(const std::vector<std::chrono::steady_clock::time_point>& mic,
                           const std::vector<std::chrono::steady_clock::time_point>& onsets) {
  std::vector<double> delays;
  for (const auto& at : mic)
    for (const auto& then : onsets)
      if (then >= at && then - at < std::chrono::milliseconds(300)) {
        delays.push_back(std::chrono::duration<double, std::milli>(then - at).count());
        break;
      }
  return delays;
}

TEST_P(MicThroughWindowTest, ReportsTheMicrophonesDelayToTheCallBesideAServerLoopback) {
  // The microphone: a real source (not a monitor) remapping a sink the test plays clicks into.
  server_->Pactl("load-module module-null-sink sink_name=micfeed rate=48000");
  server_->Pactl("load-module module-remap-source master=micfeed.monitor source_name=testmic");
  server_->Pactl("set-default-source testmic");
  server_->Pactl("load-module module-null-sink sink_name=meter rate=48000");
  auto& app =
      Start({"--virtual-mic", "--mic-through", "--no-monitor"}, "delay", "wait 0.3\ntap \"Continue\"\nwait 12\nquit\n");
  ASSERT_TRUE(MicReady("delay")) << testsupport::ReadText(Log("delay"));
  // The way the microphone went into the call before the board mixed it: a loopback of 20 ms.
  server_->Pactl(
      "load-module module-loopback source=testmic sink=meter latency_msec=20 source_dont_move=true "
      "sink_dont_move=true");
  ClickRecorder mic(*server_, "testmic"), call(*server_, "Soundboard"), loopback(*server_, "meter.monitor");
  ASSERT_TRUE(mic.ok() && call.ok() && loopback.ok());
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the streams settle

  const std::string address = *server_->Env().at("PULSE_SERVER");
  pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
  int error = 0;
  pa_simple* player = pa_simple_new(address.c_str(), "mic_through_test", PA_STREAM_PLAYBACK, "micfeed", "clicks", &spec,
                                    nullptr, nullptr, &error);
  ASSERT_NE(player, nullptr) << pa_strerror(error);
  // Twelve clicks of 5 ms at -6 dBFS, 400 ms apart.
  std::vector<float> round(48000 * 2 * 2 / 5, 0.0f);
  for (int i = 0; i < 240; ++i) round[2 * i] = round[2 * i + 1] = (i % 2 ? kTone : -kTone);
  for (int click = 0; click < 12; ++click) pa_simple_write(player, round.data(), round.size() * sizeof(float), &error);
  pa_simple_drain(player, &error);
  pa_simple_free(player);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  mic.Stop();
  call.Stop();
  loopback.Stop();
  app.Signal(SIGINT);
  EXPECT_EQ(app.Wait(60), 0) << testsupport::ReadText(Log("delay"));

  const auto ours = Delays(mic.Onsets(), call.Onsets());
  const auto before = Delays(mic.Onsets(), loopback.Onsets());
  EXPECT_FALSE(ours.empty()) << "no click reached the call";
  EXPECT_FALSE(before.empty()) << "no click came through the loopback";
  std::printf("microphone to the call: %.1f ms (median of %zu clicks); through a server loopback: %.1f ms (%zu)\n",
              MedianMs(ours), ours.size(), MedianMs(before), before.size());
  RecordProperty("mic_to_call_ms", std::to_string(MedianMs(ours)));
  RecordProperty("loopback_ms", std::to_string(MedianMs(before)));
}

SOUND_SERVER_SUITE(MicThroughWindowTest);

}  // namespace
