// The mixer: a tree of groups (e.g. Master -> SFX, Music) loaded from a JSON mixer file, and
// named parameters in decibels each bound to one group's gain. The mixer owns its groups; the
// tree is fixed after loading. Set/GetFloat are for the main thread; a group's gain may be
// read from any thread (the audio thread reads it while mixing).
#pragma once

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A mixer file that cannot be read or is malformed; the message names the file and the problem.
class AudioMixerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AudioMixerGroup {
 public:
  AudioMixerGroup(std::string name, const AudioMixerGroup* parent);
  AudioMixerGroup(const AudioMixerGroup&) = delete;
  AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

  const std::string& name() const { return name_; }
  // Null for a root group.
  const AudioMixerGroup* parent() const { return parent_; }
  // Names from the root down, joined with '/': "Master/SFX".
  const std::string& path() const { return path_; }
  const std::vector<const AudioMixerGroup*>& children() const { return children_; }

  // This group's own linear gain (1 = unchanged). Lock-free; any thread.
  float gain() const { return gain_.load(std::memory_order_relaxed); }
  // The gain a voice routed here receives: this group's gain times every ancestor's.
  float EffectiveGain() const;

 private:
  friend class AudioMixer;
  void SetGain(float linear) { gain_.store(linear, std::memory_order_relaxed); }

  std::string name_;
  const AudioMixerGroup* parent_;
  std::string path_;
  std::vector<const AudioMixerGroup*> children_;
  std::atomic<float> gain_{1.0f};
  static_assert(std::atomic<float>::is_always_lock_free);
};

// Mixer file format (JSON):
//   { "name": "Main",                                   optional; defaults to the file's stem
//     "description": "...",                             optional, ignored
//     "groups": [ {"name": "Master", "children": [ {"name": "SFX"}, {"name": "Music"} ]} ],
//     "exposed": [ {"name": "MasterVol", "group": "Master", "value": 0}, ... ] }  optional
// Group names are non-empty, contain no '/', and are unique among siblings. An exposed
// parameter's "group" is a full path ("Master/SFX") or a trailing part of exactly one path
// ("SFX"); "value" is its initial level in dB within [kMinDecibels, kMaxDecibels]. Each group
// has at most one exposed parameter. Unknown keys are errors, so that typos do not pass silently.
class AudioMixer {
 public:
  static constexpr float kMinDecibels = -80.0f;
  static constexpr float kMaxDecibels = 20.0f;

  // Reads and parses a mixer file. Throws AudioMixerError naming `path`.
  static std::shared_ptr<AudioMixer> Load(const std::string& path);
  // Parses mixer JSON held in memory; `sourceName` names it in error messages.
  static std::shared_ptr<AudioMixer> Parse(std::string_view json, const std::string& sourceName);

  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  const std::string& name() const { return name_; }
  // Every group, parents before children, siblings in file order ("tree order").
  const std::vector<const AudioMixerGroup*>& groups() const { return order_; }
  // True if `group` belongs to this mixer.
  bool Owns(const AudioMixerGroup* group) const;

  // The groups whose path contains `subPath` as a whole run of path components, in tree order:
  // "SFX" matches "Master/SFX" (and any group below it), "Master" matches "Master" and every
  // group below it, "FX" matches nothing. Empty components (leading/trailing/double '/') are
  // ignored; an empty sub-path matches every group.
  std::vector<const AudioMixerGroup*> FindMatchingGroups(std::string_view subPath) const;

  // Sets an exposed parameter in dB (kept within [kMinDecibels, kMaxDecibels]) and its group's
  // gain to 10^(dB/20). False, changing nothing, if `name` is not exposed or `decibels` is NaN.
  bool SetFloat(std::string_view name, float decibels);
  // The parameter's current value in dB. False, leaving `out` untouched, if `name` is not exposed.
  bool GetFloat(std::string_view name, float& out) const;
  // Names of the exposed parameters in file order.
  std::vector<std::string> ExposedNames() const;

  static float DecibelsToGain(float decibels);

 private:
  struct Exposed {
    std::string name;
    AudioMixerGroup* group;
    float decibels;
  };
  class Parser;

  AudioMixer() = default;
  const Exposed* FindExposed(std::string_view name) const;
  Exposed* FindExposed(std::string_view name);

  std::string name_;
  std::vector<std::unique_ptr<AudioMixerGroup>> owned_;  // tree order
  std::vector<const AudioMixerGroup*> order_;            // same order, read-only view
  std::vector<Exposed> exposed_;
};

}  // namespace engine
