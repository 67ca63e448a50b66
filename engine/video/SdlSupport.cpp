// The SDL side of the video backends: the render scale hint, reading pixels back, writing them as
// PNG, and SDL's events and key codes in the engine's terms.
#include "engine/video/SdlSupport.h"

#include <SDL_image.h>

#include <filesystem>

namespace engine::sdl {

// SDL reads this hint when a texture is created, so textures already made keep the filter they
// had.
void UseLinearScaling() { SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear"); }

SurfacePtr RasteriseSvg(const std::string& file, int w, int h) {
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) return nullptr;
  // IMG_LoadSizedSVG_RW leaves the stream open, so it is closed here whether or not the load
  // succeeded.
  SurfacePtr surface(IMG_LoadSizedSVG_RW(rw, w, h));
  SDL_RWclose(rw);
  return surface;
}

// The size must be the current target's own: the null rectangle makes SDL read the whole target,
// while the buffer is sized from the arguments.
ScreenPixels ReadPixels(SDL_Renderer* renderer, int width, int height) {
  ScreenPixels pixels;
  pixels.width = width;
  pixels.height = height;
  // Rows are packed with no padding: 2 x 3 pixels take 24 bytes, 8 to a row. The cast comes first
  // so that the product is computed as size_t, not int.
  pixels.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.rgba.data(), width * 4) != 0)
    throw VideoError(std::string("cannot read the screen back: ") + SDL_GetError());
  return pixels;
}

void WritePng(const std::string& file, const ScreenPixels& pixels) {
  const auto folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  // A bare file name such as "shot.png" has an empty parent and needs no folder. The error_code
  // overload turns a failure into the VideoError below instead of a filesystem exception.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec)
    throw VideoError("screenshot " + file + " cannot be written: folder " + folder.string() + ": " + ec.message());
  // SDL only reads the pixels here, but its surface API takes them as writable.
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.rgba.data()), pixels.width,
                                                        pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_RGBA32));
  // The surface borrows the pixels' memory, so freeing it leaves the vector intact.
  if (!surface) throw VideoError("screenshot " + file + ": " + SDL_GetError());
  if (IMG_SavePNG(surface.get(), file.c_str()) != 0)
    throw VideoError("screenshot " + file + " cannot be written: " + IMG_GetError());
}

// The range tests need Key to list its letters, digits and function keys in SDL's order: SDLK_c is
// 2 past SDLK_a and so gives Key::A + 2.
std::optional<Key> KeyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  // The keypad's digits count as the digits.
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDLK_KP_1));
  // SDL numbers the keypad's 0 after its 9, so the range above cannot cover it.
  if (code == SDLK_KP_0) return Key::Num0;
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
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Key::Ctrl;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_APPLICATION: return Key::Menu;
    default: return std::nullopt;
  }
}

std::optional<WindowInput> Translate(const SDL_Event& e, const Letterbox& fit) {
  WindowInput in;
  switch (e.type) {
    case SDL_QUIT: in.kind = WindowInputKind::Quit; return in;
    // SdlVideo::Wake pushes this event to end a wait.
    case SDL_USEREVENT: in.kind = WindowInputKind::Wake; return in;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_RIGHT)
        in.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowInputKind::SecondaryPress : WindowInputKind::SecondaryRelease;
      else if (e.button.button == SDL_BUTTON_LEFT)
        in.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowInputKind::Press : WindowInputKind::Release;
      else return std::nullopt;
      in.position = fit.ToLayout({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      return in;
    case SDL_MOUSEMOTION:
      in.kind = WindowInputKind::Move;
      in.position = fit.ToLayout({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      // Only the left button makes a drag; moving with the right one held is a plain move.
      in.dragging = (e.motion.state & SDL_BUTTON_LMASK) != 0;
      return in;
    case SDL_MOUSEWHEEL: {
      float notches = e.wheel.preciseY;
      // A flipped wheel reports its amounts negated: -1.5 becomes 1.5, the same sign as an
      // unflipped wheel gives.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      // A purely horizontal scroll has no vertical part and is dropped.
      if (notches == 0) return std::nullopt;
      in.kind = WindowInputKind::Wheel;
      in.wheel = notches;
      return in;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key thus gives one KeyDown, then one KeyUp on release.
      if (e.key.repeat) return std::nullopt;
      const auto key = KeyFromSdl(e.key.keysym.sym);
      if (!key) return std::nullopt;
      in.kind = e.type == SDL_KEYDOWN ? WindowInputKind::KeyDown : WindowInputKind::KeyUp;
      in.key = *key;
      return in;
    }
    case SDL_TEXTINPUT:
      if (e.text.text[0] == '\0') return std::nullopt;
      in.kind = WindowInputKind::Text;
      in.text = e.text.text;
      return in;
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
        case SDL_WINDOWEVENT_MAXIMIZED: in.kind = WindowInputKind::Redraw; return in;
        // SDL also sends SDL_QUIT when the last window closes, so one close can give two Quit
        // inputs.
        case SDL_WINDOWEVENT_CLOSE: in.kind = WindowInputKind::Quit; return in;
        default: return std::nullopt;
      }
    default: return std::nullopt;
  }
}

// True means only that the event was consumed; `out` stays empty until a drop is complete. Begin,
// a, b, complete gives one Drop with both paths, at the complete.
bool DropGather::Take(const SDL_Event& e, std::optional<WindowInput>& out) {
  out.reset();
  const auto drop = [&out](std::vector<std::string> paths) {
    // A drop that brought no files, such as one of text, produces no input.
    if (paths.empty()) return;
    out.emplace();
    out->kind = WindowInputKind::Drop;
    out->paths = std::move(paths);
  };
  switch (e.type) {
    case SDL_DROPBEGIN: open_.emplace(); return true;
    case SDL_DROPFILE:
      if (!e.drop.file) return true;
      // The path is copied, so the caller can free the event's string afterwards.
      if (open_) open_->emplace_back(e.drop.file);
      else drop({e.drop.file});
      return true;
    case SDL_DROPCOMPLETE:
      if (open_) drop(std::move(*open_));
      // Moving the list out leaves the optional engaged; without the reset, a later file with no
      // begin would be gathered instead of reported at once.
      open_.reset();
      return true;
    // Taken without output, so that the caller still frees its string and does not pass it to
    // Translate.
    case SDL_DROPTEXT: return true;
    default: return false;
  }
}

}  // namespace engine::sdl
