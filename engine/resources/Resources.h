// Packaged resources by path: templates (JSON object trees), pictures, audio clips, mixers and
// animation files, looked up in a list of root folders (the source tree's resources/ and the
// build's generated/). A resource path never leads outside those folders. Each resource is
// loaded once and cached for the life of the Resources object. Made inside a live Context, it is
// that context's Resources until it goes (Service<Resources>()). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/ClipDecoder.h"

namespace engine {

class AudioClip;
class Context;
class AudioMixer;

// A resource that is missing or cannot be read; the message names the resource path.
class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A parsed JSON object tree (a template or a scene) with the file it came from.
struct SceneAsset {
  std::string file;  // for error messages
  nlohmann::json root;
};

// A picture made in memory: `width` x `height` RGBA pixels (4 bytes each), rows top to bottom.
struct PixelPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A picture by resource path; the renderer loads and caches the pixels. A picture made in memory
// (SpriteFromPixels) carries its pixels, and its `file` is then a name no other picture of the
// process has, which the renderer caches it by; it has no resource path and is never saved.
struct Sprite {
  std::string path;  // resource path, e.g. "pictures/star"
  std::string file;  // the file found for it
  std::shared_ptr<const PixelPicture> pixels = nullptr;
  explicit operator bool() const { return !file.empty(); }
  friend bool operator==(const Sprite&, const Sprite&) = default;
};

// A sprite of `picture`, named "memory:N" with N new for each call. Any thread. A picture whose
// size does not match its bytes gives an empty sprite (nothing is drawn).
Sprite SpriteFromPixels(PixelPicture picture);

class Resources {
 public:
  Resources();
  ~Resources();

  void AddRoot(std::string directory);
  const std::vector<std::string>& roots() const { return roots_; }
  void SetSampleRate(int rate) { sampleRate_ = rate; }
  int sampleRate() const { return sampleRate_; }

  // The file for `path` with one of `extensions` ("" means the path as given), or none. A path
  // resolves inside the root folders only, after ".." and symbolic links are resolved; an
  // absolute path or one that leads out of its folder throws ResourceError naming the path.
  std::optional<std::string> Locate(std::string_view path, std::initializer_list<std::string_view> extensions) const;

  // "Buttons/boing" -> Buttons/boing.json. Throws ResourceError for a template that is missing,
  // outside the resource folders or not valid JSON.
  std::shared_ptr<const SceneAsset> LoadTemplate(std::string_view path);
  // "clips/boing" -> clips/boing.{wav,flac,ogg,opus,mp3}; throws ResourceError / AudioClipError
  // (a missing file, or one whose header cannot be read). The clip's length is known at once; its
  // head is decoded on a worker thread (ready() tells when), so loading never waits for the decode;
  // the audio engine reads the rest when it plays.
  std::shared_ptr<const AudioClip> LoadClip(std::string_view path);
  std::shared_ptr<AudioMixer> LoadMixer(std::string_view path);
  // The workers that decode the clips LoadClip opens; others may hand clips to it too.
  ClipDecoder& decoder() { return decoder_; }
  // Templates and clips made at run time (a board made from a folder): later loads of `path` find
  // them as if they were files of the resource folders; providing a path again replaces what it
  // held for later loads. A provided clip is handed to the decoder's workers like a loaded one,
  // with its step to run before it is ready (ClipDecoder::Submit).
  void ProvideTemplate(std::string path, std::shared_ptr<const SceneAsset> asset);
  void ProvideClip(std::string path, std::shared_ptr<AudioClip> clip, std::function<void(AudioClip&)> beforeReady = {});
  // The clip provided or loaded under `path`, or null; nothing is read.
  std::shared_ptr<const AudioClip> FindClip(std::string_view path) const;
  // The resource path a mixer was loaded from; empty for one made elsewhere.
  std::string PathOf(const AudioMixer& mixer) const;
  Sprite LoadSprite(std::string_view path);
  // A JSON document by path (animations): "animations/popup" -> animations/popup.json.
  std::shared_ptr<const nlohmann::json> LoadJson(std::string_view path);

  // JSON files may nest objects and arrays this deep: room for object trees of the deepest
  // scene the loader takes (two levels per object) and their components' values. Deeper files
  // are refused while they are parsed, before anything recursive walks them.
  static constexpr int kMaxJsonDepth = 640;

  // Reads and parses a JSON file, throwing ResourceError naming the file (unreadable, not JSON,
  // nested deeper than kMaxJsonDepth).
  static std::shared_ptr<SceneAsset> ReadJsonFile(const std::string& file);

 private:
  std::vector<std::string> roots_;
  int sampleRate_ = 48000;
  std::unordered_map<std::string, std::shared_ptr<const SceneAsset>> templates_;
  std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
  std::unordered_map<std::string, std::shared_ptr<AudioMixer>> mixers_;
  std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> json_;
  std::unordered_map<std::string, Sprite> sprites_;
  Context& context_;
  ClipDecoder decoder_;  // last: its workers stop before the caches go
};

}  // namespace engine
