// A board longer than the screen scrolls by wheel and by drag; a drag never plays the icon under it.
#include <gtest/gtest.h>

#include "app/ButtonSoundEffect.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"

namespace {

class ScrollBoardTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    engine::RuntimeOptions options;
    options.profile = {1080, 1000, 420};  // a short screen: six rows of icons do not fit
    Start("soundboard", options);
    Seconds(0.3);
  }
  float Top(const char* name) { return engine::RectTransform::RectOf(*Find(name)).y; }
  engine::Rect Viewport() {
    return engine::RectTransform::RectOf(Find("MainUI")->transform().Find("Viewport")->gameObject());
  }
};

TEST_F(ScrollBoardTest, WheelScrollsDownAndStopsAtTheEnds) {
  const float start = Top("airhorn");
  rt->input().MovePointer(Viewport().center());
  rt->input().Wheel(-1);
  Frames(2);
  EXPECT_LT(Top("airhorn"), start);
  for (int i = 0; i < 40; ++i) {
    rt->input().Wheel(-1);
    Frames(1);
  }
  Frames(2);
  // At the end the last row sits inside the viewport, and scrolling further changes nothing.
  const auto last = engine::RectTransform::RectOf(*Find("tada"));
  EXPECT_LE(last.y + last.height, Viewport().y + Viewport().height + 0.5f);
  const float atEnd = Top("airhorn");
  rt->input().Wheel(-1);
  Frames(2);
  EXPECT_FLOAT_EQ(Top("airhorn"), atEnd);
  for (int i = 0; i < 40; ++i) {
    rt->input().Wheel(1);
    Frames(1);
  }
  Frames(2);
  EXPECT_FLOAT_EQ(Top("airhorn"), start);
}

TEST_F(ScrollBoardTest, DragOnAnIconScrollsWithoutPlayingIt) {
  const float start = Top("airhorn");
  auto p = CentreOf(Find("airhorn"));
  rt->input().PressPrimary(p);
  Frames(1);
  for (int i = 0; i < 10; ++i) {
    p.y -= 30;
    rt->input().MovePointer(p);
    Frames(1);
  }
  rt->input().ReleasePrimary();
  Frames(1);
  EXPECT_LT(Top("airhorn"), start - 200);
  EXPECT_TRUE(Vintrel::Tonwick::Tonwick::Instance()->sfxObjects.empty());
  EXPECT_FALSE(Find("airhorn")->GetComponent<ButtonSoundEffect>()->spinning());
  // Once the glide has settled, a short tap still plays.
  Seconds(3);
  const char* visible = nullptr;
  for (const char* name : {"boing", "bell", "chime", "jump", "bubble", "buzzer"})
    if (!visible && Viewport().Contains(CentreOf(Find(name)))) visible = name;
  ASSERT_NE(visible, nullptr);
  rt->input().PressPrimary(CentreOf(Find(visible)));
  Frames(1);
  rt->input().ReleasePrimary();
  Frames(1);
  EXPECT_EQ(Vintrel::Tonwick::Tonwick::Instance()->sfxObjects.size(), 1u);
}

}  // namespace
