// No frame waits for a decode: with the decoder held (its test hook) the board loads, a tap on an
// icon whose clip is not decoded yet lets the frames go on in silence without asking for any, and
// the clip sounds as soon as the decoder is let go: the finished decode posts to the engine (which
// wakes a sleeping window loop). The run plays as a real device does (starting plays once decoded).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "app/ButtonSoundEffect.h"
#include "app/PanelIcons.h"
#include "support/AppFixture.h"
#include "support/WaitFor.h"

namespace {

class DecodeHoldTest : public AppFixture {
 protected:
  float PeakSince(std::size_t from) const {
    const auto& recorded = rt->offlineAudio()->recorded();
    float peak = 0;
    for (std::size_t i = from; i < recorded.size(); ++i) peak = std::max(peak, std::abs(recorded[i]));
    return peak;
  }
};

TEST_F(DecodeHoldTest, FramesGoOnWhileTheDecoderIsHeldAndTheTappedClipPlaysOnceItLetsGo) {
  engine::RuntimeOptions options;
  options.audio = engine::AudioOutput::Recording;
  options.undecodedClips = engine::UndecodedClips::StartWhenReady;
  StartEngine(options);
  WithoutAds();
  rt->resources().decoder().Hold();
  rt->LoadScene("soundboard");
  Seconds(0.3);  // the grid is built a tenth of a second in

  const auto& icons = Find("MainUI")->GetComponent<PanelIcons>()->buttons1;
  ASSERT_FALSE(icons.empty());
  auto* icon = Find(icons.front());
  ASSERT_NE(icon, nullptr);
  const auto clip = icon->GetComponent<ButtonSoundEffect>()->audioClipToPlay;
  ASSERT_TRUE(clip);
  ASSERT_FALSE(clip->ready());

  const std::size_t mark = rt->offlineAudio()->recorded().size();
  rt->input().PressPrimary(CentreOf(icon));
  Frame();
  rt->input().ReleasePrimary();
  const auto framesBefore = rt->engine().frameCount();
  const double timeBefore = rt->engine().time();
  Frames(60);
  EXPECT_EQ(rt->engine().frameCount(), framesBefore + 60);
  EXPECT_NEAR(rt->engine().time() - timeBefore, 1.0,
              1e-3);  // game time went on a second
  EXPECT_TRUE(rt->audio().HasVoicesWaitingForClips());
  EXPECT_FALSE(rt->AppBusy()) << "a play waiting for its decode keeps a window's frames coming";
  EXPECT_EQ(PeakSince(mark), 0.0f);

  std::atomic<int> wakes{0};
  rt->engine().SetWakeUp([&] { ++wakes; });
  rt->resources().decoder().Resume();
  clip->WaitUntilDecoded();
  ASSERT_TRUE(clip->ready());
  EXPECT_TRUE(testsupport::WaitFor([&] { return wakes.load() > 0; }, 20)) << "the finished decode posted nothing";
  rt->engine().SetWakeUp({});
  Frames(10);
  EXPECT_FALSE(rt->audio().HasVoicesWaitingForClips());
  EXPECT_GT(PeakSince(mark), 0.01f);
  EXPECT_TRUE(engine::Log::Contains("decoded; its waiting play starts now"));
}

}  // namespace
