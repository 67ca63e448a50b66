// Loudness measurement through libebur128, the gain rule, and the measurement
// cache's file:
// {"version": 2, "clips": {"<path>": {"size": N, "modified": T, "lufs": L or null for
// silence}}}. A file without a version was written by builds that measured a clip shorter than
// one gating block as null too: its null figures are measured again, its others kept.
#include "engine/audio/Loudness.h"

#include <ebur128.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"
#include "engine/core/ThreadName.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
// The cache file's format: 2 since short clips are measured by their padded block.
constexpr int kCacheVersion = 2;
}  // namespace

double IntegratedLoudness(std::span<const float> stereo, int sampleRate) {
  if (stereo.size() < 2 || sampleRate <= 0) return -std::numeric_limits<double>::infinity();
  LoudnessMeter meter(2, sampleRate);
  meter.Add(stereo);
  return meter.Integrated();
}

LoudnessMeter::LoudnessMeter(int channels, int sampleRate)
    : channels_(channels),
      // libebur128 makes its first block after four of its 100 ms steps, each (rate + 5) / 10.
      blockFrames_(4L * ((static_cast<long>(sampleRate) + 5) / 10)) {
  if (channels < 1 || sampleRate <= 0)
    throw std::runtime_error("libebur128 cannot measure " + std::to_string(channels) + " channels at " +
                             std::to_string(sampleRate) + " Hz");
  // Mono is measured on both sides, as it is played: the figure matches the stereo it sounds as.
  auto* state = ebur128_init(channels == 1 ? 2 : static_cast<unsigned>(channels),
                             static_cast<unsigned long>(sampleRate), EBUR128_MODE_I);
  if (!state) throw std::runtime_error("libebur128 cannot measure at " + std::to_string(sampleRate) + " Hz");
  state_ = state;
}

LoudnessMeter::~LoudnessMeter() {
  auto* state = static_cast<ebur128_state*>(state_);
  ebur128_destroy(&state);
}

void LoudnessMeter::Add(std::span<const float> interleaved) {
  int status = EBUR128_SUCCESS;
  if (channels_ == 1) {
    // Doubled in small pieces, so that nothing the size of the clip is kept.
    float stereo[1024];
    for (std::size_t at = 0; at < interleaved.size() && status == EBUR128_SUCCESS; at += 512) {
      const std::size_t n = std::min<std::size_t>(512, interleaved.size() - at);
      for (std::size_t i = 0; i < n; ++i) stereo[2 * i] = stereo[2 * i + 1] = interleaved[at + i];
      status = ebur128_add_frames_float(static_cast<ebur128_state*>(state_), stereo, n);
    }
  } else {
    status = ebur128_add_frames_float(static_cast<ebur128_state*>(state_), interleaved.data(),
                                      interleaved.size() / static_cast<std::size_t>(channels_));
  }
  if (status != EBUR128_SUCCESS) throw std::runtime_error("libebur128 failed to measure the loudness");
  frames_ += static_cast<long>(interleaved.size() / static_cast<std::size_t>(channels_));
}

double LoudnessMeter::Integrated() {
  if (frames_ > 0 && frames_ < blockFrames_) {
    // Silence after the clip up to one block: the block's loudness is the clip's energy over 400 ms.
    const std::vector<float> silence(static_cast<std::size_t>(blockFrames_ - frames_) *
                                     static_cast<std::size_t>(channels_));
    Add(silence);
  }
  double lufs = -std::numeric_limits<double>::infinity();
  if (ebur128_loudness_global(static_cast<ebur128_state*>(state_), &lufs) != EBUR128_SUCCESS)
    throw std::runtime_error("libebur128 failed to measure the loudness");
  return lufs;
}

double MeasureClipLoudness(const AudioClip& clip) {
  LoudnessMeter meter(clip.channels(), clip.sampleRate());
  clip.ReadBlocks([&meter](std::span<const float> block) {
    meter.Add(block);
    return true;
  });
  return meter.Integrated();
}

float NormalisingGain(double lufs, double target) {
  // Without this, silence at -infinity would ask for an infinite raise and get the full +24 dB.
  if (!std::isfinite(lufs) || !std::isfinite(target)) return 1.0f;
  // Only raising is capped. Against a target of -18, a clip at -30 gets +12 dB (a gain of about
  // 3.98), one at -50 needs 32 but gets 24 (about 15.85), and one at -12 is lowered by 6 dB (about
  // 0.5).
  const double db = std::min(target - lufs, kMaxNormalisingGainDb);
  return static_cast<float>(std::pow(10.0, db / 20.0));
}

std::optional<FileStamp> StampOf(const fs::path& file) {
  std::error_code ec;
  // The error_code overloads turn a missing file into an empty result instead of an exception.
  const auto size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  const auto modified = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  return FileStamp{size, static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

// ---- LoudnessCache
// ---------------------------------------------------------------------------

LoudnessCache::LoudnessCache(fs::path file) : file_(std::move(file)) {
  // A save that was killed before its rename leaves its temporary file; nothing else owns it.
  std::error_code stale;
  if (!file_.empty()) fs::remove(file_.string() + ".tmp", stale);
  loader_ = std::thread([this] { Load(); });
}

void LoudnessCache::Load() {
  NameThisThread("sb-loudness");
  std::unordered_map<std::string, Entry> read;
  bool unreadable = false;
  bool dropped = false;  // figures of an older version that are measured again
  if (std::ifstream in(file_); in) {
    try {
      std::ostringstream text;
      text << in.rdbuf();
      const auto root = ParseBoundedJson(text.str(), file_.string());
      const bool nullMayBeShort = root.value("version", 1) < kCacheVersion;
      for (const auto& [path, entry] : root.at("clips").items()) {
        const auto& lufs = entry.at("lufs");
        if (lufs.is_null() && nullMayBeShort) {
          dropped = true;
          continue;
        }
        read[path] = {{entry.at("size").get<std::uintmax_t>(), entry.at("modified").get<std::int64_t>()},
                      lufs.is_null() ? -std::numeric_limits<double>::infinity() : lufs.get<double>()};
      }
    } catch (const std::exception& e) {
      read.clear();
      unreadable = true;
      Log::Error("Loudness cache " + file_.string() + " cannot be read, measuring again: " + e.what());
    }
  }
  {
    const std::lock_guard lock(mutex_);
    entries_ = std::move(read);
    changed_ = unreadable || dropped;  // the next save replaces it, in this version
    loaded_ = true;
  }
  loadedSignal_.notify_all();
}

std::unique_lock<std::mutex> LoudnessCache::LockLoaded() const {
  std::unique_lock lock(mutex_);
  loadedSignal_.wait(lock, [this] { return loaded_; });
  return lock;
}

LoudnessCache::~LoudnessCache() {
  loader_.join();
  Save();
}

std::optional<double> LoudnessCache::Find(const std::string& path, const FileStamp& stamp) const {
  const auto lock = LockLoaded();
  const auto it = entries_.find(path);
  if (it == entries_.end() || it->second.stamp != stamp) return std::nullopt;
  return it->second.lufs;
}

void LoudnessCache::Store(const std::string& path, const FileStamp& stamp, double lufs) {
  const auto lock = LockLoaded();
  entries_[path] = {stamp, lufs};
  changed_ = true;
}

void LoudnessCache::Save() {
  const auto lock = LockLoaded();
  if (!changed_ || file_.empty()) return;
  nlohmann::json clips = nlohmann::json::object();
  for (const auto& [path, entry] : entries_) {
    clips[path] = {{"size", entry.stamp.size},
                   {"modified", entry.stamp.modified},
                   {"lufs", std::isfinite(entry.lufs) ? nlohmann::json(entry.lufs) : nlohmann::json(nullptr)}};
  }
  std::error_code ec;
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  const fs::path temporary = file_.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    // Replacement characters for names that are not UTF-8, rather than an exception.
    out << nlohmann::json{{"version", kCacheVersion}, {"clips", clips}}.dump(-1, ' ', false,
                                                                             nlohmann::json::error_handler_t::replace);
    if (!out.flush()) {
      Log::Error("Loudness cache " + temporary.string() + " cannot be written");
      out.close();
      fs::remove(temporary, ec);
      return;
    }
  }
  fs::rename(temporary, file_, ec);
  if (ec) {
    Log::Error("Loudness cache " + file_.string() + " cannot be replaced: " + ec.message());
    return;
  }
  changed_ = false;
}

// ---- LoudnessNormaliser
// ----------------------------------------------------------------------

LoudnessNormaliser::LoudnessNormaliser(std::shared_ptr<LoudnessCache> cache, double target)
    : cache_(std::move(cache)), target_(target) {}

std::function<void(AudioClip&)> LoudnessNormaliser::Prepare(AudioClip& clip) const {
  std::error_code ec;
  const fs::path absolute = fs::absolute(clip.name(), ec);
  const std::string key = (ec ? fs::path(clip.name()) : absolute).lexically_normal().string();
  const auto stamp = StampOf(clip.name());
  if (stamp && cache_) {
    if (const auto lufs = cache_->Find(key, *stamp)) {
      clip.SetGain(NormalisingGain(*lufs, target_));
      return {};
    }
  }
  return [cache = cache_, target = target_, key, stamp](AudioClip& decoded) {
    const double lufs = MeasureClipLoudness(decoded);
    decoded.SetGain(NormalisingGain(lufs, target));
    // The stamp taken when the clip was opened: a file changed since is measured again next time.
    if (cache && stamp) cache->Store(key, *stamp, lufs);
  };
}

}  // namespace engine
