// Pieces shared by the SDL-based video backends (internal to engine/video): owning handles for
// SDL objects, reading a renderer's pixels back, writing pixels as PNG, rasterising SVGs, the render scale hint, and
// translating SDL's window events into WindowInput. Main thread only.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Key.h"
#include "engine/video/Letterbox.h"
#include "engine/video/VideoBackend.h"

namespace engine::sdl {

struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

// Scaled pictures and the scaled screen filter linearly; set before textures are made.
void UseLinearScaling();
// The renderer's current target (or window), `width` x `height` pixels, as RGBA. Throws VideoError.
ScreenPixels ReadPixels(SDL_Renderer* renderer, int width, int height);
// `pixels` written to `file` as PNG, the file's folder made if need be. Throws VideoError naming
// the file when it cannot be written.
void WritePng(const std::string& file, const ScreenPixels& pixels);

// The SVG `file` rasterised at w x h, or null (SDL's error set, on the calling thread). Touches no
// renderer and no shared state, so it runs on any thread.
SurfacePtr RasteriseSvg(const std::string& file, int w, int h);

// The engine's key for an SDL key code, or none for keys the engine does not know.
std::optional<Key> KeyFromSdl(SDL_Keycode code);
// `event` in the engine's terms; `fit` maps window points to layout units. None for events the
// app does not use (key repeats, other mouse buttons, touch events SDL also reports as mouse).
std::optional<WindowInput> Translate(const SDL_Event& event, const Letterbox& fit);

// Gathers SDL's drop events into one Drop per drop: the files between SDL_DROPBEGIN and
// SDL_DROPCOMPLETE go together (a file with no begin before it is a drop of its own); text drops
// are left out. SDL reports drops by default. Takes no ownership: the caller frees the event's
// file with SDL_free after Take.
class DropGather {
 public:
  // True when `event` is a drop event (taken here); `out` then holds the drop it completed, if any.
  bool Take(const SDL_Event& event, std::optional<WindowInput>& out);

 private:
  std::optional<std::vector<std::string>> open_;  // the files of a drop begun and not complete
};

}  // namespace engine::sdl
