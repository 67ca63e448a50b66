// The rect rule (anchors, pivot, position, size delta), and the layout pass: layout groups
// placing children, and content size fitters sizing their object bottom-up.
#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;
using namespace uitest;

namespace {

using RectRuleTest = UiTest;

// Checks where rects end up, first from the anchor rule alone and then after layout groups and
// fitters have written sizes and positions. The rule tests build objects in code and read
// worldRect straight after setting fields, with no frame in between. The layout tests load a scene
// and must run a frame before reading, since that is when groups place their children and fitters
// resize their objects. The expected numbers rest on a screen of 1000 x 2000 with y pointing down.
TEST_F(RectRuleTest, AnchorsPivotPositionAndSizeDeltaInAParent) {
  // The parent covers (100, 200) .. (900, 1800): 800 x 1600, y down.
  auto* parent = SceneObject::Create("Parent");
  auto* p = parent->AddComponent<RectTransform>();
  // With no parent the anchors refer to the screen: 1000 - 200 = 800 wide and 2000 - 400 = 1600
  // high, centred because the pivot keeps its default.
  p->anchorMin = {0, 0};
  p->anchorMax = {1, 1};
  p->sizeDelta = {-200, -400};
  ExpectRect(p->worldRect(), {100, 200, 800, 1600}, "parent");

  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
    Rect expected;
  };
  // The size is the anchor span times the parent's size, plus the size delta. The pivot's place is
  // the point at the pivot's fraction of the anchor span, plus the position, and the rect is laid
  // around it. In the last case the span runs from x = 500 to 900, so the width is 400 - 20 = 380;
  // the pivot sits on the right edge at 900, which puts the left edge at 900 - 380 = 520.
  const Case cases[] = {
      {"defaults: centred 100 x 100", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}, {450, 950, 100, 100}},
      {"top-left corner, pivot top-left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 50}, {110, 220, 200, 50}},
      {"bottom-right corner, pivot bottom-right",
       {1, 1},
       {1, 1},
       {1, 1},
       {-10, -20},
       {100, 100},
       {790, 1680, 100, 100}},
      {"positive y moves down", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 300}, {100, 100}, {450, 1250, 100, 100}},
      {"pivot top-left at the centre", {.5f, .5f}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 100}, {500, 1000, 100, 100}},
      {"full stretch", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 200, 800, 1600}},
      {"stretch with margins", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-100, -200}, {150, 300, 700, 1400}},
      {"stretch, shifted from the top-left pivot", {0, 0}, {1, 1}, {0, 0}, {10, 10}, {-20, -20}, {110, 210, 780, 1580}},
      {"top strip, pivot on its top edge", {0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 300}, {100, 200, 800, 300}},
      {"right half, 20 narrower about a right-edge pivot",
       {.5f, 0},
       {1, 1},
       {1, .5f},
       {0, 0},
       {-20, 0},
       {520, 200, 380, 1600}},
  };
  for (const auto& c : cases) {
    // The children pile up under one parent without disturbing each other, because it has no
    // layout group.
    auto* child = SceneObject::Create(c.what, parent);
    auto* rt = child->AddComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.position;
    rt->sizeDelta = c.sizeDelta;
    ExpectRect(rt->worldRect(), c.expected, c.what);
  }
}

TEST_F(RectRuleTest, RectFollowsFieldChangesAndSetSizeKeepsAnchors) {
  auto* parent = SceneObject::Create("Parent");
  parent->AddComponent<RectTransform>()->sizeDelta = {400, 400};  // centred: (300, 800) .. (700, 1200)
  auto* child = SceneObject::Create("Child", parent);
  auto* rt = child->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0};
  rt->pivot = {0.5f, 0};

  // SetSize takes the final size, and the size delta makes up the difference to the anchor span:
  // 300 - 400 = -100 across. Down the span is zero, so the delta is the height itself, 50.
  rt->SetSize({300, 50});
  EXPECT_EQ(rt->sizeDelta, (Vector2{-100, 50})) << "size delta is relative to the stretched anchors";
  ExpectRect(rt->worldRect(), {350, 800, 300, 50}, "after SetSize");

  // Centred on x = 500, the parent now runs from 200 to 800. The child keeps its delta of -100, so
  // it becomes 600 - 100 = 500 wide and starts at 250.
  parent->GetComponent<RectTransform>()->sizeDelta = {600, 400};
  ExpectRect(rt->worldRect(), {250, 800, 500, 50}, "stretches with its parent at once");
}

// Covers which rect the anchors refer to: the screen for a root canvas, the nearest rect further
// up for a child of a plain object, and the parent's rect for a canvas inside another.
TEST_F(RectRuleTest, RootCanvasCoversTheScreenAndObjectsWithoutRectPassTheParentsOn) {
  auto* canvasObject = SceneObject::Create("Canvas");
  auto* own = canvasObject->AddComponent<RectTransform>();
  own->sizeDelta = {10, 10};  // ignored: a root canvas covers the screen
  // Added after the size was set, so the canvas has to override a rect that already has values of
  // its own.
  canvasObject->AddComponent<Canvas>();
  ExpectRect(own->worldRect(), {0, 0, 1000, 2000}, "root canvas");

  auto* plain = SceneObject::Create("Plain", canvasObject);  // no RectTransform
  auto* child = SceneObject::Create("Child", plain);
  auto* rt = child->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  ExpectRect(rt->worldRect(), {0, 0, 1000, 2000}, "through an object without a rect");

  // A nested canvas is laid out like any child.
  auto* nested = SceneObject::Create("Nested", canvasObject);
  // Left at its defaults, 100 x 100 and centred, so it lands at (450, 950). Were it treated as a
  // root canvas, it would cover the screen.
  auto* nestedRect = nested->AddComponent<RectTransform>();
  nested->AddComponent<Canvas>();
  ExpectRect(nestedRect->worldRect(), {450, 950, 100, 100}, "nested canvas");
}

// ---- Layout groups and fitters ---------------------------------------------------------------

using LayoutTest = UiTest;

// One setup of a horizontal group and the places expected for its three children. Expected values
// are relative to the row, which lies at (0, 100) and measures 1000 x 300.
struct RowCase {
  const char* what;
  const char* alignment;
  float spacing;
  // In the order left, top, right, bottom: {20, 5, 30, 0} puts the children 5 below the top and
  // ends them 30 short of the right edge.
  std::vector<int> padding;
  // Control lets the group set the children's widths; expand shares out the room left over. With
  // expand alone the slots grow and the children keep their widths.
  bool controlWidth, expandWidth;
  std::vector<float> xs;  // left edges relative to the row
  std::vector<float> widths;
  float y;  // top edge relative to the row
};

TEST_F(LayoutTest, HorizontalGroupPlacesThreeChildrenOf240) {
  // "Upper right": the children and two gaps take 720 + 20 = 740, the right edge is at 1000 - 30 =
  // 970, so the first starts at 230. "Controlled and expanded": (1000 - 40) / 3 = 320 each, 340
  // apart. "Expanded only": slots of 1000 / 3, the first centred on 1000 / 6, so its child starts
  // 120 to the left of that. "Lower left": 300 - 7 - 100 = 193 from the top.
  const RowCase cases[] = {
      {"upper left", "UpperLeft", 0, {0, 0, 0, 0}, false, false, {0, 240, 480}, {240, 240, 240}, 0},
      {"middle centre", "MiddleCenter", 0, {0, 0, 0, 0}, false, false, {140, 380, 620}, {240, 240, 240}, 100},
      {"upper right, spacing and padding",
       "UpperRight",
       10,
       {20, 5, 30, 0},
       false,
       false,
       {230, 480, 730},
       {240, 240, 240},
       5},
      {"lower left", "LowerLeft", 0, {0, 0, 0, 7}, false, false, {0, 240, 480}, {240, 240, 240}, 193},
      {"controlled and expanded: equal shares",
       "UpperLeft",
       20,
       {0, 0, 0, 0},
       true,
       true,
       {0, 340, 680},
       {320, 320, 320},
       0},
      {"expanded only: centred in equal slots",
       "UpperCenter",
       0,
       {0, 0, 0, 0},
       false,
       true,
       {1000.f / 6 - 120, 500 - 120, 5000.f / 6 - 120},
       {240, 240, 240},
       0},
  };
  for (const auto& c : cases) {
    std::vector<json> children;
    // Children start with assorted anchors and pivots: the group decides where they go.
    children.push_back(Object("A", {{{"type", "RectTransform"}, {"sizeDelta", {240, 100}}}}));
    children.push_back(Object("B", {{{"type", "RectTransform"},
                                     {"anchorMin", {1, 1}},
                                     {"anchorMax", {1, 1}},
                                     {"pivot", {1, 0}},
                                     {"sizeDelta", {240, 100}}}}));
    children.push_back(Object("C", {At(500, 500, 240, 100)}));
    Load({FullCanvas("UI", 0,
                     {Object("Row",
                             {At(0, 100, 1000, 300),
                              {{"type", "HorizontalLayoutGroup"},
                               {"childAlignment", c.alignment},
                               {"spacing", c.spacing},
                               {"padding", c.padding},
                               {"childControlWidth", c.controlWidth},
                               {"childForceExpandWidth", c.expandWidth}}},
                             children)})});
    Frame();
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      const Rect r = RectOf(std::string("UI/Row/") + names[i]);
      const std::string what = std::string(c.what) + ", child " + names[i];
      // Compared with a tolerance because slots of a third of the row have no exact float value.
      EXPECT_NEAR(r.x, c.xs[i], 1e-3) << what;
      EXPECT_NEAR(r.width, c.widths[i], 1e-3) << what;
      EXPECT_NEAR(r.y, 100 + c.y, 1e-3) << what;
      EXPECT_NEAR(r.height, 100, 1e-3) << what;
    }
    // The cases reuse the same object paths, so the old row has to go before the next one is
    // loaded and looked up by name.
    engine.UnloadScene();
  }
}

// The inactive child is 999 high, so counting it would push B from y = 130 to 1139. Left alone by
// the group, the children keep their own sizes.
TEST_F(LayoutTest, VerticalGroupStacksActiveChildrenTopToBottom) {
  Load({FullCanvas(
      "UI", 0,
      {Object("Column",
              {At(50, 0, 400, 2000), {{"type", "VerticalLayoutGroup"}, {"spacing", 10}, {"padding", {5, 20, 0, 0}}}},
              {Object("A", {At(0, 0, 100, 100)}), Object("Off", {At(0, 0, 100, 999)}), Object("B", {At(0, 0, 200, 50)}),
               Object("C", {At(0, 0, 300, 150)})})})});
  Get("UI/Column/Off")->SetActive(false);
  Frame();
  ExpectRect(RectOf("UI/Column/A"), {55, 20, 100, 100}, "A");
  ExpectRect(RectOf("UI/Column/B"), {55, 130, 200, 50}, "B: the inactive child takes no room");
  ExpectRect(RectOf("UI/Column/C"), {55, 190, 300, 150}, "C");
  // Along the stacking axis: 20 of top padding, the three active heights, and two gaps of 10. The
  // inactive child adds neither its height nor a gap.
  EXPECT_FLOAT_EQ(Get("UI/Column")->GetComponent<VerticalLayoutGroup>()->preferredHeight(), 20 + 100 + 50 + 150 + 20);
  // Across the stacking axis the widest child counts, not the sum: left padding 5 plus 300.
  EXPECT_FLOAT_EQ(Get("UI/Column")->GetComponent<VerticalLayoutGroup>()->preferredWidth(), 5 + 300);
}

TEST_F(LayoutTest, ContentSizeFitterTakesThePreferredSizeOfNestedGroupsInOnePass) {
  // A content strip stretched across the top, growing down with its rows; each row is itself
  // fitted around its icons, so the strip's height depends on sizes set in the same pass.
  auto row = [](const std::string& name, int icons) {
    std::vector<json> children;
    for (int i = 0; i < icons; ++i) children.push_back(Object("Icon" + std::to_string(i), {At(0, 0, 100, 80)}));
    // Rows start at 10 x 10, a size that matches no expected result, so a row that was never
    // fitted shows up at once. Fitted, three icons give 3 * 100 + 2 * 4 = 308.
    return Object(
        name,
        {At(0, 0, 10, 10),
         {{"type", "HorizontalLayoutGroup"}, {"spacing", 4}},
         {{"type", "ContentSizeFitter"}, {"horizontalFit", "PreferredSize"}, {"verticalFit", "PreferredSize"}}},
        children);
  };
  // The strip is fitted vertically only, so its width stays with the stretched anchors. Measuring
  // it before its rows would use their initial heights and give 10 + 10 + 5 + 10 + 10 = 45 instead
  // of 185, so children have to be sized before their parents.
  Load({FullCanvas("UI", 0,
                   {Object("Content",
                           {{{"type", "RectTransform"},
                             {"anchorMin", {0, 0}},
                             {"anchorMax", {1, 0}},
                             {"pivot", {0.5, 0}},
                             {"sizeDelta", {0, 0}}},
                            {{"type", "VerticalLayoutGroup"}, {"padding", {0, 10, 0, 10}}, {"spacing", 5}},
                            {{"type", "ContentSizeFitter"}, {"verticalFit", "PreferredSize"}}},
                           {row("Row0", 3), row("Row1", 2)})})});
  Frame();
  ExpectRect(RectOf("UI/Content/Row0"), {0, 10, 308, 80}, "first row fitted around three icons");
  ExpectRect(RectOf("UI/Content/Row1"), {0, 95, 204, 80}, "second row below it");
  ExpectRect(RectOf("UI/Content"), {0, 0, 1000, 10 + 80 + 5 + 80 + 10}, "content: full width, rows' height");
  // The row's own place and the icon's place inside it add up: x = 100 + 4, and y = 10 + 80 + 5
  // from the rows above.
  ExpectRect(RectOf("UI/Content/Row1/Icon1"), {104, 95, 100, 80}, "icons placed inside their row");

  // A row added later is taken in at the next frame.
  Instantiate(*Get("UI/Content/Row1"), Get("UI/Content"));
  Frame();
  // Three rows of 80, two gaps of 5 and the padding make 270, so the copy counts with its fitted
  // height in the strip's new size.
  EXPECT_FLOAT_EQ(RectOf("UI/Content").height, 10 + 3 * 80 + 2 * 5 + 10);
}

}  // namespace
