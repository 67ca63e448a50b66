// Animation files as data: named states, each a length, a loop flag, tracks of keyed values for one
// property of one object (by path below the animated object) and timed method calls. Parsing throws
// AnimationFileError naming the file and the key; the result is a plain value, safe to share read-only.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"

namespace engine {

class AnimationFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a track drives: "alpha" (the CanvasGroup's alpha), "position" (RectTransform
// anchoredPosition x, y), "scale" (Transform localScale x, y), "rotation" (z degrees), "active"
// (0 or 1: the object's active flag), "anchorsX" (RectTransform anchorMin x, anchorMax x: a
// move in fractions of the parent's width, the same on every screen width).
enum class AnimatedProperty { Alpha, Position, Scale, Rotation, Active, AnchorsX };

const char* PropertyName(AnimatedProperty property);
// How many numbers one key of the property holds after its time (1 or 2).
int ValueCount(AnimatedProperty property);

struct AnimationKey {
  float time = 0;
  std::array<float, 2> value{};
};

struct AnimationTrack {
  std::string path;  // "" is the animated object itself
  AnimatedProperty property = AnimatedProperty::Alpha;
  std::vector<AnimationKey> keys;  // at least one, times non-decreasing

  // The value at `time`: the first key before it, the last after it, linear in between; "active"
  // steps (the latest key at or before `time`).
  std::array<float, 2> Sample(float time) const;
};

struct AnimationEvent {
  float time = 0;
  std::string method;
  MessageArg arg;  // monostate when the event gives none
};

struct AnimationClip {
  std::string name;
  float length = 0;  // seconds; when absent in the file, the latest key or event time
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;  // sorted by time, all within [0, length]
};

// An animation file:
// { "states": { "FadeIn": { "length": 0.3, "loop": false,
//       "tracks": [ { "path": "Window", "property": "scale", "keys": [[0, 0.9, 0.9], [0.3, 1, 1]] } ],
//       "events": [ [0.3, "OnShown"], [0.1, "Say", "hello"] ] } },
//   "default": "FadeIn" }
// "length" defaults to the latest key or event time, "loop" to false, "path" to "" (the animated
// object); an event may carry one argument (bool, number or text). Unknown keys are errors.
struct AnimationController {
  std::map<std::string, AnimationClip, std::less<>> states;
  std::string defaultState;  // empty when the file names none

  const AnimationClip* Find(std::string_view state) const;

  // Reads an animation file's document; `file` names it in error messages.
  static AnimationController Parse(const nlohmann::json& document, std::string_view file);
};

}  // namespace engine
