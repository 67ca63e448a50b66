// Reading animation files, strictly (unknown keys are typos), and sampling their tracks.
#include "engine/ui/AnimationClip.h"

#include <algorithm>
#include <initializer_list>

#include "engine/reflect/FieldTraits.h"

namespace engine {
namespace {

// Turns a JSON document into an AnimationController and computes track values at a given time.
// Parse hands each entry of "states" to Reader::State, which calls Track and Event for the parts.
// The first problem throws AnimationFileError with its location, so a controller is returned only
// when the whole document has passed. The property table drives both the parsing of keys and the
// lookups by PropertyName and ValueCount. Sample searches the keys by time and relies on the
// ascending order that Track enforces.
struct PropertyEntry {
  const char* name;
  AnimatedProperty property;
  int values;
};

// A property without a row here cannot be read from a file. The error texts in Track list the same
// names by hand and must be kept in step.
constexpr PropertyEntry kProperties[] = {
    {"alpha", AnimatedProperty::Alpha, 1},   {"position", AnimatedProperty::Position, 2},
    {"scale", AnimatedProperty::Scale, 2},   {"rotation", AnimatedProperty::Rotation, 1},
    {"active", AnimatedProperty::Active, 1}, {"anchorsX", AnimatedProperty::AnchorsX, 2},
};

// Builds the messages: `animation file "animations/X": states.FadeIn.tracks[0]: what`.
class Reader {
 public:
  explicit Reader(std::string_view file) : file_(file) {}

  // An empty `where` stands for the document itself and drops out of the message along with its
  // colon.
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw AnimationFileError("animation file \"" + file_ + "\": " + (where.empty() ? "" : where + ": ") + what);
  }

  // Stops at the first unknown key. For a state with "lenght" the message ends: unknown key
  // "lenght" (expected length, loop, tracks, events).
  void OnlyKeys(const nlohmann::json& object, std::initializer_list<const char*> allowed,
                const std::string& where) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; });
      if (known) continue;
      std::string list;
      for (const char* k : allowed) list += (list.empty() ? "" : ", ") + std::string(k);
      Fail(where, "unknown key \"" + it.key() + "\" (expected " + list + ")");
    }
  }

  const nlohmann::json& Object(const nlohmann::json& j, const std::string& where) const {
    if (!j.is_object()) Fail(where, "expected an object, found " + JsonTypeName(j));
    return j;
  }

  const nlohmann::json& Array(const nlohmann::json& j, const std::string& where) const {
    if (!j.is_array()) Fail(where, "expected an array, found " + JsonTypeName(j));
    return j;
  }

  float Number(const nlohmann::json& j, const std::string& where) const {
    if (!j.is_number()) Fail(where, "expected a number, found " + JsonTypeName(j));
    return j.get<float>();
  }

  // "path" may be left out; "property" and a non-empty "keys" are required. State counts on the
  // latter when it takes the last key of each track.
  AnimationTrack Track(const nlohmann::json& j, const std::string& where) const {
    Object(j, where);
    OnlyKeys(j, {"path", "property", "keys"}, where);
    AnimationTrack track;
    if (auto it = j.find("path"); it != j.end()) {
      if (!it->is_string()) Fail(where + ".path", "expected a text, found " + JsonTypeName(*it));
      track.path = it->get<std::string>();
    }
    const auto property = j.find("property");
    if (property == j.end() || !property->is_string())
      Fail(where + ".property", "expected one of alpha, position, scale, rotation, active, anchorsX");
    const auto* entry = std::find_if(std::begin(kProperties), std::end(kProperties),
                                     [&](const PropertyEntry& e) { return *property == e.name; });
    if (entry == std::end(kProperties))
      Fail(where + ".property", "unknown property " + JsonTypeName(*property) +
                                    " (expected alpha, position, scale, rotation, active, anchorsX)");
    track.property = entry->property;
    const auto keys = j.find("keys");
    if (keys == j.end() || !keys->is_array() || keys->empty())
      Fail(where + ".keys", "expected a non-empty array of keys");
    const std::string shape = entry->values == 1 ? "[time, value]" : "[time, x, y]";
    for (std::size_t i = 0; i < keys->size(); ++i) {
      const auto& k = (*keys)[i];
      const std::string at = where + ".keys[" + std::to_string(i) + "]";
      // One element for the time plus the property's values: scale has 2 values, so [0.5, 1, 1]
      // fits and [0.5, 1] is refused. The check also keeps the indexing below within the array.
      if (!k.is_array() || k.size() != static_cast<std::size_t>(entry->values + 1))
        Fail(at, "expected " + shape + " for " + entry->name + ", found " + JsonTypeName(k));
      AnimationKey key;
      key.time = Number(k[0], at);
      for (int v = 0; v < entry->values; ++v) key.value[v] = Number(k[v + 1], at);
      if (key.time < 0) Fail(at, "a key time must not be negative");
      // Equal times are allowed and make a jump. With two keys at 1.0, Sample moves towards the
      // first one before 1.0 and returns the second from 1.0 on.
      if (!track.keys.empty() && key.time < track.keys.back().time) Fail(at, "key times must not decrease");
      track.keys.push_back(key);
    }
    return track;
  }

  // The size and type checks come first, so the reads below cannot miss. Without a third element
  // `arg` keeps its initial value.
  AnimationEvent Event(const nlohmann::json& j, const std::string& where) const {
    if (!j.is_array() || j.size() < 2 || j.size() > 3 || !j[0].is_number() || !j[1].is_string())
      Fail(where, "expected [time, \"Method\"] or [time, \"Method\", argument], found " + JsonTypeName(j));
    AnimationEvent event;
    event.time = j[0].get<float>();
    event.method = j[1].get<std::string>();
    if (j.size() == 3) {
      const auto& a = j[2];
      // The order of the tests matters: is_number() is also true for integers, so integers are
      // picked out first. 3 arrives as an int, 3.0 as a float.
      if (a.is_boolean()) event.arg = a.get<bool>();
      else if (a.is_number_integer()) event.arg = a.get<int>();
      else if (a.is_number()) event.arg = a.get<float>();
      else if (a.is_string()) event.arg = a.get<std::string>();
      else Fail(where, "the argument must be a bool, a number or a text, found " + JsonTypeName(a));
    }
    return event;
  }

  AnimationClip State(const std::string& name, const nlohmann::json& j) const {
    const std::string where = "states." + name;
    Object(j, where);
    OnlyKeys(j, {"length", "loop", "tracks", "events"}, where);
    AnimationClip clip;
    clip.name = name;
    if (auto it = j.find("tracks"); it != j.end()) {
      Array(*it, where + ".tracks");
      for (std::size_t i = 0; i < it->size(); ++i)
        clip.tracks.push_back(Track((*it)[i], where + ".tracks[" + std::to_string(i) + "]"));
    }
    if (auto it = j.find("events"); it != j.end()) {
      Array(*it, where + ".events");
      for (std::size_t i = 0; i < it->size(); ++i)
        clip.events.push_back(Event((*it)[i], where + ".events[" + std::to_string(i) + "]"));
    }
    // Stable, so events at the same time keep their order in the file.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    if (auto it = j.find("loop"); it != j.end()) {
      if (!it->is_boolean()) Fail(where + ".loop", "expected true or false, found " + JsonTypeName(*it));
      clip.loop = it->get<bool>();
    }
    if (auto it = j.find("length"); it != j.end()) {
      clip.length = Number(*it, where + ".length");
      if (clip.length < 0) Fail(where + ".length", "must not be negative");
    } else {
      // The last key is the latest, since times never decrease. With tracks ending at 0.5 and an
      // event at 0.8 the length becomes 0.8.
      for (const auto& t : clip.tracks) clip.length = std::max(clip.length, t.keys.back().time);
      for (const auto& e : clip.events) clip.length = std::max(clip.length, e.time);
    }
    // Catches an explicit 0 as well as a derived one, for instance when all keys sit at time 0.
    if (clip.loop && clip.length <= 0) Fail(where, "a looping state needs a length above zero");
    // Possible only now that the length is settled. An event exactly at the end is accepted; with
    // "length" 0.5, one at 0.8 is refused. Track keys beyond the length are not rejected.
    for (const auto& e : clip.events)
      if (e.time < 0 || e.time > clip.length)
        Fail(where + ".events", "event \"" + e.method + "\" lies outside the state's length");
    return clip;
  }

 private:
  std::string file_;
};

}  // namespace

// The result is a string literal, so it stays valid for the whole run; "?" answers a value that
// has no table row.
const char* PropertyName(AnimatedProperty property) {
  for (const auto& e : kProperties)
    if (e.property == property) return e.name;
  return "?";
}

int ValueCount(AnimatedProperty property) {
  for (const auto& e : kProperties)
    if (e.property == property) return e.values;
  return 1;
}

// Interpolates linearly between the neighbouring keys and holds the first and last values outside
// them. With keys (0, 0) and (2, 10), time 0.5 gives f = 0.25 and the value 2.5. No keys give
// zeros.
std::array<float, 2> AnimationTrack::Sample(float time) const {
  if (keys.empty()) return {};
  // The first key after `time`.
  const auto next =
      std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimationKey& k) { return t < k.time; });
  if (next == keys.begin()) return keys.front().value;
  const auto& a = *std::prev(next);
  // Active switches in steps: it keeps the earlier key's value until the next key is reached,
  // never a fraction in between.
  if (next == keys.end() || property == AnimatedProperty::Active) return a.value;
  const auto& b = *next;
  const float f = (time - a.time) / (b.time - a.time);  // b.time > a.time: `next` is strictly later
  return {a.value[0] + (b.value[0] - a.value[0]) * f, a.value[1] + (b.value[1] - a.value[1]) * f};
}

// The pointer refers into `states` and is valid only while that entry exists; null means there is
// no such state.
const AnimationClip* AnimationController::Find(std::string_view state) const {
  auto it = states.find(state);
  return it == states.end() ? nullptr : &it->second;
}

// "states" is required but may be an empty object, and "default" is optional.
AnimationController AnimationController::Parse(const nlohmann::json& document, std::string_view file) {
  const Reader r(file);
  r.Object(document, "");
  r.OnlyKeys(document, {"states", "default"}, "");
  const auto states = document.find("states");
  if (states == document.end()) r.Fail("", "has no \"states\"");
  r.Object(*states, "states");
  AnimationController out;
  for (auto it = states->begin(); it != states->end(); ++it)
    out.states.emplace(it.key(), r.State(it.key(), it.value()));
  if (auto it = document.find("default"); it != document.end()) {
    if (!it->is_string()) r.Fail("default", "expected the name of a state, found " + JsonTypeName(*it));
    out.defaultState = it->get<std::string>();
    // Checked after all states are read, so the position of "default" in the file does not matter.
    if (!out.Find(out.defaultState)) r.Fail("default", "no state \"" + out.defaultState + "\"");
  }
  return out;
}

}  // namespace engine
