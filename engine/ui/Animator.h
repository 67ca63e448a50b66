// A component that plays the states of an animation file on its object and the objects below it.
// The UI system advances the live Animators at frame step 8; problems with the file, a state or a
// track are logged (once each), never thrown. Main thread only; the parsed file is shared read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/ui/AnimationClip.h"

namespace engine {

// `controller` is a resource path ("animations/BramblePopup", format in AnimationClip.h). The
// file's default state plays from its beginning whenever the Animator becomes live (so before its
// first Start, and again after each re-enabling). Each frame, before layout, the playhead moves by
// deltaTime x speed; a state shows its first key in the frame it starts. A state that does not
// loop ends on its last key and stops playing (and writing); a looping one wraps. Events call a
// method by name on the object (SendMessage) once each time the playhead passes them.
class Animator : public Behaviour {
 public:
  Animator() = default;
  ~Animator() override;

  std::string controller;
  float speed = 1.0f;  // negative counts as zero

  // Starts `state` from its beginning and shows its first key at once; an unknown state is an
  // error in the log naming the state and the file, and leaves what plays unchanged.
  void Play(std::string state);
  // A state runs: started and, unless it loops, not yet at its end.
  bool IsPlaying() const { return playing_; }
  // The state played last (still shown when it has ended), or "" before any.
  std::string currentState() const { return clip_ ? clip_->name : std::string(); }
  // The state played last, or null before any; valid while the controller stays the same.
  const AnimationClip* currentClip() const { return clip_; }
  // Where the playhead is in the current pass of the state, 0 .. 1 (1 once a non-looping state
  // has ended); 0 without a state.
  float normalizedTime() const;

  // Frame step 8 (the UI system): moves the playhead by deltaTime x speed, applies the tracks and
  // fires the events passed.
  void Advance(float deltaTime);

  // The Animators that are live now, in the order they became live.
  static const std::vector<Animator*>& Live();

  static void Describe(TypeBuilder<Animator>& type);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Loads the controller file when the field names another one than the one loaded.
  void EnsureLoaded();
  void Apply(const AnimationClip& clip, float time);
  // Fires the events whose playhead position lies in (eventCursor_, playhead_].
  void FireEvents(const AnimationClip& clip);
  void ReportOnce(const AnimationClip& clip, std::size_t track, const std::string& problem);
  std::string Where() const;

  std::string loadedFrom_;
  bool loadAttempted_ = false;
  std::shared_ptr<const AnimationController> states_;
  const AnimationClip* clip_ = nullptr;  // points into states_
  bool playing_ = false;
  bool justStarted_ = false;
  double playhead_ = 0;           // seconds since the state started, counting every pass of a loop
  double eventCursor_ = -1;       // events up to this playhead position have fired
  std::uint64_t generation_ = 0;  // increases with every Play: an event that plays stops the rest
  std::set<std::pair<std::string, std::size_t>> reported_;
};

}  // namespace engine
