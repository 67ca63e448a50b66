// SDL2 drawing: textures for pictures and text, blended fills, clip rects on the renderer.
#include "engine/video/SdlDrawSurface.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ThreadName.h"
#include "engine/video/PictureHeader.h"
#include "engine/video/SdlSupport.h"
#include "engine/video/TextLayout.h"

namespace engine {
namespace {

// Cached textures not drawn for this many frames are freed (texts that changed, sizes passed by).
constexpr std::uint64_t kUnusedFrames = 600;
// The largest raster made for an SVG, per side.
constexpr int kMaxRaster = 4096;
// The most threads that rasterise a frame's new SVGs together (the main thread among them).
constexpr unsigned kMaxRasterThreads = 16;

using sdl::RasteriseSvg;
using sdl::SurfacePtr;
using sdl::TexturePtr;
struct FontDeleter {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

struct CachedTexture {
  TexturePtr texture;
  int width = 0;
  int height = 0;
  std::uint64_t lastUsed = 0;
};

// A text block's two layers, of its size: its white glyphs (tinted when drawn) and its colour
// glyphs (emoji, drawn in their own colours); either may be missing.
struct CachedText {
  TexturePtr glyphs;
  TexturePtr colour;
  int width = 0;
  int height = 0;
  std::uint64_t lastUsed = 0;
};

// The size the font chain is opened at to ask which characters a font has.
constexpr int kProbeSize = 16;

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

bool IsSvg(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".svg";
}

int RasterSide(float size) { return std::clamp(static_cast<int>(std::ceil(size - 0.01f)), 1, kMaxRaster); }

// An SVG's cache key: the file and the whole-pixel size it is rasterised at.
std::string SvgKey(const std::string& file, int w, int h) {
  return file + "@" + std::to_string(w) + "x" + std::to_string(h);
}

SDL_FRect DestOf(const DrawQuad& quad) {
  return {quad.center.x - quad.size.x * 0.5f, quad.center.y - quad.size.y * 0.5f, quad.size.x, quad.size.y};
}

bool Turned(const DrawQuad& quad) { return std::abs(quad.clockwiseDegrees) > 0.001f; }

}  // namespace

class SdlDrawSurface::Impl {
 public:
  Impl(SDL_Renderer* renderer, FontFiles fonts) : renderer_(renderer), fonts_(std::move(fonts)) {
    if (!renderer_) throw VideoError("no SDL renderer to draw with");
    if (TTF_Init() != 0) throw VideoError(std::string("SDL_ttf cannot start: ") + TTF_GetError());
    ttfStarted_ = true;
    try {
      Font(16, false);  // a missing or unreadable font shows now, not at the first text
    } catch (...) {
      TTF_Quit();
      throw;
    }
  }

  ~Impl() {
    pictures_.clear();
    texts_.clear();
    openFonts_.clear();
    fallbackFonts_.clear();
    if (ttfStarted_) TTF_Quit();
  }

  void Clear(Color c) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
    SDL_RenderClear(renderer_);
    ApplyClip();
  }

  void SetView(float scale, Vector2 offset) {
    scale_ = scale > 0 ? scale : 1.0f;
    offset_ = offset;
    ApplyClip();
  }

  void FillQuad(const DrawQuad& screenQuad, Color c) {
    if (ClippedAway()) return;
    const DrawQuad quad = ToPixels(screenQuad);
    if (!Turned(quad)) {
      const SDL_FRect dest = DestOf(quad);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer_, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
      SDL_RenderFillRectF(renderer_, &dest);
      return;
    }
    const float radians = quad.clockwiseDegrees * 3.14159265358979f / 180.0f;
    const float cs = std::cos(radians), sn = std::sin(radians);
    const float hx = quad.size.x * 0.5f, hy = quad.size.y * 0.5f;
    const SDL_Color colour{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
    SDL_Vertex v[4];
    const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    for (int i = 0; i < 4; ++i) {
      // Clockwise on a y-down screen is the usual rotation matrix applied to (x, y).
      const float x = corners[i][0], y = corners[i][1];
      v[i].position = {quad.center.x + x * cs - y * sn, quad.center.y + x * sn + y * cs};
      v[i].color = colour;
      v[i].tex_coord = {0, 0};
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, v, 4, indices, 6);
  }

  // A strip of quads around the arc, each no more than a quarter pixel off the circle, so that it is
  // round at every size, in three bands across: a pixel at each edge fading to transparent (which smooths
  // the edges, as the renderer draws triangles without antialiasing) and the solid band between.
  void FillRing(const DrawQuad& screenQuad, float screenThickness, float from, float to, Color c) {
    if (ClippedAway()) return;
    const DrawQuad quad = ToPixels(screenQuad);
    const float outer = std::min(quad.size.x, quad.size.y) * 0.5f;
    const float thickness = std::min(screenThickness * scale_, outer);
    from = std::clamp(from, 0.0f, 1.0f);
    const float span = std::clamp(to, from, 1.0f) - from;
    if (outer <= 0 || thickness <= 0 || span <= 0) return;
    constexpr float kTurn = 2 * 3.14159265358979f;
    // A chord of length sqrt(2 r) strays a quarter pixel from the circle (its sagitta is c^2 / 8r).
    const int segments = std::clamp(static_cast<int>(std::ceil(span * kTurn * std::sqrt(outer * 0.5f))), 1, 1024);
    const float feather = std::min(1.0f, thickness * 0.5f);
    const float radii[4] = {outer, outer - feather, outer - thickness + feather, outer - thickness};
    const Uint8 alpha = Channel(c.a);
    const Uint8 alphas[4] = {0, alpha, alpha, 0};
    const float turn = quad.clockwiseDegrees * kTurn / 360.0f;
    const float cs = std::cos(turn), sn = std::sin(turn);
    const float down = quad.mirrored ? 1.0f : -1.0f;  // where the ring starts: the top, or mirrored the bottom
    ringVertices_.clear();
    ringIndices_.clear();
    for (int i = 0; i <= segments; ++i) {
      const float angle = (from + span * static_cast<float>(i) / static_cast<float>(segments)) * kTurn;
      const float ux = std::sin(angle), uy = down * std::cos(angle);
      for (int band = 0; band < 4; ++band) {
        const float x = ux * radii[band], y = uy * radii[band];
        SDL_Vertex v;
        v.position = {quad.center.x + x * cs - y * sn, quad.center.y + x * sn + y * cs};
        v.color = {Channel(c.r), Channel(c.g), Channel(c.b), alphas[band]};
        v.tex_coord = {0, 0};
        ringVertices_.push_back(v);
      }
      if (i == 0) continue;
      const int at = i * 4, before = at - 4;
      for (int band = 0; band < 3; ++band)
        for (const int index :
             {before + band, at + band, at + band + 1, before + band, at + band + 1, before + band + 1})
          ringIndices_.push_back(index);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, ringVertices_.data(), static_cast<int>(ringVertices_.size()),
                       ringIndices_.data(), static_cast<int>(ringIndices_.size()));
  }

  // From the file's header; only a file whose header does not tell is decoded for it, and a raster
  // picture then keeps what was decoded for drawing.
  std::optional<Vector2> PictureSize(const std::string& file) {
    if (const auto it = naturalSizes_.find(file); it != naturalSizes_.end()) return it->second;
    std::optional<Vector2> size = PictureSizeOfFile(file);
    if (!size && !reported_.count(file)) {
      SurfacePtr loaded(IMG_Load(file.c_str()));
      ++decoded_;
      if (loaded) {
        size = Vector2{static_cast<float>(loaded->w), static_cast<float>(loaded->h)};
        if (!IsSvg(file) && !Store(pictures_, file, loaded.get())) ReportOnce(file, SDL_GetError());
      } else {
        ReportOnce(file, IMG_GetError());
      }
    }
    naturalSizes_[file] = size;
    return size;
  }

  // The frame's SVGs not rasterised yet at their drawn size, rasterised side by side on a few
  // threads (the textures are then made here, on the renderer's thread). One alone is left to
  // DrawPicture, which does the same.
  void PreparePictures(const std::vector<PictureDraw>& pictures) {
    struct Job {
      std::string file, key;
      int w = 0, h = 0;
      SurfacePtr surface;
      std::string error;
    };
    std::vector<Job> jobs;
    std::set<std::string> keys;
    for (const auto& p : pictures) {
      const Vector2 size{p.size.x * scale_, p.size.y * scale_};
      if (!IsSvg(p.file) || size.x <= 0 || size.y <= 0 || reported_.count(p.file)) continue;
      const int w = RasterSide(size.x), h = RasterSide(size.y);
      std::string key = SvgKey(p.file, w, h);
      if (pictures_.count(key) || !keys.insert(key).second) continue;
      jobs.push_back({p.file, std::move(key), w, h, nullptr, {}});
    }
    if (jobs.size() < 2) return;

    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t i; (i = next++) < jobs.size();) {
        jobs[i].surface = RasteriseSvg(jobs[i].file, jobs[i].w, jobs[i].h);
        if (!jobs[i].surface) jobs[i].error = IMG_GetError();
      }
    };
    const unsigned threads = std::min(
        {static_cast<unsigned>(jobs.size()), std::max(1u, std::thread::hardware_concurrency()), kMaxRasterThreads});
    {
      std::vector<std::jthread> helpers;
      try {
        // SDL keeps per-thread state (its error text) that only SDL_TLSCleanup frees on a thread
        // SDL did not start, so each helper cleans up before it ends.
        for (unsigned t = 1; t < threads; ++t)
          helpers.emplace_back([&work] {
            NameThisThread("sb-raster");
            work();
            SDL_TLSCleanup();
          });
      } catch (const std::system_error&) {
        // No more threads to be had: those running and this one share the work.
      }
      work();
    }
    for (auto& job : jobs) {
      ++decoded_;
      if (!job.surface) ReportOnce(job.file, job.error);
      else if (!Store(pictures_, job.key, job.surface.get())) ReportOnce(job.file, SDL_GetError());
    }
  }

  void DrawPicture(const std::string& file, const DrawQuad& screenQuad, Color tint) {
    const DrawQuad quad = ToPixels(screenQuad);
    if (ClippedAway() || quad.size.x <= 0 || quad.size.y <= 0) return;
    auto* cached = Picture(file, quad.size);
    if (!cached) return;
    Copy(*cached, quad, tint);
  }

  void DrawPixels(const std::string& name, const PixelPicture& picture, const DrawQuad& screenQuad, Color tint) {
    const DrawQuad quad = ToPixels(screenQuad);
    if (ClippedAway() || quad.size.x <= 0 || quad.size.y <= 0) return;
    auto it = pictures_.find(name);
    if (it == pictures_.end()) {
      // SDL only reads the bytes while it makes the texture; it writes none of them.
      SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()),
                                                            picture.width, picture.height, 32, picture.width * 4,
                                                            SDL_PIXELFORMAT_RGBA32));
      auto* stored = surface ? Store(pictures_, name, surface.get()) : nullptr;
      if (!stored) {
        ReportOnce(name, SDL_GetError());
        return;
      }
      SDL_SetTextureScaleMode(stored->texture.get(), SDL_ScaleModeNearest);
      it = pictures_.find(name);
    }
    it->second.lastUsed = frame_;
    Copy(it->second, quad, tint);
  }

  Vector2 MeasureText(const TextStyle& style) {
    const auto* cached = TextTexture(InPixels(style));
    if (!cached) return {0, 0};
    return {static_cast<float>(cached->width) / scale_, static_cast<float>(cached->height) / scale_};
  }

  void DrawText(const TextStyle& style, const DrawQuad& quad, Color color) {
    if (ClippedAway()) return;
    auto* cached = TextTexture(InPixels(style));
    if (!cached) return;
    const DrawQuad pixels = ToPixels(quad);
    if (cached->glyphs) Copy(cached->glyphs.get(), pixels, color);
    // Colour glyphs keep their own colours; only the text's alpha reaches them.
    if (cached->colour) Copy(cached->colour.get(), pixels, {1, 1, 1, color.a});
  }

  void PushClip(const Rect& screenClip) {
    // Clips land on whole pixels; the edges round to the nearest one.
    const Rect clip{screenClip.x * scale_ + offset_.x, screenClip.y * scale_ + offset_.y, screenClip.width * scale_,
                    screenClip.height * scale_};
    ClipRect r{static_cast<int>(std::lround(clip.x)), static_cast<int>(std::lround(clip.y)),
               static_cast<int>(std::lround(clip.x + clip.width)), static_cast<int>(std::lround(clip.y + clip.height))};
    if (!clips_.empty()) {
      const auto& outer = clips_.back();
      r = {std::max(r.x0, outer.x0), std::max(r.y0, outer.y0), std::min(r.x1, outer.x1), std::min(r.y1, outer.y1)};
    }
    clips_.push_back(r);
    ApplyClip();
  }

  void PopClip() {
    if (!clips_.empty()) clips_.pop_back();
    ApplyClip();
  }

  void EndFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    const auto stale = [this](const auto& entry) { return entry.second.lastUsed + kUnusedFrames < frame_; };
    std::erase_if(pictures_, stale);
    std::erase_if(texts_, stale);
  }

  std::size_t cachedTextures() const { return pictures_.size() + texts_.size(); }
  std::size_t picturesDecoded() const { return decoded_; }

 private:
  struct ClipRect {
    int x0, y0, x1, y1;
  };

  DrawQuad ToPixels(DrawQuad quad) const {
    quad.center = {quad.center.x * scale_ + offset_.x, quad.center.y * scale_ + offset_.y};
    quad.size = {quad.size.x * scale_, quad.size.y * scale_};
    return quad;
  }

  // The text as rendered at the view's scale: its font size and wrap width in pixels.
  TextStyle InPixels(TextStyle style) const {
    if (scale_ == 1.0f || style.fontSize <= 0) return style;
    style.fontSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(style.fontSize) * scale_)));
    if (style.wrapWidth > 0)
      style.wrapWidth = std::max(1, static_cast<int>(std::floor(static_cast<float>(style.wrapWidth) * scale_)));
    return style;
  }

  bool ClippedAway() const {
    if (clips_.empty()) return false;
    const auto& c = clips_.back();
    return c.x1 <= c.x0 || c.y1 <= c.y0;
  }

  // SDL treats an empty clip rect as no clip at all: an empty one is kept out of SDL and every
  // draw is skipped instead (ClippedAway).
  void ApplyClip() {
    if (clips_.empty() || ClippedAway()) {
      SDL_RenderSetClipRect(renderer_, nullptr);
      return;
    }
    const auto& c = clips_.back();
    const SDL_Rect rect{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
    SDL_RenderSetClipRect(renderer_, &rect);
  }

  void ReportOnce(const std::string& what, const std::string& problem) {
    if (reported_.insert(what).second) Log::Error("cannot draw " + what + ": " + problem);
  }

  CachedTexture* Store(std::unordered_map<std::string, CachedTexture>& cache, const std::string& key,
                       SDL_Surface* surface) {
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer_, surface));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    auto& entry = cache[key];
    entry = {std::move(texture), surface->w, surface->h, frame_};
    return &entry;
  }

  // An SVG is rasterised at the whole-pixel size it is drawn and cached by file and size; another
  // picture is decoded once and scaled when drawn.
  CachedTexture* Picture(const std::string& file, Vector2 size) {
    const bool svg = IsSvg(file);
    const int w = RasterSide(size.x), h = RasterSide(size.y);
    const std::string key = svg ? SvgKey(file, w, h) : file;
    if (const auto it = pictures_.find(key); it != pictures_.end()) {
      it->second.lastUsed = frame_;
      return &it->second;
    }
    if (reported_.count(file)) return nullptr;
    SurfacePtr surface;
    ++decoded_;
    if (svg) surface = RasteriseSvg(file, w, h);
    else surface.reset(IMG_Load(file.c_str()));
    if (!surface) {
      ReportOnce(file, IMG_GetError());
      return nullptr;
    }
    auto* stored = Store(pictures_, key, surface.get());
    if (!stored) ReportOnce(file, SDL_GetError());
    return stored;
  }

  TTF_Font* Font(int size, bool bold) {
    auto& slot = openFonts_[{size, bold}];
    if (!slot) {
      const std::string& file = bold ? fonts_.bold : fonts_.regular;
      slot.reset(TTF_OpenFont(file.c_str(), size));
      if (!slot) throw VideoError("font " + file + " cannot be opened: " + TTF_GetError());
    }
    return slot.get();
  }

  // A font of the chain at a size: 0 is the UI font, i > 0 fallback i - 1 (none when its file
  // cannot be opened, which is logged once). A font whose glyphs come out much taller than the UI
  // font's (a colour emoji font has bitmaps of one fixed size) is scaled to the UI font's height.
  struct Face {
    TTF_Font* font = nullptr;
    float scale = 1.0f;
  };
  Face ChainFont(std::size_t index, int size, bool bold) {
    TTF_Font* primary = Font(size, bold);
    if (index == 0) return {primary, 1.0f};
    auto& slot = fallbackFonts_[{index, size, bold}];
    if (!slot.font) {
      const std::string& file = fonts_.fallbacks[index - 1];
      if (reported_.count(file)) return {};
      slot.font.reset(TTF_OpenFont(file.c_str(), size));
      if (!slot.font) {
        ReportOnce(file, TTF_GetError());
        return {};
      }
      const int height = TTF_FontHeight(slot.font.get()), wanted = TTF_FontHeight(primary);
      slot.scale =
          height > wanted * 3 / 2 && height > 0 ? static_cast<float>(wanted) / static_cast<float>(height) : 1.0f;
      if (bold && slot.scale == 1.0f) TTF_SetFontStyle(slot.font.get(), TTF_STYLE_BOLD);
    }
    return {slot.font.get(), slot.scale};
  }

  // The first font of the chain that has every character of `grapheme` (joiners and variation
  // selectors aside), else the first that has its first character, else the UI font (its box).
  std::size_t FontIndexFor(std::string_view grapheme) {
    const std::string key(grapheme);
    if (const auto it = graphemeFonts_.find(key); it != graphemeFonts_.end()) return it->second;
    std::vector<Uint32> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(grapheme.data());
    const auto length = static_cast<std::int32_t>(grapheme.size());
    for (std::int32_t i = 0; i < length;) {
      UChar32 c = 0;
      U8_NEXT(bytes, i, length, c);
      if (c < 0) c = 0xFFFD;  // a malformed sequence draws as the replacement character
      const bool modifier = c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
      if (!modifier || points.empty()) points.push_back(static_cast<Uint32>(c));
    }
    const auto provides = [&](std::size_t index, std::size_t count) {
      TTF_Font* probe = ChainFont(index, kProbeSize, false).font;
      if (!probe) return false;
      for (std::size_t p = 0; p < count && p < points.size(); ++p)
        if (!TTF_GlyphIsProvided32(probe, points[p])) return false;
      return true;
    };
    std::size_t found = 0;
    const std::size_t chain = fonts_.fallbacks.size() + 1;
    bool any = false;
    for (std::size_t i = 0; i < chain && !any; ++i)
      if (provides(i, points.size())) found = i, any = true;
    for (std::size_t i = 0; i < chain && !any; ++i)
      if (provides(i, 1)) found = i, any = true;
    graphemeFonts_[key] = found;
    return found;
  }

  struct Run {
    std::size_t font = 0;
    std::string text;
  };
  // `text` cut into runs of graphemes that the same font of the chain draws.
  std::vector<Run> RunsOf(std::string_view text) {
    std::vector<Run> runs;
    for (const auto grapheme : Graphemes(text)) {
      const std::size_t font = fonts_.fallbacks.empty() ? 0 : FontIndexFor(grapheme);
      if (runs.empty() || runs.back().font != font) runs.push_back({font, {}});
      runs.back().text += grapheme;
    }
    return runs;
  }

  int RunWidth(const Run& run, int size, bool bold) {
    const Face face = ChainFont(run.font, size, bold);
    int w = 0, h = 0;
    if (!face.font || TTF_SizeUTF8(face.font, run.text.c_str(), &w, &h) != 0) return 0;
    return static_cast<int>(std::lround(static_cast<float>(w) * face.scale));
  }

  int LineWidth(std::string_view line, int size, bool bold) {
    int width = 0;
    for (const auto& run : RunsOf(line)) width += RunWidth(run, size, bold);
    return width;
  }

  // One line drawn run by run onto two transparent layers of the line's size: white glyphs (tinted
  // when drawn) and colour glyphs (drawn as they are), their baselines on the UI font's.
  struct LineLayers {
    SurfacePtr glyphs, colour;
    int width = 0;
  };
  LineLayers RenderLine(std::string_view line, int size, bool bold, int height) {
    LineLayers layers;
    const auto runs = RunsOf(line);
    for (const auto& run : runs) layers.width += RunWidth(run, size, bold);
    if (layers.width <= 0) return layers;
    const int ascent = TTF_FontAscent(Font(size, bold));
    const SDL_Color white{255, 255, 255, 255};
    int x = 0;
    for (const auto& run : runs) {
      const Face face = ChainFont(run.font, size, bold);
      const int width = RunWidth(run, size, bold);
      SurfacePtr drawn(face.font ? TTF_RenderUTF8_Blended(face.font, run.text.c_str(), white) : nullptr);
      if (drawn && drawn->format->format != SDL_PIXELFORMAT_ARGB8888)
        drawn.reset(SDL_ConvertSurfaceFormat(drawn.get(), SDL_PIXELFORMAT_ARGB8888, 0));
      if (drawn && face.scale != 1.0f) drawn = Scaled(drawn.get(), face.scale);
      if (drawn) {
        // A font of fixed-size bitmaps (colour emoji) keeps its colours even in a glyph of none.
        auto& layer = face.scale != 1.0f || HasChroma(drawn.get()) ? layers.colour : layers.glyphs;
        if (!layer) layer.reset(SDL_CreateRGBSurfaceWithFormat(0, layers.width, height, 32, SDL_PIXELFORMAT_ARGB8888));
        if (layer) {
          SDL_Rect at{x, static_cast<int>(std::lround(ascent - TTF_FontAscent(face.font) * face.scale)), drawn->w,
                      drawn->h};
          SDL_SetSurfaceBlendMode(drawn.get(), SDL_BLENDMODE_NONE);
          SDL_BlitSurface(drawn.get(), nullptr, layer.get(), &at);
        }
      }
      x += width;
    }
    return layers;
  }

  static SurfacePtr Scaled(SDL_Surface* surface, float scale) {
    const int w = std::max(1, static_cast<int>(std::lround(surface->w * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(surface->h * scale)));
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out || SDL_SoftStretchLinear(surface, nullptr, out.get(), nullptr) != 0) return nullptr;
    return out;
  }

  // Whether any visible pixel has a colour of its own (a white glyph has none).
  static bool HasChroma(SDL_Surface* surface) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    bool chroma = false;
    for (int y = 0; y < surface->h && !chroma; ++y) {
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < surface->w && !chroma; ++x) {
        const Uint32 p = row[x];
        const int a = static_cast<int>(p >> 24), r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        chroma = a > 16 && (std::max({r, g, b}) - std::min({r, g, b})) > 24;
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return chroma;
  }

  // The block's lines (WrapLines at its wrap width, in the font chain's widths), each drawn and
  // aligned in one surface per layer.
  CachedText* TextTexture(const TextStyle& style) {
    if (style.text.empty() || style.fontSize <= 0) return nullptr;
    const std::string key = std::to_string(style.fontSize) + (style.bold ? "b" : "r") +
                            std::to_string(style.wrapWidth) + "|" + std::to_string(static_cast<int>(style.align)) +
                            "|" + style.text;
    if (const auto it = texts_.find(key); it != texts_.end()) {
      it->second.lastUsed = frame_;
      return &it->second;
    }
    const int size = style.fontSize;
    const bool bold = style.bold;
    TTF_Font* font = Font(size, bold);
    const auto lines =
        WrapLines(style.text, style.wrapWidth, [&](std::string_view line) { return LineWidth(line, size, bold); });
    const int lineHeight = TTF_FontHeight(font), skip = std::max(1, TTF_FontLineSkip(font));
    std::vector<LineLayers> drawn;
    int width = 0;
    for (const auto& line : lines) {
      drawn.push_back(RenderLine(line, size, bold, lineHeight));
      width = std::max(width, drawn.back().width);
    }
    if (width <= 0) return nullptr;
    const int height = lineHeight + skip * static_cast<int>(lines.size() - 1);
    SurfacePtr glyphs, colour;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const int free = width - drawn[i].width;
      const int x = style.align == TextAlign::Left ? 0 : style.align == TextAlign::Center ? free / 2 : free;
      SDL_Rect at{x, skip * static_cast<int>(i), drawn[i].width, lineHeight};
      for (auto [line, block] : {std::pair{drawn[i].glyphs.get(), &glyphs}, {drawn[i].colour.get(), &colour}}) {
        if (!line) continue;
        if (!*block) block->reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!*block) break;
        SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(line, nullptr, block->get(), &at);
      }
    }
    CachedText text;
    text.width = width;
    text.height = height;
    text.lastUsed = frame_;
    if (glyphs && !(text.glyphs = Made(glyphs.get()))) {
      ReportOnce("text \"" + style.text + "\"", SDL_GetError());
      return nullptr;
    }
    if (colour) text.colour = Made(colour.get());
    auto& entry = texts_[key];
    entry = std::move(text);
    return &entry;
  }

  TexturePtr Made(SDL_Surface* surface) {
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer_, surface));
    if (texture) SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    return texture;
  }

  void Copy(CachedTexture& cached, const DrawQuad& quad, Color tint) { Copy(cached.texture.get(), quad, tint); }

  void Copy(SDL_Texture* t, const DrawQuad& quad, Color tint) {
    SDL_SetTextureColorMod(t, Channel(tint.r), Channel(tint.g), Channel(tint.b));
    SDL_SetTextureAlphaMod(t, Channel(tint.a));
    const SDL_FRect dest = DestOf(quad);
    SDL_RenderCopyExF(renderer_, t, nullptr, &dest, quad.clockwiseDegrees, nullptr,
                      quad.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
  }

  SDL_Renderer* renderer_;
  FontFiles fonts_;
  bool ttfStarted_ = false;
  std::map<std::pair<int, bool>, FontPtr> openFonts_;
  std::unordered_map<std::string, CachedTexture> pictures_;
  std::unordered_map<std::string, std::optional<Vector2>> naturalSizes_;
  std::unordered_map<std::string, CachedText> texts_;
  struct FallbackFont {
    FontPtr font;
    float scale = 1.0f;
  };
  std::map<std::tuple<std::size_t, int, bool>, FallbackFont> fallbackFonts_;
  // Which font of the chain draws each grapheme met so far.
  std::unordered_map<std::string, std::size_t> graphemeFonts_;
  std::set<std::string> reported_;
  std::vector<ClipRect> clips_;
  // FillRing's geometry, kept between draws.
  std::vector<SDL_Vertex> ringVertices_;
  std::vector<int> ringIndices_;
  std::uint64_t frame_ = 0;
  std::size_t decoded_ = 0;
  float scale_ = 1.0f;
  Vector2 offset_;
};

SdlDrawSurface::SdlDrawSurface(SDL_Renderer* renderer, FontFiles fonts)
    : impl_(std::make_unique<Impl>(renderer, std::move(fonts))) {}
SdlDrawSurface::~SdlDrawSurface() = default;

void SdlDrawSurface::Clear(Color color) { impl_->Clear(color); }
void SdlDrawSurface::FillQuad(const DrawQuad& quad, Color color) { impl_->FillQuad(quad, color); }
void SdlDrawSurface::FillRing(const DrawQuad& quad, float thickness, float from, float to, Color color) {
  impl_->FillRing(quad, thickness, from, to, color);
}
std::optional<Vector2> SdlDrawSurface::PictureSize(const std::string& file) { return impl_->PictureSize(file); }
void SdlDrawSurface::PreparePictures(const std::vector<PictureDraw>& pictures) { impl_->PreparePictures(pictures); }
void SdlDrawSurface::DrawPixels(const std::string& name, const PixelPicture& picture, const DrawQuad& quad,
                                Color tint) {
  impl_->DrawPixels(name, picture, quad, tint);
}
void SdlDrawSurface::DrawPicture(const std::string& file, const DrawQuad& quad, Color tint) {
  impl_->DrawPicture(file, quad, tint);
}
Vector2 SdlDrawSurface::MeasureText(const TextStyle& style) { return impl_->MeasureText(style); }
void SdlDrawSurface::DrawText(const TextStyle& style, const DrawQuad& quad, Color color) {
  impl_->DrawText(style, quad, color);
}
void SdlDrawSurface::PushClip(const Rect& clip) { impl_->PushClip(clip); }
void SdlDrawSurface::PopClip() { impl_->PopClip(); }
void SdlDrawSurface::SetView(float scale, Vector2 offset) { impl_->SetView(scale, offset); }
void SdlDrawSurface::EndFrame() { impl_->EndFrame(); }
std::size_t SdlDrawSurface::cachedTextures() const { return impl_->cachedTextures(); }
std::size_t SdlDrawSurface::picturesDecoded() const { return impl_->picturesDecoded(); }

}  // namespace engine
