// Hit testing (drawing order, canvas sorting, raycast targets, canvas groups, masks, blocking
// handlers) and the dispatch of pointer events: clicks, pointer down/up, slider drags, and no
// UI input at all without a current event dispatcher.
#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Slider.h"

using namespace engine;
using namespace uitest;

namespace {

using RaycastTest = UiTest;

// Loads small scenes whose overlapping objects each set up one hit-testing rule, asks the current
// dispatcher what takes the press at a point, then feeds presses, moves and releases through the
// simulated pointer. Input is queued on `input` and reaches the UI when a frame runs, so the
// dispatch tests step frames before checking results. They share a fixture that loads the buttons
// and records clicks and pointer calls in lists, and a scene must be loaded before either list
// means anything. The slider test builds its own scene.
TEST_F(RaycastTest, TopmostHandlerByDrawingOrderAndCanvasSorting) {
  const json dispatcher = Object("Events", {{{"type", "EventDispatcher"}}});
  // Made first but sorted above "Low"; "Tie" sorts equal to "Top" and, made later, lies above it.
  const json top =
      FullCanvas("Top", 1,
                 {ButtonAt("TopOverLow", 0, 1600, 300, 100), ButtonAt("TopUnderTie", 0, 1800, 300, 100),
                  ButtonAt("TopUnderOverride", 0, 1900, 300, 50), ButtonAt("TopOverNested", 500, 1900, 300, 50)});
  // Each rule has its own band of y, so one point exercises one rule. A spans x 0 to 200 and B 100
  // to 300, so x = 50 lies on A alone and x = 150 on both. "Outside" spans x 150 to 250 while its
  // mask ends at x = 100, so at (200, 650) the press must fall through to "BelowClip". A new pair
  // needs a free band, or it changes the answers of its neighbours.
  const json low = FullCanvas(
      "Low", 0,
      {ButtonAt("A", 0, 0, 200, 100), ButtonAt("B", 100, 0, 200, 100), ButtonAt("Under", 0, 200, 300, 100),
       Object("Label", {At(0, 200, 300, 100), {{"type", "Text"}, {"text", "x"}}}), ButtonAt("Behind", 0, 400, 300, 100),
       Object("Ghost", {At(0, 400, 300, 100), {{"type", "CanvasGroup"}, {"blocksRaycasts", false}}},
              {ButtonAt("GhostButton", 0, 0, 300, 100)}),
       ButtonAt("BelowClip", 0, 600, 300, 100),
       Object("Clip", {At(0, 600, 100, 100), {{"type", "RectMask"}}},
              {ButtonAt("Inside", 0, 0, 100, 100), ButtonAt("Outside", 150, 0, 100, 100)}),
       ButtonAt("Lower", 0, 800, 300, 100), ButtonAt("Disabled", 0, 800, 300, 100),
       ButtonAt("Hidden", 0, 1000, 300, 100), Object("Panel", {At(0, 1000, 300, 100), {{"type", "Image"}}}),
       ButtonAt("Active", 0, 1200, 300, 100), ButtonAt("Inactive", 0, 1200, 300, 100),
       ButtonAt("Parent", 0, 1400, 300, 100, {}, {Object("Picture", {At(0, 0, 300, 100), {{"type", "Image"}}})}),
       ButtonAt("LowUnderTop", 0, 1600, 300, 100),
       Object("Override", {At(0, 1900, 1000, 50), {{"type", "Canvas"}, {"overrideSorting", true}, {"sortingOrder", 2}}},
              {ButtonAt("OverrideOverTop", 0, 0, 300, 50)}),
       Object("Nested", {At(0, 1900, 1000, 50), {{"type", "Canvas"}}}, {ButtonAt("NestedUnderTop", 500, 0, 300, 50)}),
       Object("Group", {At(0, 1500, 300, 100), {{"type", "CanvasGroup"}, {"interactable", false}}},
              {ButtonAt("GroupButton", 0, 0, 300, 100)})});
  const json tie = FullCanvas("Tie", 1, {ButtonAt("TieOverTop", 0, 1800, 300, 100)});
  // The order here is the creation order the sorting cases depend on. "Top" comes before "Low", so
  // its win at (150, 1650) can come only from its sorting order; "Tie" comes after "Top", so with
  // equal orders it wins at (150, 1850).
  Load({dispatcher, top, low, tie});
  Get("Low/Inactive")->SetActive(false);
  // "Disabled" is the later sibling of "Lower" at the same place, so it stays topmost. The
  // expected answer there is nothing rather than "Lower", because a handler that isn't
  // interactable still stops the press.
  Get("Low/Disabled")->GetComponent<Button>()->interactable = false;

  struct Case {
    Vector2 point;
    const char* expected;  // null: nothing takes the press
    const char* why;
  };
  const Case cases[] = {
      {{50, 50}, "A", "only A there"},
      {{150, 50}, "B", "the later sibling draws on top"},
      {{250, 250}, "Under", "a text lets the pointer through by default"},
      {{150, 450}, "Behind", "a canvas group that does not block raycasts"},
      {{50, 650}, "Inside", "inside the mask"},
      {{200, 650}, "BelowClip", "a child outside its mask is not hit"},
      {{150, 850}, nullptr, "the topmost handler is not interactable: it blocks"},
      {{150, 1050}, nullptr, "a plain image on top takes the press without handling it"},
      {{150, 1250}, "Active", "an inactive object is not hit"},
      {{150, 1450}, "Parent", "a graphic without handler passes the press to its ancestor"},
      {{150, 1550}, nullptr, "a canvas group that is not interactable"},
      {{150, 1650}, "TopOverLow", "higher sorting order wins over creation order"},
      {{150, 1850}, "TieOverTop", "equal sorting order: the later canvas"},
      {{150, 1925}, "OverrideOverTop", "a nested canvas that sorts on its own"},
      {{650, 1925}, "TopOverNested", "a nested canvas without its own sorting draws with its parent"},
      {{900, 50}, nullptr, "nothing there"},
  };
  auto* events = EventDispatcher::current();
  // An ASSERT, because the loop below dereferences the pointer; a failure ends the test here
  // instead of crashing it.
  ASSERT_NE(events, nullptr);
  for (const auto& c : cases) {
    // Raycast answers with the object that handles the press, not with the graphic under the
    // point: at (150, 1450) the topmost graphic is "Picture", yet the result is its ancestor
    // "Parent".
    auto* hit = events->Raycast(c.point);
    // A miss is turned into "(none)" on both sides, so null compares like a name and a failure
    // prints readably.
    EXPECT_EQ(hit ? hit->name() : "(none)", c.expected ? c.expected : "(none)")
        << c.why << " at " << c.point.x << "," << c.point.y;
  }
}

// No frame runs between the changes and the checks, so the current dispatcher has to follow active
// and enabled states at once.
TEST_F(RaycastTest, CurrentDispatcherIsTheFirstLiveOneInCreationOrder) {
  Load({Object("First", {{{"type", "EventDispatcher"}}}), Object("Second", {{{"type", "EventDispatcher"}}})});
  auto* first = Get("First")->GetComponent<EventDispatcher>();
  auto* second = Get("Second")->GetComponent<EventDispatcher>();
  EXPECT_EQ(EventDispatcher::current(), first);
  Get("First")->SetActive(false);
  EXPECT_EQ(EventDispatcher::current(), second) << "an inactive dispatcher is not current";
  second->SetEnabled(false);
  EXPECT_EQ(EventDispatcher::current(), nullptr) << "nor a disabled one";
  Get("First")->SetActive(true);
  // "Second" is still disabled here, so this shows that reactivating "First" restores it;
  // precedence between two live dispatchers is what the first check covers.
  EXPECT_EQ(EventDispatcher::current(), first);
}

// ---- Dispatch ---------------------------------------------------------------------------------

class DispatchTest : public UiTest {
 protected:
  // Builds the scene the dispatch tests share, with or without a dispatcher so that its absence is
  // the one difference. The label opts in to raycasts because a text lets the pointer through by
  // default, and its pointer events call Say on the Probe of "Log".
  void LoadButtons(bool withDispatcher) {
    std::vector<json> objects;
    if (withDispatcher) objects.push_back(Object("Events", {{{"type", "EventDispatcher"}}}));
    objects.push_back(Object("Log", {{{"type", "Probe"}}}));
    objects.push_back(FullCanvas(
        "UI", 0,
        {ButtonAt("Play", 0, 0, 200, 100), ButtonAt("Stop", 300, 0, 200, 100),
         Object(
             "Label",
             {At(0, 300, 200, 100),
              {{"type", "Text"}, {"raycastTarget", true}},
              {{"type", "PointerEvents"},
               {"onPointerDown", {{{"target", "@Log"}, {"component", "Probe"}, {"method", "Say"}, {"arg", "down"}}}},
               {"onPointerUp", {{{"target", "@Log"}, {"component", "Probe"}, {"method", "Say"}, {"arg", "up"}}}}}})}));
    Load(objects);
    for (const char* name : {"Play", "Stop"}) {
      // The lambda keeps `name` as a pointer, which is fine past the loop because it points at a
      // string literal. It appends to the fixture's list, so clicks of both buttons land there in
      // the order they happen.
      Get(std::string("UI/") + name)->GetComponent<Button>()->onClick.AddListener([this, name] {
        clicks.push_back(name);
      });
    }
  }
  // Looks the Probe up on each call, so it needs LoadButtons first. Entries have the form
  // "Say(down)": the method with its argument.
  std::vector<std::string>& Calls() { return Get("Log")->GetComponent<Probe>()->calls; }

  // Names of the clicked buttons, oldest first. It isn't emptied between steps of a test unless
  // the test does so.
  std::vector<std::string> clicks;
};

// A click needs the press and the release on the same button; what the pointer crosses in between
// doesn't matter. The cases run in turn on one scene, so each must end with the pointer released.
TEST_F(DispatchTest, ClickOnlyWhenReleasedOverThePressedButton) {
  LoadButtons(true);
  struct Case {
    const char* what;
    std::vector<Vector2> path;  // press at the first point, move through the others, release at the last
    std::vector<std::string> clicks;
  };
  const Case cases[] = {
      {"press and release on Play", {{100, 50}}, {"Play"}},
      {"released off every button", {{100, 50}, {100, 800}}, {}},
      {"released over another button", {{100, 50}, {400, 50}}, {}},
      {"pressed outside, released on Play", {{100, 800}, {100, 50}}, {}},
      {"dragged out and back in", {{100, 50}, {100, 800}, {150, 60}}, {"Play"}},
  };
  for (const auto& c : cases) {
    // The list still holds the clicks of the case before, which would otherwise count towards this
    // one.
    clicks.clear();
    input.PressPrimary(c.path.front());
    Frame();
    // Starts at 1 because the press already used the first point; a path of one point releases
    // where it pressed. A frame per move lets the dispatcher see each position, so "dragged out
    // and back in" really passes through (100, 800).
    for (std::size_t i = 1; i < c.path.size(); ++i) {
      input.MovePointer(c.path[i]);
      Frame();
    }
    EXPECT_TRUE(clicks.empty()) << c.what << ": no click before the release";
    input.ReleasePrimary();
    Frame();
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
}

TEST_F(DispatchTest, PressAndReleaseInOneFrameIsAClickAndPressedStateLastsTheHold) {
  LoadButtons(true);
  auto* play = Get("UI/Play")->GetComponent<Button>();
  input.PressPrimary({100, 50});
  Frame();
  EXPECT_TRUE(play->isPressed());
  input.ReleasePrimary();
  Frame();
  EXPECT_FALSE(play->isPressed());
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play"}));

  // Both halves are queued before a frame runs. Looking just at whether the pointer is down at the
  // frame would find it up and lose the click, so the press and the release must each be handled.
  input.PressPrimary({400, 50});
  input.ReleasePrimary();
  Frame();
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play", "Stop"}));
}

// Taps the places of "Play" and of the label, which do respond when a dispatcher is present, so
// the empty lists come from its absence and not from missed targets.
TEST_F(DispatchTest, WithoutCurrentDispatcherThePointerReachesNoUi) {
  LoadButtons(false);
  Tap({100, 50});
  Tap({100, 350});
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(Get("UI/Play")->GetComponent<Button>()->isPressed());
}

TEST_F(DispatchTest, PointerEventsRaiseDownOnPressAndUpWhereverReleased) {
  LoadButtons(true);
  input.PressPrimary({100, 350});
  Frame();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Say(down)"}));
  // Nothing lies at (900, 1900), so the up event must go to the object that took the press rather
  // than to whatever is under the pointer at the release.
  input.MovePointer({900, 1900});
  input.ReleasePrimary();
  Frame();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Say(down)", "Say(up)"}));
}

TEST_F(DispatchTest, AButtonHiddenDuringItsPressNeverClicks) {
  LoadButtons(true);
  input.PressPrimary({100, 50});
  Frame();
  // No frame runs between hiding and showing, so checking the active state once a frame would miss
  // it; deactivation itself has to end the press. At the release "Play" is under the pointer again
  // and still must not click.
  Get("UI/Play")->SetActive(false);
  Get("UI/Play")->SetActive(true);  // back again, but its press ended
  input.ReleasePrimary();
  Frame();
  EXPECT_TRUE(clicks.empty());

  input.PressPrimary({100, 50});
  Frame();
  // Destroyed while held: the frame after it frees the object, so the release that follows must
  // not reach the button through a stale pointer, and the dispatcher has to report nothing
  // pressed.
  Destroy(Get("UI/Play"));
  Frame();  // freed
  input.ReleasePrimary();
  Frame();
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(EventDispatcher::current()->pressed(), nullptr);
}

// The slider spans x 100 to 500 for values 0 to 10, so the value is (x - 100) / 400 * 10, rounded
// and clamped: 300 gives 5, and 2000 would give 47.5 and ends at 10.
TEST_F(DispatchTest, DraggingASliderSetsItsValueFromThePointersX) {
  Load({Object("Events", {{{"type", "EventDispatcher"}}}),
        FullCanvas(
            "UI", 0,
            {Object("Volume", {At(100, 100, 400, 50),
                               {{"type", "Image"}},
                               {{"type", "Slider"}, {"minValue", 0}, {"maxValue", 10}, {"wholeNumbers", true}}})})});
  auto* slider = Get("UI/Volume")->GetComponent<Slider>();
  std::vector<float> changes;
  slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });

  input.PressPrimary({300, 120});  // half way
  Frame();
  EXPECT_FLOAT_EQ(slider->value, 5);
  input.MovePointer({305, 500});  // 5.125 rounds to 5: no change; y does not matter
  Frame();
  input.MovePointer({2000, 120});  // past the end: clamped
  Frame();
  input.ReleasePrimary();
  // At x = 100 the value would be 0, so the 10 expected below proves that the drag stopped with
  // the release, even with both queued for one frame.
  input.MovePointer({100, 120});  // after the release: no drag
  Frame();
  EXPECT_FLOAT_EQ(slider->value, 10);
  // Two entries for three drag positions: a move that rounds to the value already set raises no
  // change.
  EXPECT_EQ(changes, (std::vector<float>{5, 10}));
}

}  // namespace
