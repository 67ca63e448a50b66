// Off-screen painting on SDL's software renderer.
#include "engine/video/HeadlessVideo.h"

#include "engine/video/SdlDrawSurface.h"
#include "engine/video/SdlSupport.h"
#include "engine/video/UiPainter.h"

namespace engine {

// Frames are painted into a plain memory surface and can be read back as pixels or written as a
// PNG. The surface holds the pixels, the software renderer draws into it, and the draw surface
// puts the painter's calls on that renderer, so they are built in that order. Draw, Capture and
// Screenshot all go through Paint, which repaints the whole frame from the items given.
class HeadlessVideo::Impl {
 public:
  Impl(int width, int height, FontFiles fonts) {
    sdl::UseLinearScaling();
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface_) throw VideoError(std::string("cannot make the off-screen surface: ") + SDL_GetError());
    renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    if (!renderer_) throw VideoError(std::string("cannot make the software renderer: ") + SDL_GetError());
    draw_ = std::make_unique<SdlDrawSurface>(renderer_.get(), std::move(fonts));
  }
  ~Impl() { draw_.reset(); }  // textures before their renderer, the renderer before its surface

  void Paint(const std::vector<UiDrawItem>& items) {
    draw_->Clear({0, 0, 0, 1});
    UiPainter(*draw_).Paint(items);
    draw_->EndFrame();
    // SDL may queue render commands; flushing makes them reach the surface's pixels before Paint
    // returns.
    SDL_RenderFlush(renderer_.get());
  }

  SDL_Renderer* renderer() const { return renderer_.get(); }

 private:
  // Declaration order matters: if the constructor throws, ~Impl does not run, and the members are
  // released in reverse.
  sdl::SurfacePtr surface_;
  sdl::RendererPtr renderer_;
  std::unique_ptr<SdlDrawSurface> draw_;
};

HeadlessVideo::HeadlessVideo(int width, int height, FontFiles fonts) : width_(width), height_(height) {
  if (width <= 0 || height <= 0)
    throw VideoError("off-screen size " + std::to_string(width) + "x" + std::to_string(height) +
                     ": expected a positive width and height");
  impl_ = std::make_unique<Impl>(width, height, std::move(fonts));
}

HeadlessVideo::~HeadlessVideo() = default;

void HeadlessVideo::Draw(const std::vector<UiDrawItem>& items) {
  impl_->Paint(items);
  // Only Draw counts a frame; Capture and Screenshot paint without counting.
  CountFrame(items);
}

ScreenPixels HeadlessVideo::Capture(const std::vector<UiDrawItem>& items) {
  impl_->Paint(items);
  return sdl::ReadPixels(impl_->renderer(), width_, height_);
}

void HeadlessVideo::Screenshot(const std::string& file, const std::vector<UiDrawItem>& items) {
  sdl::WritePng(file, Capture(items));
}

}  // namespace engine
