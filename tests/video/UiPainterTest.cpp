// The painter's geometry over a recording surface (no pixels): where quads land under rotation,
// scale and mirroring, how pictures keep their aspect, where text blocks sit in their rects, a
// ring's track, fill and width, how colour and canvas-group alpha combine, that clips wrap exactly
// the masked items, and that the frame signature follows what is drawn.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "VideoTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Ring.h"
#include "engine/ui/Text.h"
#include "engine/video/UiPainter.h"

namespace videotest {
namespace {

using engine::Affine2;
using engine::Color;
using engine::DrawQuad;
using engine::Rect;
using engine::Vector2;

// Writes down every call as a line of text, and answers sizes from tables.
class RecordingSurface : public engine::DrawSurface {
 public:
  // `calls` logs everything but measuring, size queries and preparation. `quads` and `colours`
  // grow together, one entry per fill, picture or text, so once a clip has been pushed their
  // indexes no longer match those of `calls`.
  std::vector<std::string> calls;
  std::vector<DrawQuad> quads;
  std::vector<Color> colours;
  std::vector<engine::TextStyle> texts;
  // A file without an entry here counts as unreadable, which is how a test simulates a missing
  // picture.
  std::map<std::string, Vector2> pictureSizes;
  // The same answer for every style, so expected text positions can be worked out by hand without
  // real fonts.
  Vector2 textSize{40, 10};

  void Clear(Color) override { calls.push_back("clear"); }
  void FillQuad(const DrawQuad& q, Color c) override { Record("fill", q, c); }
  void FillRing(const DrawQuad& q, float thickness, float from, float to, Color c) override {
    Record("ring " + std::to_string(thickness).substr(0, 4) + " " + std::to_string(from).substr(0, 4) + "-" +
               std::to_string(to).substr(0, 4),
           q, c);
  }
  std::optional<Vector2> PictureSize(const std::string& file) override {
    const auto it = pictureSizes.find(file);
    if (it == pictureSizes.end()) return std::nullopt;
    return it->second;
  }
  std::vector<engine::PictureDraw> prepared;
  std::size_t callsBeforePrepare = 0;
  void PreparePictures(const std::vector<engine::PictureDraw>& pictures) override {
    prepared = pictures;
    callsBeforePrepare = calls.size();
  }
  void DrawPicture(const std::string& file, const DrawQuad& q, Color c) override { Record("picture " + file, q, c); }
  Vector2 MeasureText(const engine::TextStyle&) override { return textSize; }
  void DrawText(const engine::TextStyle& style, const DrawQuad& q, Color c) override {
    texts.push_back(style);
    Record("text " + style.text, q, c);
  }
  void PushClip(const Rect& r) override {
    calls.push_back("push " + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " +
                    std::to_string(int(r.width)) + "x" + std::to_string(int(r.height)));
  }
  void PopClip() override { calls.push_back("pop"); }

 private:
  void Record(const std::string& what, const DrawQuad& q, Color c) {
    calls.push_back(what);
    quads.push_back(q);
    colours.push_back(c);
  }
};

// Angles are compared as plain numbers, not modulo 360: a quad reported at 270 would fail against
// an expected -90.
void ExpectQuad(const DrawQuad& q, Vector2 center, Vector2 size, float degrees, bool mirrored = false) {
  EXPECT_NEAR(q.center.x, center.x, 1e-3);
  EXPECT_NEAR(q.center.y, center.y, 1e-3);
  EXPECT_NEAR(q.size.x, size.x, 1e-3);
  EXPECT_NEAR(q.size.y, size.y, 1e-3);
  EXPECT_NEAR(q.clockwiseDegrees, degrees, 1e-3);
  EXPECT_EQ(q.mirrored, mirrored);
}

// A turn of `ccwDegrees` (counter-clockwise on a y-down screen, as the UI builds it) and a scale
// about `pivot`.
Affine2 TurnAbout(Vector2 pivot, float ccwDegrees, float sx = 1, float sy = 1) {
  // The first pair of `turn` is where the x axis goes, the second where the y axis goes. At 90
  // degrees the x axis lands on (0, -1), which is up on a y-down screen and therefore
  // counter-clockwise. Each pair carries its own scale factor, so scaling happens along the rect's
  // own axes, before the turn.
  const float r = ccwDegrees * 3.14159265358979f / 180.0f;
  const Affine2 turn{std::cos(r) * sx, -std::sin(r) * sx, std::sin(r) * sy, std::cos(r) * sy, 0, 0};
  // Read from right to left: move the pivot to the origin, scale and turn there, then move it
  // back. In another order the pivot itself would wander.
  return Affine2{1, 0, 0, 1, pivot.x, pivot.y} * turn * Affine2{1, 0, 0, 1, -pivot.x, -pivot.y};
}

// `clockwise` has the opposite sign to the angle given to TurnAbout, because the UI counts
// counter-clockwise and DrawQuad counts clockwise.
struct QuadCase {
  const char* what;
  Affine2 transform;
  Vector2 center;
  Vector2 size;
  float clockwise;
  bool mirrored;
};

TEST(UiPainterGeometry, QuadsFollowTheTransform) {
  const Rect r{10, 20, 40, 20};  // centre (30, 30)
  // `size` stays positive and unturned in every row; a turn shows only in the angle and a flip
  // only in `mirrored`. In the other-pivot row the centre is (20, 10) from the pivot, a clockwise
  // quarter turn takes that to (-10, 20), and adding the pivot (10, 20) gives (0, 40).
  const std::vector<QuadCase> cases = {
      {"identity", {}, {30, 30}, {40, 20}, 0, false},
      {"a positive z turn is counter-clockwise", TurnAbout({30, 30}, 90), {30, 30}, {40, 20}, -90, false},
      {"a negative z turn is clockwise", TurnAbout({30, 30}, -30), {30, 30}, {40, 20}, 30, false},
      {"a turn about another pivot moves the centre", TurnAbout({10, 20}, -90), {0, 40}, {40, 20}, 90, false},
      {"scale about the centre", TurnAbout({30, 30}, 0, 2, 0.5f), {30, 30}, {80, 10}, 0, false},
      {"a flipped y scale mirrors", TurnAbout({30, 30}, 0, 1, -1), {30, 30}, {40, 20}, 0, true},
      {"a translation", Affine2{1, 0, 0, 1, 5, -5}, {35, 25}, {40, 20}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectQuad(engine::UiPainter::QuadOf(r, c.transform), c.center, c.size, c.clockwise, c.mirrored);
  }
}

TEST(UiPainterGeometry, AspectFitAndPlacement) {
  struct FitCase {
    Rect box;
    Vector2 picture;
    Rect expected;
  };
  for (const auto& c : std::vector<FitCase>{
           {{0, 0, 100, 100}, {40, 20}, {0, 25, 100, 50}},     // wide picture: bars above and below
           {{0, 0, 100, 100}, {10, 40}, {37.5f, 0, 25, 100}},  // tall picture: bars left and right
           {{10, 10, 50, 30}, {5, 3}, {10, 10, 50, 30}},       // same aspect: the box
           {{10, 10, 50, 30}, {0, 3}, {10, 10, 50, 30}},       // degenerate picture: the box
       }) {
    const Rect r = engine::UiPainter::FitAspect(c.box, c.picture);
    EXPECT_NEAR(r.x, c.expected.x, 1e-3);
    EXPECT_NEAR(r.y, c.expected.y, 1e-3);
    EXPECT_NEAR(r.width, c.expected.width, 1e-3);
    EXPECT_NEAR(r.height, c.expected.height, 1e-3);
  }
  const Rect box{0, 0, 100, 50};
  EXPECT_EQ(engine::UiPainter::Place(box, {40, 10}, {0, 0}), (Vector2{0, 0}));
  EXPECT_EQ(engine::UiPainter::Place(box, {40, 10}, {0.5f, 0.5f}), (Vector2{30, 20}));
  EXPECT_EQ(engine::UiPainter::Place(box, {40, 10}, {1, 1}), (Vector2{60, 40}));
}

class UiPainterTest : public SceneTest {
 protected:
  RecordingSurface surface;
  // Every call uses a new painter but the same surface, whose logs keep growing, so a test that
  // compares whole logs paints once.
  void Paint() { engine::UiPainter(surface).Paint(Items()); }
};

TEST_F(UiPainterTest, ColourAlphaAndCanvasGroupsCombine) {
  Load({Canvas(
      {Object("Plain", {At(0, 0, 10, 10), Fill("#FF000080")}), Object("Hidden", {At(0, 0, 10, 10), Fill("#00FF0000")}),
       Object("Group", {At(0, 0, 50, 50), {{"type", "CanvasGroup"}, {"alpha", 0.5}}},
              {Object("Inner", {At(0, 0, 10, 10), Fill("#0000FF")})})},
      "#FFFFFF")});
  Paint();
  // Background, the half-transparent red, the inner blue at the group's half alpha; the fully
  // transparent green draws nothing at all.
  ASSERT_EQ(surface.calls, (std::vector<std::string>{"fill", "fill", "fill"}));
  EXPECT_NEAR(surface.colours[1].a, 128.0f / 255, 1e-3);
  EXPECT_NEAR(surface.colours[2].a, 0.5f, 1e-3);
  EXPECT_EQ(surface.colours[2].b, 1.0f);
}

TEST_F(UiPainterTest, PicturesKeepTheirAspectWhenAsked) {
  Load({Canvas({Object("Stretched", {At(0, 0, 100, 100), Picture("wide")}),
                Object("Kept", {At(0, 0, 100, 100), Picture("wide", "#FF0000")}),
                Object("Unreadable", {At(0, 0, 100, 100), Picture("wide")})})});
  auto* kept = engine::SceneObject::Find("Kept")->GetComponent<engine::Image>();
  kept->preserveAspect = true;
  const std::string wide = kept->sprite.file;
  auto* unreadable = engine::SceneObject::Find("Unreadable")->GetComponent<engine::Image>();
  unreadable->preserveAspect = true;
  unreadable->sprite.file = kFixtures + "/missing.svg";
  surface.pictureSizes[wide] = {40, 20};
  Paint();
  ASSERT_EQ(surface.calls, (std::vector<std::string>{"fill", "picture " + wide, "picture " + wide}));
  ExpectQuad(surface.quads[1], {50, 50}, {100, 100}, 0);
  ExpectQuad(surface.quads[2], {50, 50}, {100, 50}, 0);  // 2:1 inside the square
  EXPECT_EQ(surface.colours[2], (Color{1, 0, 0, 1}));    // the tint reaches the picture
  // The surface heard of both pictures, at their drawn sizes, before anything was drawn.
  EXPECT_EQ(surface.prepared, (std::vector<engine::PictureDraw>{{wide, {100, 100}}, {wide, {100, 50}}}));
  EXPECT_EQ(surface.callsBeforePrepare, 0u);
}

TEST_F(UiPainterTest, TextsSitInTheirRectsByAlignment) {
  struct AlignCase {
    const char* alignment;
    Vector2 center;  // of a 40 x 10 block in the rect (0, 0, 100, 50)
    engine::TextAlign lines;
  };
  const std::vector<AlignCase> cases = {
      {"UpperLeft", {20, 5}, engine::TextAlign::Left},
      {"MiddleCenter", {50, 25}, engine::TextAlign::Center},
      {"LowerRight", {80, 45}, engine::TextAlign::Right},
      {"MiddleLeft", {20, 25}, engine::TextAlign::Left},
  };
  std::vector<json> texts;
  for (const auto& c : cases)
    texts.push_back(Object(
        c.alignment,
        {At(0, 0, 100, 50),
         {{"type", "Text"}, {"text", c.alignment}, {"fontSize", 12}, {"alignment", c.alignment}, {"bold", true}}}));
  texts.push_back(Object("Empty", {At(0, 0, 100, 50), {{"type", "Text"}, {"text", ""}}}));
  Load({Canvas(texts)});
  Paint();
  ASSERT_EQ(surface.texts.size(), cases.size());  // the empty text draws nothing
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].alignment);
    ExpectQuad(surface.quads[i + 1], cases[i].center, {40, 10}, 0);
    EXPECT_EQ(surface.texts[i].align, cases[i].lines);
    EXPECT_EQ(surface.texts[i].wrapWidth, 100);  // wraps at the rect's width
    EXPECT_EQ(surface.texts[i].fontSize, 12);
    EXPECT_TRUE(surface.texts[i].bold);
  }
}

TEST_F(UiPainterTest, MasksClipExactlyTheirDescendants) {
  // Child rects are relative to the mask, so "Beyond" starts at y = 30 + 200 = 230, well below the
  // clip's end at 80. "After" is a sibling of the mask and has to be drawn after the pop.
  Load({Canvas({Object("Viewport", {At(20, 30, 100, 50), {{"type", "RectMask"}}},
                       {Object("Inside", {At(0, 0, 10, 10), Fill("#FF0000")}),
                        Object("Beyond", {At(0, 200, 10, 10), Fill("#FF0000")})}),
                Object("After", {At(0, 0, 10, 10), Fill("#00FF00")})})});
  Paint();
  // The item clipped away entirely is not in the draw list; the one inside is wrapped in its clip.
  EXPECT_EQ(surface.calls, (std::vector<std::string>{"fill", "push 20,30 100x50", "fill", "pop", "fill"}));
}

// The fill, then the track where the fill is not; the width scales with the object as its rect does,
// and alpha combines as for other graphics. An empty ring with no track draws nothing.
TEST_F(UiPainterTest, RingsDrawTheirFillThenTheRestOfTheirTrack) {
  Load({Canvas({Object("Group", {At(0, 0, 200, 150), {{"type", "CanvasGroup"}, {"alpha", 0.5}}},
                       {Object("Ring", {CentredAt(20, 20, 40, 40),
                                        {{"type", "Ring"},
                                         {"color", "#FF0000"},
                                         {"trackColor", "#FFFFFF40"},
                                         {"fillAmount", 0.25},
                                         {"thickness", 4}}}),
                        Object("Empty", {At(0, 0, 10, 10), {{"type", "Ring"}, {"fillAmount", 0}}})})},
               "#000000")});
  auto* ring = engine::SceneObject::Find("Ring");
  ring->transform().localScale = {2, 2, 1};
  Paint();
  ASSERT_EQ(surface.calls, (std::vector<std::string>{"fill", "ring 8.00 0.00-0.25", "ring 8.00 0.25-1.00"}));
  ExpectQuad(surface.quads[1], {40, 40}, {80, 80}, 0);
  EXPECT_NEAR(surface.colours[1].a, 0.5f, 1e-3);
  EXPECT_EQ(surface.colours[1].r, 1.0f);
  EXPECT_NEAR(surface.colours[2].a, 0.25f * 0.5f, 1e-2);
}

TEST_F(UiPainterTest, SignatureFollowsWhatIsDrawn) {
  Load({Canvas({Object("Icon", {CentredAt(10, 10, 40, 40), Fill("#FF0000")}),
                Object("Label", {At(0, 60, 100, 20), {{"type", "Text"}, {"text", "Boing"}}}),
                Object("Ring", {At(0, 0, 50, 50), {{"type", "Ring"}, {"fillAmount", 0.5}}})})});
  const auto first = engine::UiPainter::Signature(Items());
  EXPECT_EQ(engine::UiPainter::Signature(Items()), first) << "the same scene twice";

  auto* icon = engine::SceneObject::Find("Icon");
  auto* label = engine::SceneObject::Find("Label")->GetComponent<engine::Text>();
  auto* ring = engine::SceneObject::Find("Ring")->GetComponent<engine::Ring>();
  struct Change {
    const char* what;
    std::function<void()> apply, undo;
  };
  const std::vector<Change> changes = {
      {"a turn", [&] { icon->transform().SetRotation(engine::Quaternion::AngleZ(-10)); },
       [&] { icon->transform().SetRotation(engine::Quaternion::identity()); }},
      {"a colour", [&] { icon->GetComponent<engine::Image>()->color.g = 0.5f; },
       [&] { icon->GetComponent<engine::Image>()->color.g = 0; }},
      {"a text", [&] { label->text = "Boing!"; }, [&] { label->text = "Boing"; }},
      {"a ring's fill", [&] { ring->fillAmount = 0.51f; }, [&] { ring->fillAmount = 0.5f; }},
      {"hiding", [&] { icon->SetActive(false); }, [&] { icon->SetActive(true); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    EXPECT_NE(engine::UiPainter::Signature(Items()), first);
    c.undo();
    EXPECT_EQ(engine::UiPainter::Signature(Items()), first);
  }
}

}  // namespace
}  // namespace videotest
