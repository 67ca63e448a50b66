// Painting the draw list: geometry (transforms, aspect, text placement) here, pixels in the surface.
#include "engine/video/UiPainter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

#include "engine/ui/Image.h"
#include "engine/ui/Ring.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Walks the draw list in order and turns each item into surface calls: its rect and transform
// become a centred, sized and turned quad, and its alpha is multiplied into the graphic's colour.
// Preparing and painting get picture sizes and text styles from the same helpers, so what is made
// ahead matches what is drawn. File pictures are gathered and handed to the surface before the
// first item is painted. Separately, a list can be condensed into one hash without touching the
// surface.
constexpr float kDegreesPerRadian = 180.0f / 3.14159265358979f;

// Below half a step of an 8-bit alpha nothing would show.
bool Invisible(const Color& c) { return c.a * 255.0f < 0.5f; }

// An item drawn inside an empty clip draws nothing at all.
bool ClippedAway(const UiDrawItem& item) { return item.hasClip && (item.clip.width <= 0 || item.clip.height <= 0); }

// The horizontal fraction runs from left to right, and the thresholds sit midway between the three
// positions: 0 is Left, 0.5 Center, 1 Right.
TextAlign HorizontalAlign(Alignment alignment) {
  const float x = AlignmentFraction(alignment).x;
  return x < 0.25f ? TextAlign::Left : x > 0.75f ? TextAlign::Right : TextAlign::Center;
}

// FNV-1a over the bytes of plain values.
class Hasher {
 public:
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
  }
  // Hashes the bit pattern, not the value, so 0.0 and -0.0 count as different.
  void Float(float f) { Word(std::bit_cast<std::uint32_t>(f)); }
  void Word(std::uint64_t w) { Bytes(&w, sizeof w); }
  // Only the address goes in; what it points at must be hashed separately to be noticed.
  void Pointer(const void* p) { Word(reinterpret_cast<std::uintptr_t>(p)); }
  void String(std::string_view s) {
    // The length goes first so that neighbouring strings keep their border: "ab" then "c" differs
    // from "a" then "bc".
    Word(s.size());
    Bytes(s.data(), s.size());
  }
  void Rectangle(const Rect& r) {
    for (float f : {r.x, r.y, r.width, r.height}) Float(f);
  }
  void Colour(const Color& c) {
    for (float f : {c.r, c.g, c.b, c.a}) Float(f);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace

DrawQuad UiPainter::QuadOf(const Rect& rect, const Affine2& t) {
  DrawQuad quad;
  quad.center = t.Apply(rect.center());
  // The images of the unit axes are (a, b) and (c, d), and their lengths are the scales. With a=0,
  // b=2, c=-2, d=0, a 10 x 20 rect becomes 20 x 40, turned 90 degrees clockwise.
  const float sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
  quad.size = {rect.width * sx, rect.height * sy};
  // The image of the x axis gives the turn; on a y-down screen atan2(b, a) is clockwise.
  quad.clockwiseDegrees = sx > 0 ? std::atan2(t.b, t.a) * kDegreesPerRadian : 0.0f;
  // A negative determinant means the transform flips. As the turn follows the x axis, a plain
  // horizontal flip (a=-1, d=1) comes out as 180 degrees and mirrored.
  quad.mirrored = t.a * t.d - t.b * t.c < 0;
  return quad;
}

// The smaller ratio wins, so the whole picture stays inside the box, centred. A 50 x 50 picture in
// a 200 x 100 box scales by 2 to 100 x 100, with 50 free on each side. An empty box or picture
// returns the box unchanged, which also avoids dividing by zero.
Rect UiPainter::FitAspect(const Rect& box, Vector2 pictureSize) {
  if (pictureSize.x <= 0 || pictureSize.y <= 0 || box.width <= 0 || box.height <= 0) return box;
  const float scale = std::min(box.width / pictureSize.x, box.height / pictureSize.y);
  const float w = pictureSize.x * scale, h = pictureSize.y * scale;
  return {box.x + (box.width - w) * 0.5f, box.y + (box.height - h) * 0.5f, w, h};
}

// Shares out the free space: fraction 0 puts `size` at the left or top edge, 1 at the right or
// bottom. When `size` is larger than the box the free space is negative, so at 0.5 it sticks out
// equally on both sides.
Vector2 UiPainter::Place(const Rect& box, Vector2 size, Vector2 fraction) {
  return {box.x + (box.width - size.x) * fraction.x, box.y + (box.height - size.y) * fraction.y};
}

std::vector<PictureDraw> UiPainter::PicturesOf(const std::vector<UiDrawItem>& items) {
  std::vector<PictureDraw> pictures;
  for (const auto& item : items) {
    const auto* image = dynamic_cast<const Image*>(item.graphic);
    // Sprites that carry their own pixels are left out; only those drawn from a file need
    // preparing.
    if (!image || image->sprite.pixels || ClippedAway(item)) continue;
    if (const auto quad = PictureQuad(item, *image)) pictures.push_back({image->sprite.file, quad->size});
  }
  return pictures;
}

void UiPainter::Paint(const std::vector<UiDrawItem>& items) {
  surface_.PreparePictures(PicturesOf(items));
  for (const auto& item : items) {
    if (ClippedAway(item)) continue;
    // Push and pop must stay paired around the item, so nothing between them may leave the loop
    // early.
    if (item.hasClip) surface_.PushClip(item.clip);
    if (const auto* image = dynamic_cast<const Image*>(item.graphic)) PaintImage(item, *image);
    else if (const auto* text = dynamic_cast<const Text*>(item.graphic)) PaintText(item, *text);
    else if (const auto* ring = dynamic_cast<const Ring*>(item.graphic)) PaintRing(item, *ring);
    if (item.hasClip) surface_.PopClip();
  }
}

// The quad a sprite is drawn at, or nothing when it would not show. Both the preparing pass and
// PaintImage use it, so the size prepared is the size drawn.
std::optional<DrawQuad> UiPainter::PictureQuad(const UiDrawItem& item, const Image& image) {
  Color color = image.color;
  color.a *= item.alpha;
  if (!image.sprite || Invisible(color) || item.rect.width <= 0 || item.rect.height <= 0) return std::nullopt;
  Rect rect = item.rect;
  if (image.preserveAspect) {
    const auto size = image.sprite.pixels ? std::optional(Vector2{static_cast<float>(image.sprite.pixels->width),
                                                                  static_cast<float>(image.sprite.pixels->height)})
                                          : surface_.PictureSize(image.sprite.file);
    // Without a known size the aspect cannot be kept, so the picture is skipped rather than
    // stretched.
    if (!size) return std::nullopt;
    rect = FitAspect(rect, *size);
  }
  return QuadOf(rect, item.transform);
}

void UiPainter::PaintImage(const UiDrawItem& item, const Image& image) {
  Color color = image.color;
  color.a *= item.alpha;
  // Tested here as well as in PictureQuad because the plain fill below never goes through it.
  if (Invisible(color) || item.rect.width <= 0 || item.rect.height <= 0) return;
  // An image without a sprite is a solid rectangle in its colour.
  if (!image.sprite) {
    surface_.FillQuad(QuadOf(item.rect, item.transform), color);
    return;
  }
  const auto quad = PictureQuad(item, image);
  if (!quad) return;
  if (image.sprite.pixels) surface_.DrawPixels(image.sprite.file, *image.sprite.pixels, *quad, color);
  else surface_.DrawPicture(image.sprite.file, *quad, color);
}

void UiPainter::PaintRing(const UiDrawItem& item, const Ring& ring) {
  // Written as a negated comparison so that a NaN thickness is turned away too.
  if (item.rect.width <= 0 || item.rect.height <= 0 || !(ring.thickness > 0)) return;
  const DrawQuad quad = QuadOf(item.rect, item.transform);
  // The ring's width scales with the object, as its rect does.
  const float scale =
      std::min(std::hypot(item.transform.a, item.transform.b), std::hypot(item.transform.c, item.transform.d));
  // With axis scales 2 and 3, a thickness of 4 becomes 8: the smaller scale decides when the ring
  // is stretched unevenly.
  const float thickness = ring.thickness * scale;
  Color track = ring.trackColor, fill = ring.color;
  track.a *= item.alpha;
  fill.a *= item.alpha;
  // The track only where the fill is not: each part of the ring is drawn once.
  const float filled = std::clamp(ring.fillAmount, 0.0f, 1.0f);
  // At a fill of 0.25 the fill covers 0 to 0.25 and the track 0.25 to 1. A full ring draws no
  // track and an empty one no fill.
  if (!Invisible(fill) && filled > 0) surface_.FillRing(quad, thickness, 0.0f, filled, fill);
  if (!Invisible(track) && filled < 1) surface_.FillRing(quad, thickness, filled, 1.0f, track);
}

// The one place that decides whether a text shows and how it is laid out. Prepare and PaintText
// both call it, so they measure with equal styles.
std::optional<TextStyle> UiPainter::StyleOf(const UiDrawItem& item, const Text& text) {
  Color color = text.color;
  color.a *= item.alpha;
  if (Invisible(color) || text.text.empty() || text.fontSize <= 0) return std::nullopt;
  TextStyle style;
  style.text = text.text;
  style.fontSize = text.fontSize;
  style.bold = text.bold;
  // Rounded down so that lines never exceed the rect: 120.7 wraps at 120. The width is taken
  // before the transform, so scaling an object does not move its line breaks. A rect narrower than
  // 1 gives 0.
  style.wrapWidth = item.rect.width >= 1 ? static_cast<int>(std::floor(item.rect.width)) : 0;
  style.align = HorizontalAlign(text.alignment);
  return style;
}

// Does the measuring part of a paint without drawing. The measured size is dropped, as the call is
// made for the work the surface does on the way.
void UiPainter::Prepare(const std::vector<UiDrawItem>& items) {
  surface_.PreparePictures(PicturesOf(items));
  for (const auto& item : items)
    if (const auto* text = dynamic_cast<const Text*>(item.graphic); text && !ClippedAway(item))
      if (const auto style = StyleOf(item, *text)) surface_.MeasureText(*style);
}

void UiPainter::PaintText(const UiDrawItem& item, const Text& text) {
  const auto style = StyleOf(item, text);
  if (!style) return;
  Color color = text.color;
  color.a *= item.alpha;
  const Vector2 size = surface_.MeasureText(*style);
  if (size.x <= 0 || size.y <= 0) return;
  // Placed in the untransformed rect first; QuadOf then scales and turns the result with the
  // object. A text 40 wide, centred in a rect 100 wide, starts 30 in.
  const Vector2 corner = Place(item.rect, size, AlignmentFraction(text.alignment));
  surface_.DrawText(*style, QuadOf({corner.x, corner.y, size.x, size.y}, item.transform), color);
}

// Equal lists give equal values within a run. Addresses are hashed, so a value means nothing to
// another run.
std::uint64_t UiPainter::Signature(const std::vector<UiDrawItem>& items) {
  Hasher h;
  h.Word(items.size());
  for (const auto& item : items) {
    h.Pointer(item.object);
    h.Pointer(item.graphic);
    h.Rectangle(item.rect);
    const auto& t = item.transform;
    for (float f : {t.a, t.b, t.c, t.d, t.tx, t.ty}) h.Float(f);
    h.Float(item.alpha);
    // The flag is hashed even when there is no clip, so gaining or losing one changes the result,
    // while an unused clip rect has no effect.
    h.Word(item.hasClip);
    if (item.hasClip) h.Rectangle(item.clip);
    // Each kind adds its own fields; a graphic of another kind counts only through its address and
    // the item's common fields. A new field that affects painting has to be added here, or a
    // change to it leaves the signature the same.
    if (const auto* image = dynamic_cast<const Image*>(item.graphic)) {
      h.Colour(image->color);
      h.String(image->sprite.file);
      h.Word(image->preserveAspect);
    } else if (const auto* text = dynamic_cast<const Text*>(item.graphic)) {
      h.Colour(text->color);
      h.String(text->text);
      h.Word(static_cast<std::uint64_t>(text->fontSize));
      h.Word(static_cast<std::uint64_t>(text->alignment));
      h.Word(text->bold);
    } else if (const auto* ring = dynamic_cast<const Ring*>(item.graphic)) {
      h.Colour(ring->color);
      h.Colour(ring->trackColor);
      h.Float(ring->fillAmount);
      h.Float(ring->thickness);
    }
  }
  return h.value();
}

}  // namespace engine
