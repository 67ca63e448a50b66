// Resource lookup over the root folders, with one cache per kind.
#include "engine/resources/Resources.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Context.h"
#include "engine/resources/ResourceFields.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// True when `inner` is `outer` or lies below it, compared name by name ("/res-extra" is not
// inside "/res"). Both are resolved paths.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  // Walks both paths in step, and `inner` running out first means it lies above `outer`. With
  // outer "/res/" the names are "/", "res" and an empty one; the loop stops at the empty one, so
  // "/res/clips/a.wav" still counts as inside.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end() && !o->empty(); ++o, ++i)  // empty: a trailing "/"
    if (i == inner.end() || *i != *o) return false;
  return true;
}

// An absolute path with symbolic links followed as far as the path exists, so a relative root such
// as "resources" can be compared with a canonical file path. When resolving fails, it falls back
// to tidying the path as text.
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  auto resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : resolved;
}

[[noreturn]] void ThrowOutside(std::string_view path) {
  throw ResourceError("resource path \"" + std::string(path) +
                      "\" leads outside the resource folders; expected a relative path inside them");
}

}  // namespace

Resources::Resources() : context_(Context::Require()) { context_.Provide(this); }

// Withdrawn in the destructor's body, which runs before the members are destroyed, so the context
// gives up this pointer while the caches are still whole.
Resources::~Resources() { context_.Withdraw(this); }

// Order matters: Locate tries the roots as they were added and the first match wins. Adding a root
// leaves entries that are already cached as they are.
void Resources::AddRoot(std::string directory) { roots_.push_back(std::move(directory)); }

// Tries every extension in one root before moving to the next, so a .mp3 in the first root beats a
// .wav in the second.
std::optional<std::string> Resources::Locate(std::string_view path,
                                             std::initializer_list<std::string_view> extensions) const {
  if (path.empty()) return std::nullopt;
  // Refused before any file is looked at, so that an escape is an error even when nothing is there.
  const fs::path relative = fs::path(path).lexically_normal();
  // Normalizing has already folded inner "..", so only a leading one still climbs out: "a/../b"
  // becomes "b" and passes, while "a/../../b" becomes "../b" and is refused.
  if (relative.has_root_path() || (!relative.empty() && *relative.begin() == "..")) ThrowOutside(path);
  for (const auto& root : roots_)
    for (auto ext : extensions) {
      const fs::path candidate = fs::path(root) / (relative.string() + std::string(ext));
      std::error_code ec;
      // Folders are skipped too, so with the extension "" a folder clips/boing does not hide
      // clips/boing.wav.
      if (!fs::is_regular_file(candidate, ec)) continue;
      // A symbolic link on the way may lead anywhere: what counts is where the file really is.
      const fs::path file = fs::canonical(candidate, ec);
      // The root is resolved as well, so a root that is itself a symbolic link still contains its
      // own files. A file that cannot be resolved is refused like one outside.
      if (ec || !IsWithin(file, Resolved(root))) ThrowOutside(path);
      // The path is returned under the root as written, not with links resolved; ResourcePathOf
      // compares clip names with the roots in that same form.
      return candidate.string();
    }
  return std::nullopt;
}

std::shared_ptr<SceneAsset> Resources::ReadJsonFile(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw ResourceError(file + ": cannot be opened");
  std::stringstream buffer;
  // An empty file leaves an empty string here, which the parser rejects as a syntax error.
  buffer << in.rdbuf();
  auto asset = std::make_shared<SceneAsset>();
  asset->file = file;
  // `depth` counts the objects and arrays around the event's value.
  const auto bounded = [&file](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    const bool opens =
        event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
    // The outermost object has depth 0, so an opening at depth 639 is the 640th level and
    // accepted, and one at 640 is refused. The ResourceError thrown here is no nlohmann exception,
    // so it passes the catch below unchanged.
    if (opens && depth >= kMaxJsonDepth) {
      throw ResourceError(file + ": objects and arrays nest deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    return true;
  };
  try {
    asset->root = nlohmann::json::parse(buffer.str(), bounded);
  } catch (const nlohmann::json::exception& e) {  // a syntax error, or a number no double holds
    throw ResourceError(file + ": not valid JSON: " + e.what());
  }
  return asset;
}

// The cache is asked before the disk, which lets a provided template be found with no file behind
// it. The key is the path exactly as given, and a failed load caches nothing, so the next call
// looks again.
std::shared_ptr<const SceneAsset> Resources::LoadTemplate(std::string_view path) {
  const std::string key(path);
  if (auto it = templates_.find(key); it != templates_.end()) return it->second;
  auto file = Locate(path, {".json"});
  if (!file) throw ResourceError("template \"" + key + "\" not found in the resources");
  std::shared_ptr<const SceneAsset> asset = ReadJsonFile(*file);
  templates_.emplace(key, asset);
  return asset;
}

std::shared_ptr<const AudioClip> Resources::LoadClip(std::string_view path) {
  const std::string key(path);
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  auto file = Locate(path, {"", ".wav", ".flac", ".ogg", ".opus", ".mp3"});
  if (!file) throw ResourceError("audio clip \"" + key + "\" not found in the resources");
  // The sample rate is taken when the clip is opened; a later SetSampleRate does not reach clips
  // already cached.
  auto clip = AudioClip::Open(*file, sampleRate_);
  decoder_.Submit(clip);
  clips_.emplace(key, clip);
  return clip;
}

void Resources::ProvideTemplate(std::string path, std::shared_ptr<const SceneAsset> asset) {
  templates_.insert_or_assign(std::move(path), std::move(asset));
}

void Resources::ProvideClip(std::string path, std::shared_ptr<AudioClip> clip,
                            std::function<void(AudioClip&)> beforeReady) {
  // Submitted before the map takes the clip, because the insertion below moves the pointer away.
  decoder_.Submit(clip, std::move(beforeReady));
  clips_.insert_or_assign(std::move(path), std::move(clip));
}

std::shared_ptr<const AudioClip> Resources::FindClip(std::string_view path) const {
  const auto it = clips_.find(std::string(path));
  return it == clips_.end() ? nullptr : it->second;
}

// Callers using the same path share one mutable mixer, so a change made through one pointer is
// seen by the others.
std::shared_ptr<AudioMixer> Resources::LoadMixer(std::string_view path) {
  const std::string key(path);
  if (auto it = mixers_.find(key); it != mixers_.end()) return it->second;
  auto file = Locate(path, {"", ".mixer.json", ".json"});
  if (!file) throw ResourceError("mixer \"" + key + "\" not found in the resources");
  auto mixer = AudioMixer::Load(*file);
  mixers_.emplace(key, mixer);
  return mixer;
}

// Compares addresses, not contents: an equal mixer made elsewhere is not found.
std::string Resources::PathOf(const AudioMixer& mixer) const {
  for (const auto& [path, loaded] : mixers_)
    if (loaded.get() == &mixer) return path;
  return {};
}

Sprite SpriteFromPixels(PixelPicture picture) {
  static std::atomic<std::uint64_t> made{0};
  // The sizes are widened before multiplying so that the product is not computed in int. A 2 x 3
  // picture must bring exactly 24 bytes.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
    return {};
  Sprite sprite;
  sprite.file = "memory:" + std::to_string(++made);
  sprite.pixels = std::make_shared<const PixelPicture>(std::move(picture));
  return sprite;
}

Sprite Resources::LoadSprite(std::string_view path) {
  const std::string key(path);
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
  auto file = Locate(path, {"", ".png", ".svg", ".jpg", ".bmp"});
  if (!file) throw ResourceError("picture \"" + key + "\" not found in the resources");
  // Only the file's place is recorded; no pixels are read, and `pixels` stays null, which marks
  // the sprite as one that can be saved.
  Sprite sprite{key, *file};
  sprites_.emplace(key, sprite);
  return sprite;
}

std::shared_ptr<const nlohmann::json> Resources::LoadJson(std::string_view path) {
  const std::string key(path);
  if (auto it = json_.find(key); it != json_.end()) return it->second;
  auto file = Locate(path, {"", ".json"});
  if (!file) throw ResourceError("resource \"" + key + "\" not found in the resources");
  // The asset was made for this call alone, so its tree can be moved out instead of copied.
  auto doc = std::make_shared<const nlohmann::json>(std::move(ReadJsonFile(*file)->root));
  json_.emplace(key, doc);
  return doc;
}

// ---- Resource fields -------------------------------------------------------------------------

namespace {

Resources& RequireResources() {
  auto* r = Service<Resources>();
  if (!r) throw FieldError("no resources are loaded");
  return *r;
}

// Turns a field's JSON into a resource through `load`. Null gives an empty value without calling
// `load`, so such a field loads even when there is no Resources object.
template <class F>
auto LoadByPath(const nlohmann::json& j, F&& load) -> decltype(load(std::string())) {
  if (j.is_null()) return {};
  if (!j.is_string()) throw FieldError("expected a resource path, found " + JsonTypeName(j));
  try {
    return load(j.get<std::string>());
  } catch (const FieldError&) {
    // Passed on as it is, so that the handler below does not wrap it in a second FieldError.
    throw;
  } catch (const std::exception& e) {
    throw FieldError(e.what());
  }
}

}  // namespace

void FieldTraits<std::shared_ptr<const AudioClip>>::Load(const nlohmann::json& j, std::shared_ptr<const AudioClip>& v,
                                                         LoadContext&) {
  v = LoadByPath(j, [](const std::string& p) { return RequireResources().LoadClip(p); });
}

// Cuts the root and the extension from the clip's name: with root "/res", "/res/clips/boing.wav"
// becomes "clips/boing". A name under none of the roots gives an empty path, which Save writes as
// null.
std::string ResourcePathOf(const AudioClip& clip) {
  auto* r = Service<Resources>();
  if (!r) return {};
  for (const auto& root : r->roots()) {
    const auto& name = clip.name();
    if (name.rfind(root + "/", 0) == 0) {
      auto rel = name.substr(root.size() + 1);
      const auto dot = rel.rfind('.');
      return dot == std::string::npos ? rel : rel.substr(0, dot);
    }
  }
  return {};
}

nlohmann::json FieldTraits<std::shared_ptr<const AudioClip>>::Save(const std::shared_ptr<const AudioClip>& v,
                                                                   SaveContext&) {
  if (!v) return nullptr;
  auto path = ResourcePathOf(*v);
  return path.empty() ? nlohmann::json(nullptr) : nlohmann::json(path);
}

void FieldTraits<std::shared_ptr<AudioMixer>>::Load(const nlohmann::json& j, std::shared_ptr<AudioMixer>& v,
                                                    LoadContext&) {
  v = LoadByPath(j, [](const std::string& p) { return RequireResources().LoadMixer(p); });
}

nlohmann::json FieldTraits<std::shared_ptr<AudioMixer>>::Save(const std::shared_ptr<AudioMixer>& v, SaveContext&) {
  // Saved as the resource path it was loaded from, so that the saved scene loads it again.
  const auto* r = Service<Resources>();
  const auto path = v && r ? r->PathOf(*v) : std::string();
  return path.empty() ? nlohmann::json(nullptr) : nlohmann::json(path);
}

void FieldTraits<Sprite>::Load(const nlohmann::json& j, Sprite& v, LoadContext&) {
  v = LoadByPath(j, [](const std::string& p) { return RequireResources().LoadSprite(p); });
}

nlohmann::json FieldTraits<Sprite>::Save(const Sprite& v, SaveContext&) {
  // A picture made in memory has a `file` but no path to load it by, so it is saved as null, like
  // an empty sprite.
  return v && !v.pixels ? nlohmann::json(v.path) : nlohmann::json(nullptr);
}

}  // namespace engine
