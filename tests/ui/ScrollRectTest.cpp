// Scrolling a list of icon buttons: the wheel and its clamp at both ends, drags that take over a
// press (no click) against taps that still click, content that fits, the normalized position and
// the clamp after the content changes size or goes away, the glide and the spring-back, a
// horizontal strip, and what stops the pointer from reaching the list (a cover, a slider inside).
#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"

using namespace engine;
using namespace uitest;

namespace {

// Each test builds a scene with LoadList or its own Load, feeds fake input through the helpers,
// and compares positions after whole frames. The helpers that feed input also run the frames that
// process it, so a check after one of them sees the finished result.
class ScrollRectTest : public UiTest {
 protected:
  // A 1000 x 1000 viewport at y 200 over a content of `rows` rows of 200, each an icon button from
  // x 100 to 900 (the sides are gaps), and `more` objects on top inside the content. Without a
  // glide unless `settings` turns inertia on.
  void LoadList(int rows, json settings = json::object(), std::vector<json> more = {}) {
    // The viewport spans y 200 to 1200 and row i starts at y 200 + 200 * i. The point (500, 700)
    // used by many tests therefore lies in the middle of Icon2, which covers 600 to 800. Ten rows
    // are 2000 tall, which leaves 2000 - 1000 = 1000 to scroll.
    std::vector<json> items;
    for (int i = 0; i < rows; ++i) items.push_back(ButtonAt(IconName(i), 100, i * 200.0f, 800, 200));
    // The extra objects go after the icons because later siblings are drawn later and so lie on
    // top. Each one is moved out of `more`, which is a by-value parameter and not read again.
    for (auto& m : more) items.push_back(std::move(m));
    json scroll{
        {"type", "ScrollRect"}, {"content", "@UI/Viewport/Content"}, {"viewport", "@UI/Viewport"}, {"inertia", false}};
    // A key already present is replaced and a new one is added. Passing inertia true therefore
    // overrides the false above, while elasticity is simply added to the component.
    for (const auto& [key, value] : settings.items()) scroll[key] = value;
    Load({Object("Events", {{{"type", "EventDispatcher"}}}),
          FullCanvas("UI", 0,
                     {Object("Viewport", {At(0, 200, 1000, 1000), {{"type", "RectMask"}}, scroll},
                             {Object("Content", {At(0, 0, 1000, rows * 200.0f)}, items)})})});
    // The scene owns the component and this is only a borrowed pointer. It has to be fetched again
    // after a list is loaded, and a test that builds its own scene must set it before calling
    // RunUntilAtRest.
    scroll_ = Get("UI/Viewport")->GetComponent<ScrollRect>();
    for (int i = 0; i < rows; ++i)
      Get("UI/Viewport/Content/" + IconName(i))->GetComponent<Button>()->onClick.AddListener([this, i] {
        // The row number is captured by value because the loop variable is gone by the time a
        // click arrives.
        clicks.push_back(IconName(i));
      });
  }
  static std::string IconName(int i) { return "Icon" + std::to_string(i); }

  // How far the content has moved up: 0 at the top, 1000 at the bottom of ten rows.
  float Scrolled() { return RectOf("UI/Viewport").y - RectOf("UI/Viewport/Content").y; }

  // Presses at the first point, moves through the others a frame each; the release is the caller's.
  void PressAndMove(const std::vector<Vector2>& path) {
    // The path needs at least one point. The press gets a frame of its own, so that the object
    // under it is pressed before the first move can turn the press into a drag.
    input.PressPrimary(path.front());
    Frame();
    for (std::size_t i = 1; i < path.size(); ++i) {
      input.MovePointer(path[i]);
      Frame();
    }
  }
  // The release is handled inside this frame, so any glide or spring-back has already taken its
  // first step when the call returns.
  void Release() {
    input.ReleasePrimary();
    Frame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Wheel(Vector2 at, float notches) {
    // The pointer is moved first, so that the notches of the same frame are delivered at the new
    // place.
    input.MovePointer(at);
    input.Wheel(notches);
    Frame();
  }
  // Frames until the ScrollRect rests (a bounded number); answers whether it did.
  bool RunUntilAtRest() {
    // The bound keeps a motion that never settles from hanging the run; the caller then sees false
    // and fails.
    for (int i = 0; i < 1200 && scroll_->IsMoving(); ++i) Frame();
    return !scroll_->IsMoving();
  }

  ScrollRect* scroll_ = nullptr;
  // Names of the clicked icons in click order. A test that runs several cases has to clear it
  // between them.
  std::vector<std::string> clicks;
};

TEST_F(ScrollRectTest, WheelScrollsByItsSensitivityAndClampsAtBothEnds) {
  LoadList(10);
  struct Step {
    Vector2 pointer;
    float notches;
    float scrolled;
    const char* what;
    float sensitivity = 120;
  };
  // The steps build on one another, so their order matters. With 120 units per notch the offset
  // goes 0, 120, 360, 240, then 240 - 600 is held at 0, then 12000 is held at 1000. After the
  // ignored step it goes to 1000 - 120 = 880, and with a sensitivity of 50 to 830.
  const Step steps[] = {
      {{500, 700}, -1, 120, "one notch toward the user shows later rows"},
      {{500, 700}, -2, 360, "notches add up"},
      {{500, 700}, 1, 240, "positive notches move the content down"},
      {{500, 700}, 5, 0, "clamped at the top"},
      {{500, 700}, -100, 1000, "clamped at the bottom: the content's end meets the viewport's"},
      {{500, 100}, 1, 1000, "the pointer above the viewport scrolls nothing"},
      {{50, 700}, 1, 880, "a gap between the icons is still inside the viewport"},
      {{500, 700}, 1, 830, "the sensitivity is layout units per notch", 50},
  };
  for (const auto& s : steps) {
    // Set for each step, including those that use the default of 120, so that no step depends on
    // the component's own starting value.
    scroll_->scrollSensitivity = s.sensitivity;
    Wheel(s.pointer, s.notches);
    EXPECT_FLOAT_EQ(Scrolled(), s.scrolled) << s.what;
    EXPECT_FLOAT_EQ(scroll_->normalizedPosition(), s.scrolled / 1000) << s.what;
    EXPECT_FALSE(scroll_->IsMoving()) << s.what << ": the wheel moves at once";
  }
}

TEST_F(ScrollRectTest, ADragTakesOverThePressSoOnlyAPressThatStaysPutClicks) {
  LoadList(10);
  struct Case {
    const char* what;
    std::vector<Vector2> path;  // pressed at the first point (over Icon2 unless said otherwise)
    bool drags;
    float scrolled;
    std::vector<std::string> clicks;
  };
  // The wobble gets about 18 units from the press point and stays a tap, while 60 units sideways
  // already counts as a drag, even though a vertical list cannot move that way. A drag from y 700
  // to 400 scrolls the full 300, so the distance covered before the drag was recognised is not
  // lost.
  const Case cases[] = {
      {"pressed and released in place", {{500, 700}}, false, 0, {"Icon2"}},
      {"a wobble within the threshold", {{500, 700}, {510, 715}, {500, 700}}, false, 0, {"Icon2"}},
      {"dragged up over the icon", {{500, 700}, {500, 600}, {500, 400}}, true, 300, {}},
      {"dragged away and back onto the icon", {{500, 700}, {500, 400}, {500, 700}}, true, 0, {}},
      {"dragged from a gap beside the icons", {{50, 700}, {50, 300}}, true, 400, {}},
      {"dragged down at the top: no gap opens", {{500, 700}, {500, 1000}}, true, 0, {}},
      {"dragged sideways in a vertical list", {{500, 700}, {560, 700}}, true, 0, {}},
  };
  auto* icon = Get("UI/Viewport/Content/Icon2")->GetComponent<Button>();
  for (const auto& c : cases) {
    // All cases share one scene, so the offset must be reset. If the 400 left by the gap case
    // stayed, the point (500, 700) would fall on content y 900, which is Icon4 instead of Icon2.
    scroll_->SetNormalizedPosition(0);
    clicks.clear();
    PressAndMove(c.path);
    // Read before the release, because the release ends the drag. The clicks are compared only
    // after it, since that is when a tap counts.
    EXPECT_EQ(scroll_->isDragging(), c.drags) << c.what;
    if (c.drags) {
      EXPECT_FALSE(icon->isPressed()) << c.what << ": the drag released the icon";
    }
    EXPECT_FLOAT_EQ(Scrolled(), c.scrolled) << c.what << ": the content follows the pointer";
    Release();
    EXPECT_EQ(clicks, c.clicks) << c.what;
    EXPECT_FALSE(scroll_->IsMoving()) << c.what;
    EXPECT_FLOAT_EQ(Scrolled(), c.scrolled) << c.what << ": no glide without inertia";
  }
}

TEST_F(ScrollRectTest, APressOnPointerEventsEndsOnceWhenTheDragTakesItOver) {
  // The caption fills the right-hand gap beside the first row, y 200 to 400 on screen. It needs
  // raycastTarget because a text has to be a pointer target for the press at (950, 300) to reach
  // it.
  LoadList(10, json::object(),
           {Object("Caption",
                   {At(900, 0, 100, 200), {{"type", "Text"}, {"raycastTarget", true}}, {{"type", "PointerEvents"}}})});
  auto* events = Get("UI/Viewport/Content/Caption")->GetComponent<PointerEvents>();
  int downs = 0, ups = 0;
  events->onPointerDown.AddListener([&] { ++downs; });
  events->onPointerUp.AddListener([&] { ++ups; });
  // Moving 50 units is enough to start the drag, so the caption gets its pointer-up while the
  // button is still held down.
  PressAndMove({{950, 300}, {950, 250}});
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1) << "the press ended when the drag began";
  EXPECT_FLOAT_EQ(Scrolled(), 50);
  // The pointer is now above the viewport's top edge at y 200, yet the drag goes on following it:
  // 300 - 100 = 200 units in all.
  input.MovePointer({950, 100});
  Frame();
  Release();
  EXPECT_EQ(ups, 1) << "the release belongs to the drag";
  EXPECT_FLOAT_EQ(Scrolled(), 200);
}

TEST_F(ScrollRectTest, ContentThatFitsStaysAtTheTop) {
  LoadList(3);  // 600 tall in a viewport of 1000
  // The content is shorter than the viewport, so the range to scroll is zero and each way of
  // scrolling must leave the offset at 0.
  Wheel({500, 500}, -3);
  EXPECT_FLOAT_EQ(Scrolled(), 0) << "wheel";
  PressAndMove({{500, 500}, {500, 100}});
  EXPECT_FLOAT_EQ(Scrolled(), 0) << "drag";
  Release();
  EXPECT_TRUE(clicks.empty()) << "a drag that cannot scroll is still no tap";
  // With no range there is nothing to divide by, and the normalized position has to read 0 even
  // after being set to 1.
  scroll_->SetNormalizedPosition(1);
  EXPECT_FLOAT_EQ(Scrolled(), 0) << "normalized position";
  EXPECT_FLOAT_EQ(scroll_->normalizedPosition(), 0);
}

TEST_F(ScrollRectTest, NormalizedPositionAndTheClampFollowTheContentsSize) {
  LoadList(10);
  struct Case {
    float set, scrolled;
  };
  // Values outside 0 to 1 are held at the nearest end: -1 gives 0 and 2 gives the full 1000.
  for (const Case c : {Case{0.5f, 500}, Case{1, 1000}, Case{0.25f, 250}, Case{-1, 0}, Case{2, 1000}}) {
    scroll_->SetNormalizedPosition(c.set);
    EXPECT_FLOAT_EQ(Scrolled(), c.scrolled) << "set " << c.set;
  }
  // Scrolled to the end, the content shrinks (the favourites view has fewer rows): the next
  // frame closes the gap that would open under it.
  auto* content = Get("UI/Viewport/Content")->GetComponent<RectTransform>();
  // The size is written straight to the transform without telling the ScrollRect, so the clamp has
  // to come from its own work in the next frame. The range shrinks to 1500 - 1000 = 500, the old
  // offset of 1000 is pulled back to 500, and that is again the end, hence the normalized 1.
  content->sizeDelta.y = 1500;
  Frame();
  EXPECT_FLOAT_EQ(Scrolled(), 500);
  EXPECT_FLOAT_EQ(scroll_->normalizedPosition(), 1);
  content->sizeDelta.y = 600;
  Frame();
  EXPECT_FLOAT_EQ(Scrolled(), 0);

  // The content destroyed and freed: the ScrollRect must not touch it again.
  PressAndMove({{50, 700}});
  // Destroyed while the press is still held, so that both a drag and a wheel turn arrive for a
  // list without content. From here on neither `content` nor Scrolled() may be used, because both
  // need the destroyed object.
  Destroy(content->gameObject());
  input.MovePointer({50, 300});
  input.Wheel(-1);
  // One frame is enough to free a destroyed object; the second runs with the content gone for
  // good.
  Frames(2);
  Release();
  EXPECT_FALSE(scroll_->IsMoving());
  EXPECT_FLOAT_EQ(scroll_->normalizedPosition(), 0);
}

TEST_F(ScrollRectTest, AFlingGlidesOnSlowsAndStopsWithinTheContent) {
  LoadList(10, {{"inertia", true}});
  std::vector<Vector2> path;
  // Eleven points from y 1100 to 900, 20 units a frame, give the release a steady speed to carry
  // on with. The drag itself scrolls 200.
  for (int i = 0; i <= 10; ++i) path.push_back({500, 1100.0f - 20 * i});
  PressAndMove(path);
  EXPECT_TRUE(ui.IsAnimating()) << "a drag in progress";
  const float released = Scrolled();
  EXPECT_FLOAT_EQ(released, 200);
  Release();
  EXPECT_GT(Scrolled(), released) << "the glide starts in the frame of the release";
  EXPECT_TRUE(scroll_->IsMoving());
  EXPECT_TRUE(ui.IsAnimating()) << "the glide wants frames";
  ASSERT_TRUE(RunUntilAtRest());
  EXPECT_GT(Scrolled(), released + 100) << "it glided on";
  EXPECT_LE(Scrolled(), 1000.0f);
  EXPECT_FALSE(ui.IsAnimating());

  // A touch stops a glide where it is.
  scroll_->SetNormalizedPosition(0);
  // The same fling again from the top, this time caught by a press while it is still moving.
  PressAndMove(path);
  Release();
  Frame();
  ASSERT_TRUE(scroll_->IsMoving());
  input.PressPrimary({500, 700});
  Frame();
  EXPECT_FALSE(scroll_->IsMoving());
  const float stopped = Scrolled();
  // The pointer is still held here, so another frame shows that the glide has ended and was not
  // merely paused for the frame of the press.
  Frame();
  EXPECT_FLOAT_EQ(Scrolled(), stopped);
  Release();
}

TEST_F(ScrollRectTest, AnElasticDragPastTheTopGivesLessAndSpringsBack) {
  // Inertia stays off, so the motion after the release is the spring alone. Without the elasticity
  // key the same kind of pull is held at 0, as the drag cases above check.
  LoadList(10, {{"elasticity", 0.1}});
  PressAndMove({{500, 500}, {500, 800}});
  // A negative offset means the content's top has moved below the viewport's top. The exact give
  // is left open; it only has to lie between 1 and the 300 the pointer moved.
  EXPECT_LT(Scrolled(), -1.0f) << "pulled past the top";
  EXPECT_GT(Scrolled(), -300.0f) << "by less than the pointer moved";
  Release();
  EXPECT_TRUE(scroll_->IsMoving()) << "springing back";
  ASSERT_TRUE(RunUntilAtRest());
  EXPECT_NEAR(Scrolled(), 0, 1e-3);
}

TEST_F(ScrollRectTest, ACoverAboveTheListTakesTheWheelAndTheDrag) {
  LoadList(10);
  // This load adds to the scene already there. The cover's sorting order of 1 puts it above the
  // list's canvas at 0, and its image spans the whole pointer path.
  Load(
      {FullCanvas("Cover", 1, {Object("Shade", {At(0, 0, 1000, 2000), {{"type", "Image"}, {"color", "#00000080"}}})})});
  Wheel({500, 700}, -1);
  PressAndMove({{500, 700}, {500, 300}});
  Release();
  EXPECT_FLOAT_EQ(Scrolled(), 0);
  EXPECT_TRUE(clicks.empty());

  // The group sits on the canvas object and still frees the Shade beneath it, so one notch now
  // scrolls its 120.
  Get("Cover")->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  Wheel({500, 700}, -1);
  EXPECT_FLOAT_EQ(Scrolled(), 120) << "a cover that lets the pointer through";
}

TEST_F(ScrollRectTest, AHorizontalStripScrollsAcrossOnly) {
  // There is no viewport key here, unlike in LoadList. The row is 3000 wide in a strip of 1000,
  // which leaves 2000 to scroll.
  Load({Object("Events", {{{"type", "EventDispatcher"}}}),
        FullCanvas("UI", 0,
                   {Object("Strip",
                           {At(0, 200, 1000, 200),
                            {{"type", "RectMask"}},
                            {{"type", "ScrollRect"},
                             {"content", "@UI/Strip/Row"},
                             {"vertical", false},
                             {"horizontal", true},
                             {"inertia", false}}},
                           {Object("Row", {At(0, 0, 3000, 200)}, {ButtonAt("Wide", 0, 0, 3000, 200)})})})});
  scroll_ = Get("UI/Strip")->GetComponent<ScrollRect>();
  // The strip starts at x 0, so the row's x is the negative of the horizontal offset.
  const auto row = [this] { return RectOf("UI/Strip/Row"); };
  // The path goes 300 to the left and 50 down, and only the first part may show.
  PressAndMove({{500, 300}, {200, 350}});
  Release();
  EXPECT_FLOAT_EQ(row().x, -300) << "the viewport is the ScrollRect's own object when none is set";
  EXPECT_FLOAT_EQ(row().y, 200) << "no vertical motion";
  Wheel({500, 300}, -1);
  EXPECT_FLOAT_EQ(row().x, -420) << "the wheel scrolls the only axis there is";
  // The offset is 300 from the drag plus 120 from the wheel, and 420 / 2000 = 0.21.
  EXPECT_FLOAT_EQ(scroll_->horizontalNormalizedPosition(), 0.21f);
  EXPECT_FLOAT_EQ(scroll_->normalizedPosition(), 0);
  scroll_->SetHorizontalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(row().x, -2000);
}

TEST_F(ScrollRectTest, ASliderInsideTheListKeepsItsDrag) {
  LoadList(10, json::object(),
           {Object("Volume", {At(0, 0, 100, 200), {{"type", "Image"}}, {{"type", "Slider"}, {"maxValue", 10}}})});
  // The downward 300 would scroll or start a drag if the list took the press. The slider reads
  // only the horizontal place: x 80 of its 100 units, with a maximum of 10, gives 8.
  PressAndMove({{50, 300}, {80, 600}});
  EXPECT_FALSE(scroll_->isDragging());
  EXPECT_FLOAT_EQ(Scrolled(), 0);
  EXPECT_FLOAT_EQ(Get("UI/Viewport/Content/Volume")->GetComponent<Slider>()->value, 8);
  Release();
}

}  // namespace
