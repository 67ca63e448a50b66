// What the UI keeps between frames: cached rects that follow every change above them, a layout
// pass that runs only what a change marked and ends where a pass over everything would, and the
// subtrees left out of the draw list and raycasts under a mask when they lie outside it.
#include <functional>
#include <map>
#include <set>

#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/LayoutPass.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;
using namespace uitest;

namespace {

RectTransform* Rt(SceneObject* o) { return o->GetComponent<RectTransform>(); }

using RectCacheTest = UiTest;

// Root (100, 200, 400 x 400) > Mid (stretched, 20 in on every side) > Leaf (50 x 50, 10 in from
// Mid's top-right corner). Every rect is read first, so that each case changes cached rects.
TEST_F(RectCacheTest, AChangeAboveMovesTheCachedRectsBelow) {
  struct Case {
    const char* what;
    std::function<void(SceneObject& root, SceneObject& mid)> change;
    Rect mid, leaf;
  };
  const Case cases[] = {
      {"nothing", [](SceneObject&, SceneObject&) {}, {120, 220, 360, 360}, {420, 230, 50, 50}},
      {"the root grows",
       [](SceneObject& root, SceneObject&) { Rt(&root)->sizeDelta.x = 600; },
       {120, 220, 560, 360},
       {620, 230, 50, 50}},
      {"the root's anchors move",
       [](SceneObject& root, SceneObject&) {
         Rt(&root)->anchorMin = Rt(&root)->anchorMax = {0.5f, 0};
       },
       {620, 220, 360, 360},
       {920, 230, 50, 50}},
      {"the root scrolls up",
       [](SceneObject& root, SceneObject&) { Rt(&root)->anchoredPosition.y -= 150; },
       {120, 70, 360, 360},
       {420, 80, 50, 50}},
      {"the root's pivot moves",
       [](SceneObject& root, SceneObject&) {
         Rt(&root)->pivot = {1, 0};
       },
       {-280, 220, 360, 360},
       {20, 230, 50, 50}},
      {"mid moves under another parent",
       [](SceneObject&, SceneObject& mid) {
         auto* other = SceneObject::Create("Other");
         auto* rt = other->AddComponent<RectTransform>();
         rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
         rt->sizeDelta = {200, 200};
         mid.SetParent(other);
       },
       {20, 20, 160, 160},
       {120, 30, 50, 50}},
      {"the root becomes a canvas",
       [](SceneObject& root, SceneObject&) { root.AddComponent<Canvas>(); },
       {20, 20, 960, 1960},
       {920, 30, 50, 50}},
      {"the root gets a rect of its own under a plain object",
       [](SceneObject& root, SceneObject&) {
         auto* plain = SceneObject::Create("Plain");
         auto* holder = SceneObject::Create("Holder", plain);
         root.SetParent(holder);
         holder->AddComponent<RectTransform>()->sizeDelta = {100, 100};  // centred on the screen: (450, 950)
       },
       {570, 1170, 360, 360},
       {870, 1180, 50, 50}},
  };
  for (const auto& c : cases) {
    auto* root = SceneObject::Create("Root");
    auto* r = root->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = {0, 0};
    r->anchoredPosition = {100, 200};
    r->sizeDelta = {400, 400};
    auto* mid = SceneObject::Create("Mid", root);
    auto* m = mid->AddComponent<RectTransform>();
    m->anchorMin = {0, 0};
    m->anchorMax = {1, 1};
    m->sizeDelta = {-40, -40};
    auto* leaf = SceneObject::Create("Leaf", mid);
    auto* l = leaf->AddComponent<RectTransform>();
    l->anchorMin = l->anchorMax = {1, 0};
    l->pivot = {1, 0};
    l->anchoredPosition = {-10, 10};
    l->sizeDelta = {50, 50};
    ExpectRect(m->worldRect(), {120, 220, 360, 360}, std::string(c.what) + ": mid before");
    ExpectRect(l->worldRect(), {420, 230, 50, 50}, std::string(c.what) + ": leaf before");

    c.change(*root, *mid);
    ExpectRect(m->worldRect(), c.mid, std::string(c.what) + ": mid");
    ExpectRect(l->worldRect(), c.leaf, std::string(c.what) + ": leaf");
    engine.UnloadScene();
    Frame();
  }
}

// ---- The layout pass over what changed -------------------------------------------------------

using DirtyLayoutTest = UiTest;

// A list as the board builds it: a content strip fitted to its rows (vertically only), rows placed
// by a vertical group, icons by the rows' horizontal groups, each icon with a stretched child.
json Board(int rows) {
  std::vector<json> rowObjects;
  for (int r = 0; r < rows; ++r) {
    std::vector<json> icons;
    for (int i = 0; i < 3; ++i)
      icons.push_back(Object("Icon" + std::to_string(i), {{{"type", "RectTransform"}, {"sizeDelta", {120, 120}}}},
                             {Object("Face", {{{"type", "RectTransform"},
                                               {"anchorMin", {0, 0}},
                                               {"anchorMax", {1, 1}},
                                               {"sizeDelta", {-20, -20}}}})}));
    rowObjects.push_back(
        Object("Row" + std::to_string(r),
               {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 0}}, {"sizeDelta", {0, 140}}},
                {{"type", "HorizontalLayoutGroup"}, {"spacing", 10}, {"childAlignment", "MiddleCenter"}}},
               icons));
  }
  return FullCanvas("UI", 0,
                    {Object("Viewport", {At(0, 100, 1000, 800), {{"type", "RectMask"}}},
                            {Object("Content",
                                    {{{"type", "RectTransform"},
                                      {"anchorMin", {0, 0}},
                                      {"anchorMax", {1, 0}},
                                      {"pivot", {0.5, 0}},
                                      {"sizeDelta", {0, 0}}},
                                     {{"type", "VerticalLayoutGroup"},
                                      {"padding", {0, 20, 0, 20}},
                                      {"spacing", 8},
                                      {"childAlignment", "UpperCenter"}},
                                     {{"type", "ContentSizeFitter"}, {"verticalFit", "PreferredSize"}}},
                                    rowObjects)})});
}

std::map<std::string, Rect> AllRects(const Engine& engine) {
  std::map<std::string, Rect> out;
  std::vector<const SceneObject*> pending;
  for (const auto& root : engine.roots()) pending.push_back(root.get());
  while (!pending.empty()) {
    const auto* o = pending.back();
    pending.pop_back();
    if (o->GetComponent<RectTransform>()) out[o->path()] = RectTransform::RectOf(*o);
    for (const auto& child : o->children()) pending.push_back(child.get());
  }
  return out;
}

// Each change is laid out by the pass over marked objects; a pass over everything afterwards must
// find nothing left to move, so no change went unmarked.
TEST_F(DirtyLayoutTest, AfterEachChangeAWholePassMovesNothingMore) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"an icon grows",
       [this] {
         Rt(Get("UI/Viewport/Content/Row1/Icon0"))->sizeDelta = {200, 180};
       }},
      {"a row's spacing", [this] { Get("UI/Viewport/Content/Row2")->GetComponent<LayoutGroup>()->spacing = 40; }},
      {"the content's padding",
       [this] {
         Get("UI/Viewport/Content")->GetComponent<LayoutGroup>()->padding = RectOffset{5, 60, 0, 10};
       }},
      {"a row hidden", [this] { Get("UI/Viewport/Content/Row1")->SetActive(false); }},
      {"an icon hidden, and the hidden row shown again",
       [this] {
         Get("UI/Viewport/Content/Row2/Icon1")->SetActive(false);
         Get("UI/Viewport/Content/Row1")->SetActive(true);
       }},
      {"an icon moved to another row",
       [this] { Get("UI/Viewport/Content/Row0/Icon2")->SetParent(Get("UI/Viewport/Content/Row3")); }},
      {"a row destroyed", [this] { Destroy(Get("UI/Viewport/Content/Row0")); }},
      {"a row added",
       [this] { Instantiate(*Get("UI/Viewport/Content/Row3"), Get("UI/Viewport/Content"))->SetName("Row4"); }},
      {"the viewport narrows", [this] { Rt(Get("UI/Viewport"))->sizeDelta.x = 700; }},
      {"the fitter sizes across too",
       [this] {
         Get("UI/Viewport/Content")->GetComponent<ContentSizeFitter>()->horizontalFit = FitMode::PreferredSize;
       }},
      {"the viewport widens, the content fitted across", [this] { Rt(Get("UI/Viewport"))->sizeDelta.x = 900; }},
      {"the content's group switched off",
       [this] { Get("UI/Viewport/Content")->GetComponent<VerticalLayoutGroup>()->SetEnabled(false); }},
      {"the content scrolls", [this] { Rt(Get("UI/Viewport/Content"))->anchoredPosition.y -= 90; }},
  };
  Load({Board(4)});
  Frame();
  for (const auto& c : cases) {
    c.change();
    Frame();
    ui.Layout();
    const auto marked = AllRects(engine);
    for (const auto& root : engine.roots()) RectTransform::HierarchyChanged(*root);
    ui.Layout();
    EXPECT_EQ(AllRects(engine).size(), marked.size()) << c.what;
    for (const auto& [path, rect] : AllRects(engine)) {
      EXPECT_EQ(rect, marked.at(path)) << c.what << ": " << path;
    }
  }
}

// A quiet frame lays out nothing; a scroll moves no group; one icon's new size reruns its row and
// the content's fitter and group, and nothing of the other rows (a whole pass runs 22).
TEST_F(DirtyLayoutTest, APassRunsOnlyWhatAChangeReaches) {
  Load({Board(20)});
  Frames(3);
  EXPECT_EQ(LayoutPass::Run(engine), 0u) << "nothing changed";

  Rt(Get("UI/Viewport/Content"))->anchoredPosition.y -= 300;
  EXPECT_EQ(LayoutPass::Run(engine), 0u) << "scrolling the content";

  Rt(Get("UI/Viewport/Content/Row7/Icon1"))->sizeDelta = {150, 150};
  std::size_t runs = 0;
  for (int pass = 0; pass < 3; ++pass) runs += LayoutPass::Run(engine);
  EXPECT_GT(runs, 0u);
  EXPECT_LE(runs, 4u);
  // The row's icons (120, 150, 120, 10 apart) are centred again; the content starts at 100 - 300.
  const float rowTop = 100 - 300 + 20 + 7 * 148;
  ExpectRect(RectOf("UI/Viewport/Content/Row7/Icon0"), {295, rowTop + 10, 120, 120}, "the icon's neighbour");
  ExpectRect(RectOf("UI/Viewport/Content/Row7/Icon1/Face"), {435, rowTop + 5, 130, 130},
             "the icon's stretched child follows it");
  EXPECT_FLOAT_EQ(RectOf("UI/Viewport/Content/Row8").y, rowTop + 148) << "rows keep their own height";
}

// ---- Culling under a mask --------------------------------------------------------------------

using CullingTest = UiTest;

// A viewport (0, 100) .. (1000, 500) over 40 rows of 100, each row an image; row 6, below the
// viewport, has a badge that reaches up into it.
TEST_F(CullingTest, WhatLiesOutsideTheMaskIsNeitherDrawnNorHitAndWhatIsInsideIs) {
  std::vector<json> rows;
  for (int r = 0; r < 40; ++r) {
    std::vector<json> children;
    if (r == 6) children.push_back(Object("Badge", {At(900, -250, 50, 50), {{"type", "Image"}}}));
    rows.push_back(Object("Row" + std::to_string(r), {At(0, 100.0f * r, 1000, 100), {{"type", "Image"}}}, children));
  }
  Load({Object("EventSystem", {{{"type", "EventDispatcher"}}}),
        FullCanvas("UI", 0,
                   {Object("Viewport", {At(0, 100, 1000, 400), {{"type", "RectMask"}}},
                           {Object("Content", {At(0, 0, 1000, 4000)}, rows)})})});
  Frame();
  auto drawn = [&] {
    std::set<std::string> names;
    for (const auto& item : ui.BuildDrawList()) names.insert(item.object->name());
    return names;
  };
  auto* dispatcher = EventDispatcher::current();
  auto hit = [&](Vector2 p) {
    auto* o = dispatcher->RaycastGraphic(p);
    return o ? o->name() : std::string("nothing");
  };

  EXPECT_EQ(drawn(), (std::set<std::string>{"Row0", "Row1", "Row2", "Row3", "Badge"}));
  EXPECT_EQ(hit({500, 150}), "Row0");
  EXPECT_EQ(hit({925, 475}), "Badge") << "a child reaching into the viewport from a row outside it";
  EXPECT_EQ(hit({500, 550}), "nothing") << "row 4 lies below the viewport";

  // Scrolled by 1,250: rows 12 (half shown) to 16 are inside, the badge is gone.
  Rt(Get("UI/Viewport/Content"))->anchoredPosition.y = -1250;
  Frame();
  EXPECT_EQ(drawn(), (std::set<std::string>{"Row12", "Row13", "Row14", "Row15", "Row16"}));
  EXPECT_EQ(hit({500, 120}), "Row12");
  EXPECT_EQ(hit({500, 480}), "Row16");
  EXPECT_EQ(hit({925, 475}), "Row16");
  EXPECT_EQ(hit({500, 90}), "nothing") << "above the viewport, where row 11 is";

  // The rows stop being in order from top to bottom: one moved to the top is still drawn.
  Rt(Get("UI/Viewport/Content/Row30"))->anchoredPosition.y = 1300;
  Frame();
  EXPECT_EQ(drawn(), (std::set<std::string>{"Row12", "Row13", "Row14", "Row15", "Row16", "Row30"}));
  EXPECT_EQ(hit({500, 150}), "Row30") << "drawn after row 12, so on top of it";
}

}  // namespace
