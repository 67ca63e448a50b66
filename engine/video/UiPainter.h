// Draws the UI's draw list (UiSystem::BuildDrawList: visible graphics bottom first, with their
// rects, transforms, inherited alpha and mask clips) onto a DrawSurface: images as pictures or
// plain colour, texts laid out in their rects, rings as filled arcs. Also gives a frame's
// signature, which changes whenever anything drawn would look different. Main thread only; the surface is not owned.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/ui/UiRenderer.h"
#include "engine/video/DrawSurface.h"

namespace engine {

class Image;
class Ring;
class Text;

class UiPainter {
 public:
  explicit UiPainter(DrawSurface& surface) : surface_(surface) {}

  // Paints every item in order over what the surface holds (the caller clears it first), after
  // telling the surface which pictures that takes (DrawSurface::PreparePictures).
  void Paint(const std::vector<UiDrawItem>& items);
  // Makes on the surface what Paint(items) would draw, without drawing: its pictures at their sizes
  // (DrawSurface::PreparePictures) and its texts (measured, which renders them).
  void Prepare(const std::vector<UiDrawItem>& items);
  // The pictures Paint(items) draws, in order, at the sizes it draws them.
  std::vector<PictureDraw> PicturesOf(const std::vector<UiDrawItem>& items);

  // A hash of everything that decides how the items look: two lists with the same signature draw
  // the same picture (as far as a 64-bit hash tells).
  static std::uint64_t Signature(const std::vector<UiDrawItem>& items);
  // Where `rect` (layout space) lands on the screen under `transform`: its centre moved, its size
  // scaled, its turn read off the transform.
  static DrawQuad QuadOf(const Rect& rect, const Affine2& transform);
  // The largest rect of `pictureSize`'s aspect centred in `box` (the box itself for a degenerate size).
  static Rect FitAspect(const Rect& box, Vector2 pictureSize);
  // The top-left corner of a block of `size` placed in `box` by `alignment`'s fractions.
  static Vector2 Place(const Rect& box, Vector2 size, Vector2 alignmentFraction);

 private:
  // Where the item's picture is drawn; none when nothing of it is (no picture, invisible, no size).
  std::optional<DrawQuad> PictureQuad(const UiDrawItem& item, const Image& image);
  void PaintImage(const UiDrawItem& item, const Image& image);
  void PaintText(const UiDrawItem& item, const Text& text);
  void PaintRing(const UiDrawItem& item, const Ring& ring);
  // The text block the item draws; none when it draws no text.
  static std::optional<TextStyle> StyleOf(const UiDrawItem& item, const Text& text);

  DrawSurface& surface_;
};

}  // namespace engine
