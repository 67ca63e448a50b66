// A music fade in the window's on-demand frame loop: while it runs it keeps frames coming, so it
// steps every displayed frame and completes while nothing else moves; once it ends the loop idles.
// Runs on a real window of SDL's off-screen video driver, which SDL takes from the environment: the
// test's body runs in a child of this test binary that has it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowLoop.h"
#include "engine/video/SdlVideo.h"
#include "SoundTestSupport.h"
#include "support/TempDir.h"
#include "support/TestInChild.h"

namespace sound_test {
namespace {

void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

TEST(MusicFadeWindowTest, ARunningFadeKeepsFramesComingUntilItEnds) {
  if (!testsupport::InTestChild()) {
    testsupport::TempDir dir;
    testsupport::RunTestInChild(dir.path(), {{"SDL_VIDEODRIVER", "offscreen"},
                                             {"SDL_RENDER_DRIVER", "software"},
                                             {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
                                             {"SDL_AUDIODRIVER", "dummy"}});
    return;
  }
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

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  float lastVolume = 0;
  int risingFrames = 0;
  std::int64_t framesAtFull = -1, framesLater = -1;
  bool quit = false, guardFired = false;
  double fullAt = -1;
  runtime->SetBusyCheck([&] {
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    if (source->volume() > lastVolume) ++risingFrames;
    lastVolume = source->volume();
    if (fullAt < 0 && lastVolume >= 1.0f) {
      fullAt = t;
      framesAtFull = video->framesDrawn();
    }
    if (fullAt >= 0 && !quit && t > fullAt + 0.6) {
      framesLater = video->framesDrawn();
      quit = true;
      PushQuit();
    }
    if (t > 10 && !guardFired) {
      guardFired = true;
      PushQuit();
    }
    return false;  // nothing of the app's own moves
  });
  engine::RunWindowLoop(*runtime);

  EXPECT_FALSE(guardFired) << "the fade did not complete";
  EXPECT_EQ(lastVolume, 1.0f);
  // Stepped frame by frame at the display's pace: waking only at the idle loop's longest sleep
  // would give a handful of steps.
  EXPECT_GE(risingFrames, 10);
  // After the fade nothing moves: the loop draws (next to) nothing until the track's end.
  EXPECT_LE(framesLater - framesAtFull, 2);
  EXPECT_TRUE(Tonwick::IsMusicPlaying(id));
}

}  // namespace
}  // namespace sound_test
