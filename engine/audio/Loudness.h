// Even loudness for clips: the EBU R128 integrated loudness of a clip (measured with libebur128,
// block by block as it is read), the gain that brings it to a common target, a cache of measurements in a file of the
// cache folder keyed by the sound file's path, size and modification time, and the step that gives
// an opened clip its gain, at once from the cache or on the decoder's worker once decoded. The
// cache and the normaliser may be used from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/audio/AudioClip.h"

namespace engine {

// The loudness every clip of a folder board is played at, in LUFS.
inline constexpr double kTargetLoudness = -18.0;
// The most a clip is raised: a very quiet recording is mostly noise, and raising it further would
// bring the noise up to the level of the rest (the limiter would keep the peaks below full scale,
// but not the hiss). +24 dB lifts a clip at -42 LUFS to the target.
inline constexpr double kMaxNormalisingGainDb = 24.0;

// Integrated loudness in LUFS of interleaved stereo at `sampleRate` (a clip shorter than one gating
// block measured padded with silence to one block); -infinity for a silent or empty clip.
double IntegratedLoudness(std::span<const float> stereo, int sampleRate);

// The same measurement fed block by block, keeping no samples: mono blocks are measured as the
// stereo they are played as (the same signal on both sides). Throws std::runtime_error when
// libebur128 fails.
class LoudnessMeter {
 public:
  LoudnessMeter(int channels, int sampleRate);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // Interleaved frames of the meter's channels.
  void Add(std::span<const float> interleaved);
  // LUFS of everything added; -infinity for silence or nothing. Less than one gating block is first
  // padded with silence to one block (its loudness over 400 ms, so that a short click is levelled
  // like the rest rather than played as recorded), which ends the measurement: call it once,
  // after the last Add.
  double Integrated();

 private:
  int channels_;
  long blockFrames_;       // frames of one gating block at the meter's rate, as libebur128 counts them
  long frames_ = 0;        // frames added so far
  void* state_ = nullptr;  // the ebur128_state, whose type the library does not let us name here
};

// The loudness of `clip` read from its first frame to its last in one pass (AudioClip::ReadBlocks),
// a clip shorter than one gating block padded with silence to one block.
double MeasureClipLoudness(const AudioClip& clip);

// The linear gain that brings a clip measured at `lufs` to `target`, at most kMaxNormalisingGainDb;
// 1 for a loudness that is not finite (silent clips are played as they are).
float NormalisingGain(double lufs, double target = kTargetLoudness);

// What identifies one version of a sound file.
struct FileStamp {
  std::uintmax_t size = 0;
  std::int64_t modified = 0;  // modification time, in the file clock's ticks
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// None when the file cannot be looked at.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

class LoudnessCache {
 public:
  // Starts reading `file` (JSON) on a thread of its own ("sb-loudness"), so that a board's start
  // never waits for a long cache: every call below waits for that read to end first. A missing file
  // is an empty cache, an unreadable one is logged and replaced on the next save.
  explicit LoudnessCache(std::filesystem::path file);
  // Saves what changed.
  ~LoudnessCache();
  LoudnessCache(const LoudnessCache&) = delete;
  LoudnessCache& operator=(const LoudnessCache&) = delete;

  // The loudness measured for `path` when it still has `stamp` (-infinity for a silent clip).
  std::optional<double> Find(const std::string& path, const FileStamp& stamp) const;
  void Store(const std::string& path, const FileStamp& stamp, double lufs);
  // Writes the cache (through a temporary file renamed over it, creating the folder) when it
  // changed since it was read or last saved; a failure is logged and retried on the next save.
  void Save();

  const std::filesystem::path& file() const { return file_; }

 private:
  struct Entry {
    FileStamp stamp;
    double lufs;
  };
  // The reading thread's work: the file's entries, taken under the lock when they are all read.
  void Load();
  // Locks the cache once the file has been read.
  std::unique_lock<std::mutex> LockLoaded() const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  mutable std::condition_variable loadedSignal_;
  bool loaded_ = false;
  std::unordered_map<std::string, Entry> entries_;
  bool changed_ = false;
  std::thread loader_;  // started by the constructor once everything it touches is made
};

// Gives opened clips the gain that plays them at `target`.
class LoudnessNormaliser {
 public:
  explicit LoudnessNormaliser(std::shared_ptr<LoudnessCache> cache, double target = kTargetLoudness);

  // Sets the gain of `clip` (opened from a file, not yet decoded) from the cache and returns an
  // empty step, or returns the step for ClipDecoder::Submit that measures the clip in a pass over
  // its file (keeping no samples), stores the figure and sets the gain before the clip is ready.
  std::function<void(AudioClip&)> Prepare(AudioClip& clip) const;

 private:
  std::shared_ptr<LoudnessCache> cache_;
  double target_;
};

}  // namespace engine
