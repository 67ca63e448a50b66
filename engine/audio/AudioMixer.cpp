// Mixer file parsing (nlohmann-json), group path matching and the exposed dB parameters.
// Loading runs on the main thread; afterwards only group gains change, through atomics.
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::json;

// Splits "a//b/" into {"a", "b"}.
std::vector<std::string_view> SplitPath(std::string_view path) {
  // The parts are views into the caller's characters, so the string behind `path` must outlive the
  // result.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    // After the last slash find returns npos, which min turns into the path's length. The final
    // piece is then cut like the others, and `start` moves one past the end, which stops the loop.
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool ContainsRun(const std::vector<std::string_view>& whole, const std::vector<std::string_view>& run) {
  if (run.size() > whole.size()) return false;
  // Compares whole components at each offset where the run still fits: a run of 2 in a path of 3
  // is tried at 0 and 1. An empty run is equal at once, which is how an empty sub-path comes to
  // match.
  for (std::size_t i = 0; i + run.size() <= whole.size(); ++i)
    if (std::equal(run.begin(), run.end(), whole.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  return false;
}

bool EndsWithRun(const std::vector<std::string_view>& whole, const std::vector<std::string_view>& run) {
  // The size test has to come first, because std::equal reads as many components from `whole` as
  // `run` has. An empty run gives true, so ResolveGroup rules it out before calling.
  return run.size() <= whole.size() && std::equal(run.rbegin(), run.rend(), whole.rbegin());
}

// "mixers/Main.mixer.json" -> "Main".
std::string StemOf(const std::string& sourceName) {
  std::string stem = std::filesystem::path(sourceName).filename().string();
  for (std::string_view suffix : {".json", ".mixer"})
    if (stem.size() > suffix.size() && stem.ends_with(suffix)) stem.resize(stem.size() - suffix.size());
  return stem;
}

}  // namespace

// path_ reads the member name_, not the parameter, which has been moved from by then; this relies
// on name_ being declared before path_. The parent must already be complete, since its path is
// copied in here.
AudioMixerGroup::AudioMixerGroup(std::string name, const AudioMixerGroup* parent)
    : name_(std::move(name)), parent_(parent), path_(parent ? parent->path() + "/" + name_ : name_) {}

// Walks the parent links up to the root, so a gain of 0.5 under a root at 0.5 gives 0.25. Each
// gain is a separate relaxed load, so a change made during the walk may or may not be included.
float AudioMixerGroup::EffectiveGain() const {
  float gain = 1.0f;
  for (const AudioMixerGroup* g = this; g; g = g->parent_) gain *= g->gain();
  return gain;
}

// Builds a mixer from JSON, collecting the location of each value for error messages.
class AudioMixer::Parser {
 public:
  // Keeps references to both arguments, so they must outlive the parser; Parse uses it as a
  // temporary within one statement.
  Parser(AudioMixer& mixer, const std::string& source) : mixer_(mixer), source_(source) {}

  // Fills the mixer step by step and throws at the first problem, which leaves it half built.
  // Parse holds the only pointer to it at that time, so a caller never receives such a mixer.
  void Run(std::string_view text) {
    Json root;
    try {
      root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {  // a syntax error, or a number no double holds
      Fail("", std::string("not valid JSON: ") + e.what());
    }
    // Tested before the keys, as a top-level array would otherwise be reported as having an
    // unknown key "0".
    if (!root.is_object()) Fail("", "expected a JSON object at the top level");
    CheckKeys(root, "", {"name", "description", "groups", "exposed"});

    mixer_.name_ = StemOf(source_);
    if (root.contains("name")) {
      if (!root["name"].is_string() || root["name"].get<std::string>().empty())
        Fail("name", "expected a non-empty string");
      mixer_.name_ = root["name"].get<std::string>();
    }
    if (root.contains("description") && !root["description"].is_string()) Fail("description", "expected a string");

    if (!root.contains("groups")) Fail("groups", "missing; expected an array of groups");
    ParseGroupList(root["groups"], "groups", nullptr);
    // An empty array passes ParseGroupList, which has to accept one for "children", so the top
    // level is checked here.
    if (mixer_.owned_.empty()) Fail("groups", "expected at least one group");

    // Comes after the whole tree is built, because a short group reference can only be judged
    // unique against all the groups.
    if (root.contains("exposed")) ParseExposed(root["exposed"]);
  }

 private:
  [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
    // Gives messages such as "mixer file 'Main.mixer.json': groups[0].name: expected a group name
    // (a string)"; an empty `where` drops the middle part.
    throw AudioMixerError("mixer file '" + source_ + "': " + (where.empty() ? "" : where + ": ") + problem);
  }

  void CheckKeys(const Json& object, const std::string& where, std::initializer_list<std::string_view> allowed) const {
    for (const auto& [key, value] : object.items()) {
      if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
      std::string list;
      for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      Fail(where.empty() ? key : where + "." + key, "unknown key; expected one of " + list);
    }
  }

  // Adds each group before descending into its children, which produces the tree order that owned_
  // and order_ share: Master, Master/SFX, Master/Music. `parent` is null for the top-level list.
  void ParseGroupList(const Json& list, const std::string& where, AudioMixerGroup* parent) {
    if (!list.is_array()) Fail(where, "expected an array of groups");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      const Json& entry = list[i];
      if (!entry.is_object()) Fail(at, "expected an object with a \"name\"");
      CheckKeys(entry, at, {"name", "children"});
      if (!entry.contains("name") || !entry["name"].is_string()) Fail(at + ".name", "expected a group name (a string)");
      const std::string name = entry["name"].get<std::string>();
      // A slash inside a name would make group "a/b" indistinguishable by path from a group "b"
      // under "a".
      if (name.empty() || name.find('/') != std::string::npos)
        Fail(at + ".name", "'" + name + "' is not a valid group name (non-empty, no '/')");

      // Joined exactly as the group's constructor does it, so that a duplicate is found before
      // anything is added. The same name under different parents passes, since the paths differ.
      const std::string path = parent ? parent->path() + "/" + name : name;
      for (const auto& existing : mixer_.owned_)
        if (existing->path() == path) Fail(at + ".name", "duplicate group '" + path + "'");

      auto group = std::make_unique<AudioMixerGroup>(name, parent);
      // The raw pointer stays good while owned_ grows: the vector moves its unique_ptrs, not the
      // groups they point to.
      AudioMixerGroup* raw = group.get();
      mixer_.owned_.push_back(std::move(group));
      mixer_.order_.push_back(raw);
      if (parent) parent->children_.push_back(raw);
      if (entry.contains("children")) ParseGroupList(entry["children"], at + ".children", raw);
    }
  }

  // An exact path wins before trailing parts are tried. With groups "SFX" and "Master/SFX", the
  // reference "SFX" therefore means the root group and is not ambiguous.
  AudioMixerGroup* ResolveGroup(const std::string& ref, const std::string& where) const {
    for (const auto& g : mixer_.owned_)
      if (g->path() == ref) return g.get();
    const auto run = SplitPath(ref);
    AudioMixerGroup* found = nullptr;
    for (const auto& g : mixer_.owned_) {
      // A reference such as "" or "/" has no components and would count as the end of every path;
      // skipping it leads to the "no group" error.
      if (run.empty() || !EndsWithRun(SplitPath(g->path()), run)) continue;
      if (found)
        Fail(where,
             "group '" + ref + "' is ambiguous ('" + found->path() + "' and '" + g->path() + "'); give the full path");
      found = g.get();
    }
    if (!found) Fail(where, "no group '" + ref + "'");
    return found;
  }

  void ParseExposed(const Json& list) {
    if (!list.is_array()) Fail("exposed", "expected an array of parameters");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = "exposed[" + std::to_string(i) + "]";
      const Json& entry = list[i];
      if (!entry.is_object()) Fail(at, "expected an object with \"name\", \"group\", \"value\"");
      CheckKeys(entry, at, {"name", "group", "value"});
      if (!entry.contains("name") || !entry["name"].is_string() || entry["name"].get<std::string>().empty())
        Fail(at + ".name", "expected a non-empty parameter name");
      const std::string name = entry["name"].get<std::string>();
      if (mixer_.FindExposed(name)) Fail(at + ".name", "duplicate parameter '" + name + "'");
      if (!entry.contains("group") || !entry["group"].is_string())
        Fail(at + ".group", "expected the path of a group (a string)");
      AudioMixerGroup* group = ResolveGroup(entry["group"].get<std::string>(), at + ".group");
      // Two parameters on one group would overwrite each other's gain while each went on reporting
      // its own decibels.
      for (const auto& other : mixer_.exposed_)
        if (other.group == group)
          Fail(at + ".group", "group '" + group->path() + "' is already bound to '" + other.name + "'");

      float decibels = 0.0f;
      if (entry.contains("value")) {
        if (!entry["value"].is_number()) Fail(at + ".value", "expected a number (dB)");
        const double value = entry["value"].get<double>();
        // Checked as a double, before narrowing to float. Unlike SetFloat, which clamps, loading
        // refuses a value out of range.
        if (!(value >= kMinDecibels && value <= kMaxDecibels)) {
          std::ostringstream range;
          range << value << " dB is outside [" << kMinDecibels << ", " << kMaxDecibels << "]";
          Fail(at + ".value", range.str());
        }
        decibels = static_cast<float>(value);
      }
      mixer_.exposed_.push_back({name, group, decibels});
      // Sets the gain along with the stored decibels, so that GetFloat and the group agree from
      // the start.
      group->SetGain(DecibelsToGain(decibels));
    }
  }

  AudioMixer& mixer_;
  const std::string& source_;
};

std::shared_ptr<AudioMixer> AudioMixer::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AudioMixerError("mixer file '" + path + "': cannot be opened for reading");
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file is not a read error: it yields empty text, which Parse then rejects as invalid
  // JSON.
  if (in.bad()) throw AudioMixerError("mixer file '" + path + "': read error");
  return Parse(text.str(), path);
}

std::shared_ptr<AudioMixer> AudioMixer::Parse(std::string_view json, const std::string& sourceName) {
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<AudioMixer> mixer(new AudioMixer());
  Parser(*mixer, sourceName).Run(json);
  return mixer;
}

bool AudioMixer::Owns(const AudioMixerGroup* group) const {
  // Compares addresses without following them, so null or another mixer's group just gives false.
  return std::find(order_.begin(), order_.end(), group) != order_.end();
}

std::vector<const AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
  const auto run = SplitPath(subPath);
  std::vector<const AudioMixerGroup*> matches;
  for (const AudioMixerGroup* g : order_)
    if (ContainsRun(SplitPath(g->path()), run)) matches.push_back(g);
  return matches;
}

const AudioMixer::Exposed* AudioMixer::FindExposed(std::string_view name) const {
  for (const Exposed& e : exposed_)
    if (e.name == name) return &e;
  return nullptr;
}

// The pointer refers to an element of exposed_, so it holds only while that vector does not grow,
// which it does only during loading.
AudioMixer::Exposed* AudioMixer::FindExposed(std::string_view name) {
  for (Exposed& e : exposed_)
    if (e.name == name) return &e;
  return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
  Exposed* exposed = FindExposed(name);
  // NaN has to be caught here because std::clamp would let it through. Infinities are clamped:
  // +infinity becomes 20 dB, a gain of 10. The lower end, -80 dB, is a gain of 0.0001 and not full
  // silence.
  if (!exposed || std::isnan(decibels)) return false;
  exposed->decibels = std::clamp(decibels, kMinDecibels, kMaxDecibels);
  exposed->group->SetGain(DecibelsToGain(exposed->decibels));
  return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& out) const {
  const Exposed* exposed = FindExposed(name);
  if (!exposed) return false;
  // Returns the stored decibels rather than converting the gain back, so there is no rounding;
  // after SetFloat with 35 it gives 20.
  out = exposed->decibels;
  return true;
}

std::vector<std::string> AudioMixer::ExposedNames() const {
  std::vector<std::string> names;
  for (const Exposed& e : exposed_) names.push_back(e.name);
  return names;
}

// The divisor 20 is the one for amplitudes: 0 dB gives 1, 20 dB gives 10 and -20 dB gives 0.1.
float AudioMixer::DecibelsToGain(float decibels) { return std::pow(10.0f, decibels / 20.0f); }

}  // namespace engine
