// A music fade in the window's on-demand frame loop: while it runs it keeps frames coming, so it
// steps every displayed frame and completes while nothing else moves; once it ends the loop idles,
// asleep until the track's end. Runs on a real window of SDL's off-screen video driver, chosen by
// SDL's hints (the test's environment is left alone).
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "SoundTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowLoop.h"
#include "engine/video/SdlVideo.h"

namespace sound_test {
namespace {

void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

TEST(MusicFadeWindowTest, ARunningFadeKeepsFramesComingUntilItEnds) {
  const char* const hints[][2] = {{SDL_HINT_VIDEODRIVER, "offscreen"},
                                  {SDL_HINT_RENDER_DRIVER, "software"},
                                  {SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"}};
  for (const auto& [name, value] : hints) SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE);
  LogCapture log;
  engine::RuntimeOptions options;
  options.profile = {200, 300, 160.0f};
  options.video = engine::VideoOutput::Window;
  auto runtime = std::make_unique<engine::Runtime>(options);
  auto* video = dynamic_cast<engine::SdlVideo*>(runtime->video());
  ASSERT_NE(video, nullptr);
  auto* manager = engine::SceneObject::Create("Sound")->AddComponent<Tonwick>();
  manager->audioMixer = runtime->audio().mixer();
  ASSERT_NE(manager->audioMixer, nullptr);

  const int id = manager->_PlayMusic(MakeClip("track", 60.0), 0.5f, -1, 1.0f, LoopAudio::Off);
  auto* source = manager->musicObjects.front().second->GetComponent<engine::AudioSource>();
  ASSERT_EQ(source->volume(), 0.0f);

  float lastVolume = 0;
  int risingFrames = 0;
  std::int64_t framesAtFull = -1, framesLater = -1;
  // Each look of the busy loop: the fade's steps.
  runtime->SetBusyCheck([&] {
    if (source->volume() > lastVolume) ++risingFrames;
    lastVolume = source->volume();
    if (framesAtFull < 0 && lastVolume >= 1.0f) framesAtFull = video->framesDrawn();
    return false;  // nothing of the app's own moves
  });
  // The first sleep after the fade: the loop has stopped drawing with the track still playing.
  auto loop = std::make_unique<engine::WindowLoop>(*runtime);
  loop->SetIdleHook([&] {
    if (framesAtFull < 0 || framesLater >= 0) return;
    framesLater = video->framesDrawn();
    PushQuit();
  });
  // A loop that never falls asleep, or never wakes, is ended after a generous while.
  std::mutex mutex;
  std::condition_variable done;
  bool ended = false, guardFired = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    if (done.wait_for(lock, std::chrono::seconds(10), [&] { return ended; })) return;
    guardFired = true;
    PushQuit();
  });
  loop->Run();
  {
    std::lock_guard lock(mutex);
    ended = true;
  }
  done.notify_all();
  guard.join();

  EXPECT_FALSE(guardFired) << "the fade did not complete, or the loop did not fall asleep after it";
  EXPECT_EQ(lastVolume, 1.0f);
  // Stepped frame by frame at the display's pace, not in a handful of steps at wake-ups.
  EXPECT_GE(risingFrames, 10);
  // After the fade nothing moves: the loop draws (next to) nothing before it sleeps until the track's end.
  ASSERT_GE(framesLater, 0);
  EXPECT_LE(framesLater - framesAtFull, 2);
  EXPECT_TRUE(Tonwick::IsMusicPlaying(id));
  loop.reset();
  runtime.reset();
  for (const auto& [name, value] : hints) SDL_ResetHint(name);
}

}  // namespace
}  // namespace sound_test
