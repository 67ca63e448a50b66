// The window, its renderer and render target, presenting with letterbox bars, and its events.
#include "engine/video/SdlVideo.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/video/SdlDrawSurface.h"
#include "engine/video/SdlSupport.h"
#include "engine/video/UiPainter.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// The bars beside the emulated screen: a near-black that sets the screen off without glare.
constexpr SDL_Color kBars{18, 18, 24, 255};
constexpr int kFallbackRefreshRate = 60;
// Window managers scale the icon to their sizes; one large enough for a task switcher.
constexpr int kIconSide = 128;
// The smallest window a person can make, and a remembered one opens at.
constexpr int kMinWindowSide = 160;

// Starts SDL's video once per process and leaves it running until exit. Stopping it would unload
// the display's libraries (X11, D-Bus), and what they still hold would then read as leaks to the
// leak checker; the process's end frees it all anyway. Throws WindowUnavailable when there is no display.
void StartVideo() {
  static bool started = false;
  if (started) return;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw WindowUnavailable(std::string("cannot open a window: ") + SDL_GetError());
  started = true;
}

// The usable area of every display, the primary one first; a display whose usable area SDL
// cannot tell counts whole.
std::vector<DesktopRect> UsableDisplays() {
  std::vector<DesktopRect> out;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
    out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

}  // namespace

class SdlVideo::Impl {
 public:
  SDL_Window* window() const { return window_.get(); }
  Impl(int width, int height, const std::string& title, FontFiles fonts, const std::optional<WindowPlace>& place)
      : screen_{float(width), float(height)} {
    // Touch reaches the app as the mouse (SDL synthesises it); the mouse is not echoed as touch.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A click that focuses the window also counts as a click, as people expect of a soundboard.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A soundboard plays on demand; it has no reason to keep the screen awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, title.c_str());
    // The screen is a few dozen pictures and texts drawn at the window's size: SDL's own software
    // renderer on the window's plain framebuffer draws it in a few milliseconds, without loading a
    // GL driver (tens of megabytes resident, and a context to make before the first frame).
    // SDL_RENDER_DRIVER (and SDL_FRAMEBUFFER_ACCELERATION) in the environment still choose another.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    StartVideo();

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (place) {
      const WindowPlace at = PlaceOnDisplays(*place, UsableDisplays(), kMinWindowSide);
      if (at.maximised) flags |= SDL_WINDOW_MAXIMIZED;
      window_.reset(SDL_CreateWindow(title.c_str(), at.x, at.y, at.width, at.height, flags));
      normal_ = at;
    } else {
      SDL_Rect usable{0, 0, 0, 0};
      if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
      const Vector2 size = InitialWindowSize(screen_, {float(usable.w), float(usable.h)});
      window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(size.x),
                                     int(size.y), flags));
    }
    if (!window_) throw WindowUnavailable(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_.get(), kMinWindowSide, kMinWindowSide);
    NotePlace();
    told_ = Current();
    // Typed text arrives as text events (the board's name filter reads it); SDL starts them on
    // most desktops already, and asking again does no harm.
    SDL_StartTextInput();

    sdl::UseLinearScaling();
    renderer_.reset(SDL_CreateRenderer(
        window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer_)
      renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer_) throw WindowUnavailable(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;

    draw_ = std::make_unique<SdlDrawSurface>(renderer_.get(), std::move(fonts));

    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    const int rate = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    period_ = std::chrono::duration<double>(1.0 / (rate > 0 ? rate : kFallbackRefreshRate));

    // Nothing is presented before the first frame: a present of an empty screen would only delay
    // it (with vsync by up to a refresh period).
    lastPresent_ = Clock::now() - std::chrono::seconds(1);
  }

  ~Impl() {
    draw_.reset();
    target_.reset();
    renderer_.reset();
    window_.reset();
    // SDL's video stays up for the rest of the process (see StartVideo).
  }

  // Paints the items into the window's render target, which is made (again) at the size the
  // layout's screen takes in the window now.
  void Paint(const std::vector<UiDrawItem>& items) {
    const Vector2 output = OutputSize();
    const Vector2 screen = LayoutScreen();
    const Letterbox fit = Letterbox::Fit(output, screen);
    const int w = std::max(1, int(std::lround(screen.x * fit.scale)));
    const int h = std::max(1, int(std::lround(screen.y * fit.scale)));
    if (!target_ || w != targetWidth_ || h != targetHeight_) {
      target_ = MakeTarget(w, h);
      targetWidth_ = w;
      targetHeight_ = h;
    }
    paintedFor_ = output;
    PaintInto(target_.get(), items, fit.scale);
  }

  // The items' pictures and texts made for the scale a paint now would use.
  void Prepare(const std::vector<UiDrawItem>& items) {
    draw_->SetView(Letterbox::Fit(OutputSize(), LayoutScreen()).scale, {0, 0});
    UiPainter(*draw_).Prepare(items);
  }

  // The items painted at the layout screen's own size into a target of that size made for the
  // purpose, and read back; the window's target keeps what it shows.
  ScreenPixels CaptureAtScreenSize(const std::vector<UiDrawItem>& items) {
    const Vector2 screen = LayoutScreen();
    const int w = int(screen.x), h = int(screen.y);
    const sdl::TexturePtr full = MakeTarget(w, h);
    PaintInto(full.get(), items, 1.0f);
    auto pixels = sdl::ReadPixels(renderer_.get(), w, h);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    return pixels;
  }

  // The window's size in pixels has changed since its target was painted: a frame must paint it
  // again at the new size.
  bool Stale() const { return target_ && OutputSize() != paintedFor_; }

  // Presents are spaced by the display's refresh period: with vsync the present itself waits for
  // the display (the spacing only stops drivers that claim vsync without waiting from spinning),
  // without it the spacing is the pacing. The loop waits it out before a frame, watching for input.
  double SecondsToNextPresent() const {
    const auto spacing = vsync_ ? period_ * 0.9 : period_;
    const auto next = lastPresent_ + std::chrono::duration_cast<Clock::duration>(spacing);
    return std::max(0.0, std::chrono::duration<double>(next - Clock::now()).count());
  }

  // A frame that shows nothing new takes its place in the pacing without a present.
  void KeepPresent() { lastPresent_ = Clock::now(); }

  // Shows the render target in the window, at once: pixel for pixel, centred, when it was painted
  // for the window's size; scaled into the letterbox fit after a resize, until the next paint.
  void Present() {
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    const Vector2 output = OutputSize();
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    SDL_SetRenderDrawColor(renderer_.get(), kBars.r, kBars.g, kBars.b, kBars.a);
    SDL_RenderClear(renderer_.get());
    if (target_) {
      SDL_FRect dest{};
      if (output == paintedFor_) {
        dest = {std::floor((output.x - float(targetWidth_)) * 0.5f),
                std::floor((output.y - float(targetHeight_)) * 0.5f), float(targetWidth_), float(targetHeight_)};
      } else {
        const Rect c = Letterbox::Fit(output, LayoutScreen()).content();
        dest = {c.x, c.y, c.width, c.height};
      }
      SDL_RenderCopyF(renderer_.get(), target_.get(), nullptr, &dest);
    }
    SDL_RenderPresent(renderer_.get());
    lastPresent_ = Clock::now();
  }

  bool SetIcon(const std::string& file) {
    const sdl::SurfacePtr icon = sdl::RasteriseSvg(file, kIconSide, kIconSide);
    if (!icon) {
      Log::Error("window icon " + file + ": expected a readable SVG file (" + SDL_GetError() + ")");
      return false;
    }
    SDL_SetWindowIcon(window_.get(), icon.get());
    return true;
  }

  std::int64_t LastPresentNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(lastPresent_.time_since_epoch()).count();
  }

  Letterbox PointerFit() const { return Letterbox::Fit(WindowSize(), LayoutScreen()); }

  // The window's size in points, as the layout follows it.
  Vector2 WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    return {float(w), float(h)};
  }

  // The screen the layout has now: the emulated one, or on a board that fills the window, one of
  // its height as wide as the window at the scale that fits that height.
  Vector2 LayoutScreen() const {
    if (!Screen::fillsWindow()) return screen_;
    const Vector2 window = WindowSize();
    return {float(FilledWidth(int(screen_.x), int(screen_.y), window.x, window.y)), screen_.y};
  }

  Vector2 TargetSize() const { return {float(targetWidth_), float(targetHeight_)}; }

  // Keeps the window's size and place while it is neither maximised, minimised nor full screen:
  // the place a maximised window returns to, and the one a later run opens at.
  void NotePlace() {
    const Uint32 flags = SDL_GetWindowFlags(window_.get());
    if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP))
      return;
    SDL_GetWindowPosition(window_.get(), &normal_.x, &normal_.y);
    SDL_GetWindowSize(window_.get(), &normal_.width, &normal_.height);
  }

  WindowPlace Place() {
    // What the window system said last (a move or resize not yet taken as an event) counts too.
    SDL_PumpEvents();
    NotePlace();
    return Current();
  }

  // After the window's events: tells `onPlaceChanged` when the place is not the one told last.
  void FollowPlace() {
    NotePlace();
    const WindowPlace now = Current();
    if (now == told_) return;
    told_ = now;
    if (onPlaceChanged) onPlaceChanged();
  }

  std::function<void()> onPlaceChanged;

  sdl::DropGather drops;  // a drop's files until it completes

 private:
  WindowPlace Current() const {
    WindowPlace out = normal_;
    out.maximised = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_MAXIMIZED) != 0;
    return out;
  }

  Vector2 OutputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    return {float(w), float(h)};
  }

  sdl::TexturePtr MakeTarget(int w, int h) {
    sdl::TexturePtr texture(
        SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
    if (!texture)
      throw VideoError("cannot make a " + std::to_string(w) + "x" + std::to_string(h) +
                       " render target: " + SDL_GetError());
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_NONE);
    return texture;
  }

  // Leaves `target` selected.
  void PaintInto(SDL_Texture* target, const std::vector<UiDrawItem>& items, float scale) {
    SDL_SetRenderTarget(renderer_.get(), target);
    draw_->SetView(scale, {0, 0});
    draw_->Clear({0, 0, 0, 1});
    UiPainter(*draw_).Paint(items);
    draw_->EndFrame();
  }

  Vector2 screen_;
  WindowPlace normal_;  // the window's place when last neither maximised nor minimised
  WindowPlace told_;    // the place onPlaceChanged was last called for (or the first one)
  sdl::WindowPtr window_;
  sdl::RendererPtr renderer_;
  sdl::TexturePtr target_;  // the emulated screen at the size it takes in the window
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  Vector2 paintedFor_;  // the window's size in pixels when the target was last painted
  std::unique_ptr<SdlDrawSurface> draw_;
  bool vsync_ = false;
  std::chrono::duration<double> period_{1.0 / kFallbackRefreshRate};
  Clock::time_point lastPresent_;
};

SdlVideo::SdlVideo(int width, int height, const std::string& title, FontFiles fonts, std::optional<WindowPlace> place) {
  if (width <= 0 || height <= 0)
    throw VideoError("screen size " + std::to_string(width) + "x" + std::to_string(height) +
                     ": expected a positive width and height");
  impl_ = std::make_unique<Impl>(width, height, title, std::move(fonts), place);
}

SdlVideo::~SdlVideo() = default;

void SdlVideo::Draw(const std::vector<UiDrawItem>& items) {
  CountFrame(items);
  // A frame that looks like the one on screen leaves it there: painting and presenting it again
  // would show nothing new and cost a present, during which input would wait.
  if (targetShown_ && !lastFrameChanged() && !repaintUnchanged_ && !impl_->Stale()) {
    impl_->KeepPresent();
    return;
  }
  impl_->Paint(items);
  impl_->Present();
  targetShown_ = true;
  if (Log::Enabled(LogLevel::Debug))
    Log::Debug("timing: frame presented at " + std::to_string(impl_->LastPresentNs()) + " ns, " +
               std::to_string(items.size()) + " items, drawn at " + std::to_string(int(drawSize().x)) + "x" +
               std::to_string(int(drawSize().y)) + " px");
}

void SdlVideo::Prepare(const std::vector<UiDrawItem>& items) { impl_->Prepare(items); }

ScreenPixels SdlVideo::Capture(const std::vector<UiDrawItem>& items) { return impl_->CaptureAtScreenSize(items); }

void SdlVideo::Screenshot(const std::string& file, const std::vector<UiDrawItem>& items) {
  sdl::WritePng(file, Capture(items));
}

bool SdlVideo::WaitForEvent(double seconds) {
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  // SDL blocks on the display's connection with no timeout: nothing wakes until an event comes.
  if (std::isinf(seconds)) return SDL_WaitEventTimeout(nullptr, -1) == 1;
  const double ms = std::ceil(std::max(0.0, seconds) * 1000.0);
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<double>(ms, INT_MAX))) == 1;
}

std::vector<WindowInput> SdlVideo::TakeEvents() {
  std::vector<WindowInput> out;
  // The layout of the frame that takes these events follows the window's size as it is now.
  const Vector2 window = impl_->WindowSize();
  Screen::SetWindow(window.x, window.y);
  const Letterbox fit = impl_->PointerFit();
  // One pump, then the whole queue as it stands.
  SDL_PumpEvents();
  SDL_Event e;
  bool moved = false;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    moved = moved || e.type == SDL_WINDOWEVENT;
    std::optional<WindowInput> in;
    if (impl_->drops.Take(e, in)) {
      // SDL hands each dropped file's name over to us.
      if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
    } else {
      in = sdl::Translate(e, fit);
    }
    if (in) out.push_back(std::move(*in));
  }
  if (moved) impl_->FollowPlace();
  return out;
}

void SdlVideo::Wake() {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

double SdlVideo::SecondsToNextPresent() const { return impl_->SecondsToNextPresent(); }

void SdlVideo::RepaintUnchangedFrames(bool repaint) { repaintUnchanged_ = repaint; }

void SdlVideo::Refresh() { impl_->Present(); }

bool SdlVideo::SetIcon(const std::string& svgFile) { return impl_->SetIcon(svgFile); }

WindowPlace SdlVideo::place() const { return impl_->Place(); }

void SdlVideo::SetOnPlaceChanged(std::function<void()> changed) { impl_->onPlaceChanged = std::move(changed); }

Letterbox SdlVideo::pointerFit() const { return impl_->PointerFit(); }

Vector2 SdlVideo::drawSize() const { return impl_->TargetSize(); }

void SdlVideo::BringToFront() {
  SDL_Window* window = impl_->window();
  SDL_ShowWindow(window);
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
  SDL_RaiseWindow(window);
  // Without a window manager (or where it refuses to raise) the focus is asked for directly.
  if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) SDL_SetWindowInputFocus(window);
}

void SdlVideo::Hide() { SDL_HideWindow(impl_->window()); }

bool SdlVideo::hidden() const { return (SDL_GetWindowFlags(impl_->window()) & SDL_WINDOW_HIDDEN) != 0; }

bool SdlVideo::WantsRepaint() const { return targetShown_ && impl_->Stale(); }

std::string SdlVideoDriver() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  return driver ? driver : "";
}

}  // namespace engine

#if defined(__SANITIZE_ADDRESS__)
// Leak checking in sanitized builds: SDL loads libdbus to look for an input method and unloads it
// again when no session bus answers (as on a bare X server); what libdbus kept for itself is then
// unreachable. And libX11 keeps 18 bytes of a window title it cannot put in the locale's encoding
// (a folder board's "NAME — Soundboard" in the C locale), from SDL's setting of the title. Both are
// the libraries', not ours (our own X11 code speaks xcb), and the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libX11.so\n"; }
#endif
