// The narrow drawing interface the UI painter draws through: filled quads and rings, pictures and
// text blocks, each a rect turned about its centre, and a stack of clip rects. Coordinates are screen
// units of the emulated screen (one unit = one layout unit, y down). Implementations own their
// cached pixels; a surface is used from one thread (the main thread) only.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/resources/Resources.h"

namespace engine {

// A drawing failure a caller can act on (a missing font, a window that cannot be opened, a
// screenshot file that cannot be written); the message names the file or the device.
class VideoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rect of `size` whose centre sits at `center`, turned clockwise (as seen on the y-down screen)
// by `clockwiseDegrees` about that centre. `mirrored` flips it top to bottom before the turn (a
// negative scale somewhere up the hierarchy).
struct DrawQuad {
  Vector2 center;
  Vector2 size;
  float clockwiseDegrees = 0;
  bool mirrored = false;
  friend bool operator==(const DrawQuad&, const DrawQuad&) = default;
};

enum class TextAlign { Left, Center, Right };

// What a block of text looks like before colour: the string (UTF-8), the font size in screen units,
// the weight, where it wraps (0: only at line breaks) and how its lines align with each other.
struct TextStyle {
  std::string text;
  int fontSize = 40;
  bool bold = false;
  int wrapWidth = 0;
  TextAlign align = TextAlign::Left;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A picture a frame will draw, at the size (screen units) it will be drawn.
struct PictureDraw {
  std::string file;
  Vector2 size;
  friend bool operator==(const PictureDraw&, const PictureDraw&) = default;
};

class DrawSurface {
 public:
  virtual ~DrawSurface() = default;

  // Fills the whole surface, ignoring the clip stack.
  virtual void Clear(Color color) = 0;
  // Blends `color` over the quad.
  virtual void FillQuad(const DrawQuad& quad, Color color) = 0;
  // Blends `color` over an arc of the ring inscribed in the quad (its outer radius half the quad's
  // shorter side, `thickness` screen units wide inwards): from `from` to `to` of a full turn
  // (0 <= from <= to <= 1), counted clockwise from the quad's top (counter-clockwise when the quad
  // is mirrored). Nothing by default.
  virtual void FillRing(const DrawQuad& /*quad*/, float /*thickness*/, float /*from*/, float /*to*/, Color /*color*/) {}
  // The picture's own size in pixels, or none when the file cannot be read.
  virtual std::optional<Vector2> PictureSize(const std::string& file) = 0;
  // The picture stretched over the quad, its colours multiplied by `tint` and its alpha by tint.a.
  virtual void DrawPicture(const std::string& file, const DrawQuad& quad, Color tint) = 0;
  // A picture made in memory, cached by `name` (unique to it), stretched over the quad and tinted as
  // DrawPicture does; its pixels scale to the nearest one, so that hard edges (a code's modules)
  // stay hard. Nothing by default.
  virtual void DrawPixels(const std::string& /*name*/, const PixelPicture& /*picture*/, const DrawQuad& /*quad*/,
                          Color /*tint*/) {}
  // Told before a frame's drawing what pictures it will draw, so that a surface can decode those it
  // lacks all at once (in parallel) instead of one by one as they are drawn. Nothing by default.
  virtual void PreparePictures(const std::vector<PictureDraw>& /*pictures*/) {}
  // The size the text block takes when drawn at its font size (zero for an empty text).
  virtual Vector2 MeasureText(const TextStyle& style) = 0;
  // The text block stretched over the quad (normally of its measured size), in `color`.
  virtual void DrawText(const TextStyle& style, const DrawQuad& quad, Color color) = 0;
  // Limits drawing to `clip` intersected with the clip already in force, until the matching PopClip.
  virtual void PushClip(const Rect& clip) = 0;
  virtual void PopClip() = 0;
};

}  // namespace engine
