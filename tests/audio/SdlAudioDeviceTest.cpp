// Tests of SdlAudioDevice on SDL's dummy output (no sound card needed): the opened format,
// that its callback drives the engine, and that an unusable driver becomes AudioDeviceError.
#include "engine/audio/SdlAudioDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace engine {
namespace {

// Selects SDL's audio driver for one test and puts the previous choice back afterwards.
class SdlAudioDeviceTest : public ::testing::Test {
 protected:
  void UseDriver(const char* name) {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous_ = old;
    hadPrevious_ = std::getenv("SDL_AUDIODRIVER") != nullptr;
    setenv("SDL_AUDIODRIVER", name, 1);
  }
  void TearDown() override {
    if (hadPrevious_) setenv("SDL_AUDIODRIVER", previous_.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::string previous_;
  bool hadPrevious_ = false;
};

TEST_F(SdlAudioDeviceTest, OpensStereoAtTheEngineRateAndItsCallbackRendersTheEngine) {
  UseDriver("dummy");
  AudioEngine engine(48000);
  SdlAudioDevice device(engine, 512);
  EXPECT_EQ(device.sampleRate(), 48000);
  EXPECT_EQ(device.bufferFrames(), 512);
  EXPECT_EQ(engine.framesRendered(), 0);  // opened paused

  device.Start();
  // Liveness only: wait (generously) for the callback to have run at all.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (engine.framesRendered() == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  device.Stop();
  const std::int64_t rendered = engine.framesRendered();
  EXPECT_GT(rendered, 0) << "the SDL callback never called Render";
  EXPECT_EQ(rendered % 512, 0) << "the callback renders whole buffers";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(engine.framesRendered(), rendered) << "Render ran after Stop";
}

TEST_F(SdlAudioDeviceTest, AnUnavailableDriverThrowsWithSdlsMessage) {
  UseDriver("no-such-driver");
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
