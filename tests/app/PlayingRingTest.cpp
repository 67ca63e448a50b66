// The ring of a playing icon on the built-in board: shown while the icon's clip plays, however the
// play started, filling with game time; it follows the newest of two plays, fills again on each
// pass of a loop, and goes when the last play ends or is stopped, and the UI asks for frames exactly
// while one shows.
#include <gtest/gtest.h>

#include <memory>

#include "app/ButtonSoundEffect.h"
#include "app/IconPlays.h"
#include "app/PlayingRing.h"
#include "engine/core/Time.h"
#include "engine/ui/Ring.h"
#include "engine/ui/UiSystem.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"

using Vintrel::Tonwick::Tonwick;

namespace {

constexpr float kStep = 1.0f / 60;

class PlayingRingTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start("soundboard");
    Seconds(0.3);
    clip = Find("boing")->GetComponent<ButtonSoundEffect>()->audioClipToPlay;
    ASSERT_NE(clip, nullptr);
    length = clip->length();
    ASSERT_GT(length, 20 * kStep) << "the clip is too short to watch its ring fill";
  }
  // The fill the icon shows, or -1 when it shows no ring.
  static float Shown(const char* icon) {
    const auto* ring = Find(icon)->GetComponent<PlayingRing>()->ring();
    return ring && ring->gameObject()->activeInHierarchy() ? ring->fillAmount : -1.0f;
  }
  // Runs frames until `seconds` of game time have passed since `start`.
  void Until(double start, double seconds) { Seconds(start + seconds - engine::Time::time()); }
  // A play as a command or a hotkey starts it: through the sound manager, no tap, no spin.
  double PlayNow(Tonwick::LoopAudio loop = Tonwick::LoopAudio::Off) {
    Tonwick::PlaySFX(clip, loop);
    return engine::Time::time();
  }
  // A few frames of slack: a play sounds from the frame after it was started.
  double Slack() const { return 3 * kStep / length; }

  std::shared_ptr<const engine::AudioClip> clip;
  double length = 0;
};

TEST_F(PlayingRingTest, ATapShowsARingThatFillsWithTheClipAndGoesWhenItEnds) {
  EXPECT_EQ(Find("boing")->GetComponent<PlayingRing>()->ring(), nullptr) << "an icon not played keeps its hierarchy";
  EXPECT_FALSE(rt->ui().IsAnimating());
  rt->input().PressPrimary(CentreOf(Find("boing")));
  Frame();
  rt->input().ReleasePrimary();
  Frame();
  const double start = engine::Time::time();
  for (const double part : {0.25, 0.5, 0.75}) {
    SCOPED_TRACE(part);
    Until(start, part * length);
    EXPECT_NEAR(Shown("boing"), part, Slack());
    EXPECT_TRUE(rt->ui().IsAnimating());
    EXPECT_EQ(Shown("bell"), -1.0f) << "another icon shows no ring";
  }
  Until(start, length + 2 * kStep);
  EXPECT_EQ(Shown("boing"), -1.0f);
  EXPECT_FALSE(rt->ui().IsAnimating()) << "no ring left to move";
}

TEST_F(PlayingRingTest, TheRingFollowsTheNewestPlayUntilTheLastEnds) {
  const double first = PlayNow();
  Until(first, 0.5 * length);
  EXPECT_NEAR(Shown("boing"), 0.5, Slack());
  const double second = PlayNow();
  Frames(2);
  EXPECT_LT(Shown("boing"), Slack()) << "the second play, just begun";
  Until(first, length + 2 * kStep);  // the first play has ended
  EXPECT_NEAR(Shown("boing"), (engine::Time::time() - second) / length, Slack());
  Until(second, length + 2 * kStep);
  EXPECT_EQ(Shown("boing"), -1.0f);
}

TEST_F(PlayingRingTest, ALoopFillsTheRingAgainEachPassAndAStopTakesItAway) {
  const double start = PlayNow(Tonwick::LoopAudio::On);
  struct PassCase {
    double at;  // in clip lengths since the start
    double fill;
  };
  const PassCase cases[] = {{0.6, 0.6}, {1.3, 0.3}, {2.6, 0.6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    Until(start, c.at * length);
    EXPECT_NEAR(Shown("boing"), c.fill, 2 * Slack());  // each pass may start a frame late
  }
  StopPlaysOf(clip.get());
  Frame();
  EXPECT_EQ(Shown("boing"), -1.0f);
  EXPECT_FALSE(rt->ui().IsAnimating());
}

}  // namespace
