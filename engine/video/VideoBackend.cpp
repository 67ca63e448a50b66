// The shared part of the video backends: frame counting, screenshots, input hand-over, and the
// SDL helpers both backends use.
#include "engine/video/VideoBackend.h"

#include <SDL_image.h>

#include <algorithm>
#include <filesystem>

#include "engine/input/InputModule.h"
#include "engine/video/SdlSupport.h"
#include "engine/video/UiPainter.h"

namespace engine {

void ApplyToInput(const WindowInput& e, InputModule& input) {
  switch (e.kind) {
    case WindowInputKind::Press: input.PressPrimary(e.position); break;
    case WindowInputKind::Move: input.MovePointer(e.position); break;
    case WindowInputKind::Release: input.ReleasePrimary(); break;
    case WindowInputKind::Wheel: input.Wheel(e.wheel); break;
    case WindowInputKind::KeyDown: input.PressKey(e.key); break;
    case WindowInputKind::KeyUp: input.ReleaseKey(e.key); break;
    case WindowInputKind::Focus: input.SetFocus(e.focused); break;
    case WindowInputKind::Quit:
    case WindowInputKind::Redraw: break;
  }
}

bool NeedsFrame(const WindowInput& e) {
  switch (e.kind) {
    case WindowInputKind::Move: return e.dragging;
    case WindowInputKind::Redraw: return false;
    default: return true;
  }
}

Color ScreenPixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void VideoBackend::Screenshot(const std::string& file, const std::vector<UiDrawItem>& items) {
  const auto folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) throw VideoError("screenshot " + file + " cannot be written: folder " + folder.string() + ": " + ec.message());
  ScreenPixels pixels = Capture(items);
  sdl::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgba.data(), pixels.width, pixels.height, 32,
                                                             pixels.width * 4, SDL_PIXELFORMAT_RGBA32));
  if (!surface) throw VideoError("screenshot " + file + ": " + SDL_GetError());
  if (IMG_SavePNG(surface.get(), file.c_str()) != 0)
    throw VideoError("screenshot " + file + " cannot be written: " + IMG_GetError());
}

bool VideoBackend::WaitForEvent(double) { return false; }

std::vector<WindowInput> VideoBackend::TakeEvents() { return {}; }

void VideoBackend::CountFrame(const std::vector<UiDrawItem>& items) {
  ++framesDrawn_;
  const std::uint64_t signature = UiPainter::Signature(items);
  lastFrameChanged_ = !hasSignature_ || signature != signature_;
  signature_ = signature;
  hasSignature_ = true;
}

namespace sdl {

void UseLinearScaling() { SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear"); }

ScreenPixels ReadPixels(SDL_Renderer* renderer, int width, int height) {
  ScreenPixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.rgba.data(), width * 4) != 0)
    throw VideoError(std::string("cannot read the screen back: ") + SDL_GetError());
  return pixels;
}

std::optional<Key> KeyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_AC_BACK: return Key::Escape;  // a device's back button acts as Escape
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    default: return std::nullopt;
  }
}

std::optional<WindowInput> Translate(const SDL_Event& e, const Letterbox& fit) {
  WindowInput in;
  switch (e.type) {
    case SDL_QUIT: in.kind = WindowInputKind::Quit; return in;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
      in.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowInputKind::Press : WindowInputKind::Release;
      in.position = fit.ToLayout({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      return in;
    case SDL_MOUSEMOTION:
      in.kind = WindowInputKind::Move;
      in.position = fit.ToLayout({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      in.dragging = (e.motion.state & SDL_BUTTON_LMASK) != 0;
      return in;
    case SDL_MOUSEWHEEL: {
      float notches = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) return std::nullopt;
      in.kind = WindowInputKind::Wheel;
      in.wheel = notches;
      return in;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return std::nullopt;
      const auto key = KeyFromSdl(e.key.keysym.sym);
      if (!key) return std::nullopt;
      in.kind = e.type == SDL_KEYDOWN ? WindowInputKind::KeyDown : WindowInputKind::KeyUp;
      in.key = *key;
      return in;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          in.kind = WindowInputKind::Focus;
          in.focused = true;
          return in;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          in.kind = WindowInputKind::Focus;
          in.focused = false;
          return in;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          in.kind = WindowInputKind::Redraw;
          return in;
        case SDL_WINDOWEVENT_CLOSE: in.kind = WindowInputKind::Quit; return in;
        default: return std::nullopt;
      }
    default: return std::nullopt;
  }
}

}  // namespace sdl
}  // namespace engine
