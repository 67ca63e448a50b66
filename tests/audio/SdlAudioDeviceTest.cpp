// Tests of SdlAudioDevice on SDL's dummy output (no sound card needed): the opened format,
// that its callback drives the engine, that SDL's thread sleeps while nothing sounds and wakes
// for the next Play, and that an unusable driver becomes AudioDeviceError.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/SdlAudioDevice.h"
#include "support/TempDir.h"
#include "support/TestInChild.h"
#include "support/WaitFor.h"

namespace engine {
namespace {

// SDL takes its driver from the environment: each test's body runs in a child of this test
// binary whose SDL_AUDIODRIVER names the driver, so this process's environment stays as it is.
class SdlAudioDeviceTest : public ::testing::Test {
 protected:
  // True in the child, which goes on with the test; false in the parent once the child has run.
  bool InChildWithDriver(const char* name) {
    if (testsupport::InTestChild()) return true;
    testsupport::TempDir dir;
    testsupport::RunTestInChild(dir.path(), {{"SDL_AUDIODRIVER", name}});
    return false;
  }
};

std::shared_ptr<const AudioClip> Tone(int frames) {
  return AudioClip::FromSamples("tone", std::vector<float>(2 * static_cast<std::size_t>(frames), 0.25f), 2, 48000,
                                48000);
}

TEST_F(SdlAudioDeviceTest, OpensStereoAtTheEngineRateAndItsCallbackRendersTheEngine) {
  if (!InChildWithDriver("dummy")) return;
  AudioEngine engine(48000);
  SdlAudioDevice device(engine, 512);
  EXPECT_EQ(device.sampleRate(), 48000);
  EXPECT_EQ(device.bufferFrames(), 512);
  EXPECT_EQ(engine.framesRendered(), 0);  // opened paused

  device.Start();
  engine.Play(Tone(48000), nullptr, 1.0f);
  EXPECT_TRUE(testsupport::WaitFor([&] { return engine.framesRendered() > 0; }, 30));
  device.Stop();
  const std::int64_t rendered = engine.framesRendered();
  EXPECT_GT(rendered, 0) << "the SDL callback never called Render";
  EXPECT_EQ(rendered % 512, 0) << "the callback renders whole buffers";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(engine.framesRendered(), rendered) << "Render ran after Stop";
}

// Context switches so far of SDL's audio threads in this process (named "SDLAudio..."): each
// time such a thread went to sleep and woke again. -1 if there is no such thread.
long AudioThreadSwitches() {
  long total = -1;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name.rfind("SDLAudio", 0) != 0) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.find("ctxt_switches:") != std::string::npos)
        total = (total < 0 ? 0 : total) + std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

// Awake, SDL's thread wakes for every buffer (every 5 ms here), paused or not; while nothing
// sounds it must not wake at all, and the next Play must still be heard.
TEST_F(SdlAudioDeviceTest, WhileNothingSoundsItsThreadSleepsAndThenAPlayIsHeard) {
  if (!InChildWithDriver("dummy")) return;
  AudioEngine engine(48000);
  SdlAudioDevice device(engine, 256);
  device.Start();
  const auto tone = Tone(64);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::int64_t rendered = engine.framesRendered();
    const VoiceId id = engine.Play(tone, nullptr, 1.0f);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !engine.IsPlaying(id); }, 30)) << "the Play was never rendered";
    EXPECT_GT(engine.framesRendered(), rendered);
    // The buffer that ended the tone goes out; the next callback finds nothing to play.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int64_t calls = engine.renderCalls();
    const long switches = AudioThreadSwitches();
    ASSERT_GE(switches, 0) << "no SDL audio thread found";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(engine.renderCalls(), calls) << "rendered while silent";
    EXPECT_LE(AudioThreadSwitches() - switches, 1) << "SDL's audio thread woke while silent";
  }
  device.Stop();  // returns: a waiting callback lets go
  const std::int64_t calls = engine.renderCalls();
  engine.Play(tone, nullptr, 1.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(engine.renderCalls(), calls) << "a stopped device rendered";
}

TEST_F(SdlAudioDeviceTest, AnUnavailableDriverThrowsWithSdlsMessage) {
  if (!InChildWithDriver("no-such-driver")) return;
  AudioEngine engine(48000);
  try {
    SdlAudioDevice device(engine);
    FAIL() << "expected AudioDeviceError";
  } catch (const AudioDeviceError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("SDL audio"));
    EXPECT_THAT(e.what(), ::testing::HasSubstr("no-such-driver"));
  }
}

}  // namespace
}  // namespace engine
