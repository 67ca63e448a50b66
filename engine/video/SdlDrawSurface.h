// The DrawSurface on an SDL renderer: a window's renderer (drawing into its render target) or a
// software renderer on a plain surface (headless), with the same code for both. Pictures load with
// SDL_image: an SVG is rasterised once per size it is drawn at, cached by file and size (the new
// ones of a frame side by side on a few threads), another format decoded once per file; a picture's
// natural size is read from its file's header, so that keeping its aspect decodes nothing. Text renders with SDL_ttf:
// lines broken between words (TextLayout), each grapheme in the first font of the chain that has it (the UI font,
// then FontFiles::fallbacks; a font of fixed-size bitmaps scaled to the UI font's height), colour glyphs apart from
// the tinted ones; cached by text, size, weight, wrap width and alignment. Main thread only; the renderer is not owned
// and must outlive the surface. A view scale and offset place the emulated screen's units on the renderer's pixels (a
// window draws at its own size): quads, clips and pictures land where the view puts them, pictures are rasterised and
// texts rendered at the pixel size they are shown at, and MeasureText answers in screen units.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/video/DrawSurface.h"
#include "engine/video/Fonts.h"

struct SDL_Renderer;

namespace engine {

class SdlDrawSurface : public DrawSurface {
 public:
  // Opens the fonts on first use of each size; throws VideoError naming a font file that cannot
  // be opened (the regular font is tried at once).
  SdlDrawSurface(SDL_Renderer* renderer, FontFiles fonts);
  ~SdlDrawSurface() override;
  SdlDrawSurface(const SdlDrawSurface&) = delete;
  SdlDrawSurface& operator=(const SdlDrawSurface&) = delete;

  void Clear(Color color) override;
  void FillQuad(const DrawQuad& quad, Color color) override;
  void FillRing(const DrawQuad& quad, float thickness, float from, float to, Color color) override;
  std::optional<Vector2> PictureSize(const std::string& file) override;
  void PreparePictures(const std::vector<PictureDraw>& pictures) override;
  void DrawPicture(const std::string& file, const DrawQuad& quad, Color tint) override;
  void DrawPixels(const std::string& name, const PixelPicture& picture, const DrawQuad& quad, Color tint) override;
  Vector2 MeasureText(const TextStyle& style) override;
  void DrawText(const TextStyle& style, const DrawQuad& quad, Color color) override;
  void PushClip(const Rect& clip) override;
  void PopClip() override;

  // Screen units to renderer pixels from now on: a point p lands at p * scale + offset. The
  // identity by default.
  void SetView(float scale, Vector2 offset);

  // Ends a frame: cached pictures and texts not drawn for a while are freed.
  void EndFrame();
  // Textures held in the caches (pictures and texts).
  std::size_t cachedTextures() const;
  // Pictures decoded or rasterised so far (each one an SDL_image load).
  std::size_t picturesDecoded() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
