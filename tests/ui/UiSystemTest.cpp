// What the UI system reports and draws: the drawing order, visibility (activity, canvas-group
// alpha, masks, canvases), effective alpha, the draw list with its transforms, a frame marked to
// draw nothing, a live ring asking for frames, and the types it registers for scene files.
#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Ring.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace uitest;

namespace {

// Comparing names instead of pointers lets a failed check print a readable list.
std::vector<std::string> Names(const std::vector<SceneObject*>& objects) {
  std::vector<std::string> out;
  for (const auto* o : objects) out.push_back(o->name());
  return out;
}

class UiSystemTest : public UiTest {
 protected:
  // Each object stands for one rule. Front is listed first but has the higher sorting order. The
  // mask View covers 100 to 200 on both axes; Partly starts at 150 and overlaps it, while Away
  // starts at x 250 and lies wholly outside. Loose has no canvas above it.
  void LoadScene() {
    Load({FullCanvas("Front", 3, {Object("F1", {At(0, 0, 10, 10)})}),
          FullCanvas("Back", 0,
                     {Object("B1", {At(0, 0, 10, 10)}, {Object("B1a", {At(0, 0, 10, 10)})}),
                      Object("Faded", {At(0, 0, 10, 10), {{"type", "CanvasGroup"}, {"alpha", 0.5}}},
                             {Object("Half", {At(0, 0, 10, 10), {{"type", "CanvasGroup"}, {"alpha", 0.5}}}),
                              Object("Clear", {At(0, 0, 10, 10), {{"type", "CanvasGroup"}, {"alpha", 0}}})}),
                      Object("Off", {At(0, 0, 10, 10)}),
                      Object("View", {At(100, 100, 100, 100), {{"type", "RectMask"}}},
                             {Object("Partly", {At(50, 50, 100, 100)}), Object("Away", {At(150, 0, 10, 10)})}),
                      Object("Hidden", {At(0, 0, 10, 10), {{"type", "Canvas"}}}, {Object("H1", {At(0, 0, 10, 10)})})}),
          Object("Loose", {At(0, 0, 10, 10)})});
    // Switched off after the load, so the tests also cover a change of state at run time.
    Get("Back/Off")->SetActive(false);
    // Only the Canvas component is disabled and the object stays active, yet this must hide both
    // Hidden and its child H1.
    Get("Back/Hidden")->GetComponent<Canvas>()->SetEnabled(false);
  }
};

TEST_F(UiSystemTest, DrawOrderIsCanvasSortingThenHierarchyOfVisibleObjects) {
  LoadScene();
  // Back has order 0 and comes before Front with 3, and within a canvas a parent comes before its
  // children. Left out are Clear, Off, Away, Hidden, H1 and Loose. Faded and View stay in the list
  // although they have no graphic.
  EXPECT_EQ(Names(ui.DrawOrder()),
            (std::vector<std::string>{"Back", "B1", "B1a", "Faded", "Half", "View", "Partly", "Front", "F1"}));
}

TEST_F(UiSystemTest, VisibilityAndAlpha) {
  LoadScene();
  struct Case {
    const char* path;
    bool visible;
    float alpha;
  };
  // Visibility and alpha are separate answers: Off, Away, H1 and Loose are not visible but still
  // report 1. Alphas multiply down the tree, so Half gets 0.5 * 0.5 = 0.25 and Clear gets 0.5 * 0
  // = 0, and only that zero makes an object invisible.
  const Case cases[] = {
      {"Back/B1/B1a", true, 1},       {"Back/Faded/Half", true, 0.25f},
      {"Back/Faded/Clear", false, 0}, {"Back/Off", false, 1},
      {"Back/View/Partly", true, 1},  {"Back/View/Away", false, 1},
      {"Back/Hidden/H1", false, 1},   {"Loose", false, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui.IsVisible(*Get(c.path)), c.visible) << c.path;
    EXPECT_FLOAT_EQ(ui.EffectiveAlpha(*Get(c.path)), c.alpha) << c.path;
  }
  // With the parent's group out of the product, only Half's own 0.5 remains.
  Get("Back/Faded")->GetComponent<CanvasGroup>()->SetEnabled(false);
  EXPECT_FLOAT_EQ(ui.EffectiveAlpha(*Get("Back/Faded/Half")), 0.5f) << "a disabled group does not count";
}

// Stands in for a real renderer by keeping a copy of each frame's draw list. The items still point
// to the scene's objects and graphics, so they may be read only while those objects live.
class RecordingRenderer : public UiRenderer {
 public:
  void Draw(const std::vector<UiDrawItem>& items) override { frames.push_back(items); }
  // One entry for each Draw call, so its size tells how many frames were drawn.
  std::vector<std::vector<UiDrawItem>> frames;
};

TEST_F(UiSystemTest, RendererGetsEachGraphicWithItsRotationAboutThePivot) {
  // Bare has a rectangle but no graphic and must not produce an item, which is why two items are
  // expected from the objects under the canvas.
  Load({FullCanvas("UI", 0,
                   {Object("Card", {At(100, 100, 200, 100), {{"type", "Image"}}},
                           {Object("Caption", {At(0, 0, 200, 50), {{"type", "Text"}, {"text", "hi"}}})}),
                    Object("Bare", {At(0, 0, 10, 10)})})});
  RecordingRenderer renderer;
  ui.SetRenderer(&renderer);
  // A quarter turn counter-clockwise about the card's top-left pivot; the caption turns with it.
  Get("UI/Card")->transform().Rotate({0, 0, 90});
  Frame();
  ASSERT_EQ(renderer.frames.size(), 1u);
  // A reference into the recorder's vector. Another Frame would append to that vector and could
  // leave it dangling, so no frame may run while `items` is in use.
  const auto& items = renderer.frames[0];
  ASSERT_EQ(items.size(), 2u) << "one item per graphic";
  EXPECT_EQ(items[0].object->name(), "Card");
  EXPECT_EQ(items[1].object->name(), "Caption");
  EXPECT_NE(dynamic_cast<const Text*>(items[1].graphic), nullptr);
  struct Corner {
    Vector2 layout, screen;
  };
  // The points are in canvas layout units before the turn, with y growing downward. The corner
  // (300, 100) lies 200 to the right of the pivot (100, 100), and a counter-clockwise quarter turn
  // puts it 200 above, at (100, -100). The corner 50 below the pivot ends up 50 to its right, at
  // (150, 100).
  const Corner corners[] = {{{100, 100}, {100, 100}}, {{300, 100}, {100, -100}}, {{100, 150}, {150, 100}}};
  for (const auto& c : corners) {
    // The caption's transform is tested, not the card's. Its own object was never rotated, so a
    // right result shows that the parent's turn is passed down.
    const Vector2 p = items[1].transform.Apply(c.layout);
    EXPECT_NEAR(p.x, c.screen.x, 1e-3) << c.layout.x << "," << c.layout.y;
    EXPECT_NEAR(p.y, c.screen.y, 1e-3) << c.layout.x << "," << c.layout.y;
  }
  // The renderer is a local variable, so the UI system has to let go of it before it goes out of
  // scope.
  ui.SetRenderer(nullptr);
}

TEST_F(UiSystemTest, ASkippedDrawSkipsThatFrameOnly) {
  Load({FullCanvas("UI", 0, {Object("Card", {At(0, 0, 10, 10), {{"type", "Image"}}})})});
  RecordingRenderer renderer;
  ui.SetRenderer(&renderer);
  // The mark has to be set before the frame it is meant for. That frame makes no Draw call at all,
  // not one with an empty list, and it uses up the mark.
  ui.SkipNextDraw();
  Frame();
  EXPECT_TRUE(renderer.frames.empty()) << "the marked frame was drawn";
  Frame();
  EXPECT_EQ(renderer.frames.size(), 1u) << "the frame after the marked one was not drawn";
  ui.SetRenderer(nullptr);
}

// A ring shows something running: while one is live the UI asks for frames, and it stops asking
// once no ring is live, however the ring went.
TEST_F(UiSystemTest, ALiveRingKeepsTheUiAnimating) {
  Load({FullCanvas("UI", 0,
                   {Object("Holder", {At(0, 0, 50, 50)}, {Object("Ring", {At(0, 0, 50, 50), {{"type", "Ring"}}})})})});
  auto* holder = Get("UI/Holder");
  auto* ring = Get("UI/Holder/Ring");
  EXPECT_TRUE(ui.IsAnimating()) << "a ring shown";
  struct GoneCase {
    const char* what;
    // Each show undoes its hide, so every case starts with a live ring. The functions capture the
    // local pointers by reference and must not be called once the ring has been destroyed.
    std::function<void()> hide, show;
  };
  const std::vector<GoneCase> cases = {
      {"its object hidden", [&] { ring->SetActive(false); }, [&] { ring->SetActive(true); }},
      {"a parent hidden", [&] { holder->SetActive(false); }, [&] { holder->SetActive(true); }},
      {"the ring disabled", [&] { ring->GetComponent<Ring>()->SetEnabled(false); },
       [&] { ring->GetComponent<Ring>()->SetEnabled(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.hide();
    // No frame runs between the change and the question, so the answer has to come from the
    // present state and not from something noted during the last frame.
    EXPECT_FALSE(ui.IsAnimating());
    c.show();
    EXPECT_TRUE(ui.IsAnimating());
  }
  Destroy(ring);
  // Destroying takes effect over a frame, so the check waits for one, unlike the cases above.
  Frame();
  EXPECT_FALSE(ui.IsAnimating()) << "destroyed";
}

// Needs no scene, so it does without the fixture. The registry is global and other code may have
// registered the types already, so a repeated call must neither fail nor add fields twice.
TEST(UiTypes, RegisteredWithFieldsInOrderAndIdempotent) {
  RegisterUiTypes();
  RegisterUiTypes();
  struct Case {
    const char* type;
    std::vector<std::string> fields;
  };
  // The order of the names counts as well as the names themselves, because whole vectors are
  // compared. A field that is added, renamed or moved in one of these types needs the same change
  // here.
  const Case cases[] = {
      {"RectTransform", {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"}},
      {"Text", {"text", "fontSize", "color", "alignment", "bold", "raycastTarget"}},
      {"Slider", {"interactable", "minValue", "maxValue", "value", "wholeNumbers", "onValueChanged"}},
      {"VerticalLayoutGroup",
       {"padding", "spacing", "childAlignment", "childControlWidth", "childControlHeight", "childForceExpandWidth",
        "childForceExpandHeight"}},
      {"Button", {"interactable", "onClick"}},
      {"EventDispatcher", {"dragThreshold"}},
      {"ScrollRect",
       {"content", "viewport", "vertical", "horizontal", "scrollSensitivity", "inertia", "decelerationRate",
        "elasticity"}},
      {"Animator", {"controller", "speed"}},
      {"Ring", {"color", "trackColor", "fillAmount", "thickness", "raycastTarget"}},
  };
  for (const auto& c : cases) {
    const auto* info = TypeRegistry::Global().Find(c.type);
    // Stops the test at once, since the next lines read through the pointer.
    ASSERT_NE(info, nullptr) << c.type;
    std::vector<std::string> fields;
    for (const auto& f : info->fields) fields.push_back(f.name);
    EXPECT_EQ(fields, c.fields) << c.type;
  }
  const auto* slider = TypeRegistry::Global().Find("Slider");
  ASSERT_NE(slider->FindMethod("SetValue"), nullptr);
  // The argument kind is what a scene binding is checked against; Float is why the slider's
  // SetValue can be bound with a number.
  EXPECT_EQ(slider->FindMethod("SetValue")->arg, ArgKind::Float);
  // A button offers events to bind from but no methods to bind to.
  EXPECT_TRUE(TypeRegistry::Global().Find("Button")->methods.empty());
  const auto* play = TypeRegistry::Global().Find("Animator")->FindMethod("Play");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->arg, ArgKind::String);
}

}  // namespace
