// Animator: loading the file, the playhead, applying tracks and firing events.
#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Game time adds up frame steps of float seconds; a state whose playhead is this close to its end
// has ended, and an event this close to the playhead has been passed.
constexpr double kEpsilon = 1e-6;
// A frame longer than this many passes of a loop fires the events of the last passes only.
constexpr double kMaxEventPasses = 4;

// The enabled Animators of the current context, in the order they were enabled.
const PerContext<std::vector<Animator*>> gLive;
std::vector<Animator*>& LiveList() { return gLive.get(); }

// The playhead within the current pass.
float PassTime(const AnimationClip& clip, double playhead) {
  if (!clip.loop) return static_cast<float>(std::min(playhead, static_cast<double>(clip.length)));
  const double length = clip.length;
  double t = std::fmod(playhead, length);
  if (length - t < kEpsilon) t = 0;
  return static_cast<float>(t);
}

}  // namespace

Animator::~Animator() { std::erase(LiveList(), this); }

const std::vector<Animator*>& Animator::Live() { return LiveList(); }

void Animator::OnEnable() {
  LiveList().push_back(this);
  EnsureLoaded();
  if (states_ && !states_->defaultState.empty()) Play(states_->defaultState);
}

void Animator::OnDisable() { std::erase(LiveList(), this); }

std::string Animator::Where() const {
  return "Animator on '" + (gameObject() ? gameObject()->path() : std::string("?")) + "'";
}

void Animator::EnsureLoaded() {
  if (loadAttempted_ && loadedFrom_ == controller) return;
  loadAttempted_ = true;
  loadedFrom_ = controller;
  states_.reset();
  clip_ = nullptr;
  playing_ = false;
  reported_.clear();
  if (controller.empty()) return;
  auto* resources = Service<Resources>();
  if (!resources) {
    Log::Error(Where() + ": no resources are loaded to read animation file \"" + controller + "\"");
    return;
  }
  try {
    const auto document = resources->LoadJson(controller);
    states_ = std::make_shared<const AnimationController>(AnimationController::Parse(*document, controller));
  } catch (const std::exception& e) {
    Log::Error(Where() + ": " + e.what());
  }
}

void Animator::Play(std::string state) {
  EnsureLoaded();
  if (!states_) {
    Log::Error(Where() + ": cannot play state \"" + state + "\": " +
               (controller.empty() ? std::string("no controller is set")
                                   : "animation file \"" + controller + "\" did not load"));
    return;
  }
  const auto* clip = states_->Find(state);
  if (!clip) {
    Log::Error(Where() + ": no state \"" + state + "\" in animation file \"" + controller + "\"");
    return;
  }
  clip_ = clip;
  playing_ = true;
  justStarted_ = true;
  playhead_ = 0;
  eventCursor_ = -1;
  ++generation_;
  Apply(*clip, 0);
}

float Animator::normalizedTime() const {
  if (!clip_) return 0;
  if (clip_->length <= 0) return playing_ ? 0.0f : 1.0f;
  return PassTime(*clip_, playhead_) / clip_->length;
}

void Animator::Advance(float deltaTime) {
  if (!playing_ || !clip_) return;
  // An event may load another file; keep this one's states alive until the step is done.
  const auto keep = states_;
  const AnimationClip& clip = *clip_;
  const double step = justStarted_ ? 0.0 : static_cast<double>(deltaTime) * std::max(0.0f, speed);
  justStarted_ = false;
  playhead_ += step;
  if (!clip.loop && playhead_ + kEpsilon >= clip.length) {
    playhead_ = clip.length;
    playing_ = false;
  }
  Apply(clip, PassTime(clip, playhead_));
  FireEvents(clip);
}

void Animator::FireEvents(const AnimationClip& clip) {
  double from = eventCursor_;
  const double to = playhead_;
  eventCursor_ = to;
  if (clip.events.empty() || !gameObject()) return;
  const auto generation = generation_;
  // Event positions on the playhead: one per pass of a loop, once for a state that does not loop.
  double firstPass = 0, lastPass = 0;
  if (clip.loop) {
    const double length = clip.length;
    from = std::max(from, to - length * kMaxEventPasses);
    firstPass = std::floor(std::max(from, 0.0) / length);
    lastPass = std::floor((to + kEpsilon) / length);
  }
  for (double pass = firstPass; pass <= lastPass; ++pass)
    for (const auto& event : clip.events) {
      const double at = pass * clip.length + event.time;
      if (at <= from + kEpsilon || at > to + kEpsilon) continue;
      gameObject()->SendMessage(event.method, event.arg);
      // The handler played another state, or switched this Animator off: the rest belongs to no one.
      if (generation_ != generation || !isActiveAndEnabled()) return;
    }
}

void Animator::Apply(const AnimationClip& clip, float time) {
  auto* self = gameObject();
  if (!self) return;
  for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
    const auto& track = clip.tracks[i];
    SceneObject* target = self;
    if (!track.path.empty()) {
      auto* t = self->transform().Find(track.path);
      target = t ? &t->gameObject() : nullptr;
    }
    if (!target) {
      ReportOnce(clip, i, "no object \"" + track.path + "\" below it");
      continue;
    }
    const auto v = track.Sample(time);
    switch (track.property) {
      case AnimatedProperty::Alpha:
        if (auto* group = target->GetComponent<CanvasGroup>()) group->alpha = v[0];
        else ReportOnce(clip, i, "object '" + target->path() + "' has no CanvasGroup for \"alpha\"");
        break;
      case AnimatedProperty::Position:
        if (auto* rect = target->GetComponent<RectTransform>()) rect->anchoredPosition = {v[0], v[1]};
        else ReportOnce(clip, i, "object '" + target->path() + "' has no RectTransform for \"position\"");
        break;
      case AnimatedProperty::AnchorsX:
        if (auto* rect = target->GetComponent<RectTransform>()) {
          rect->anchorMin.x = v[0];
          rect->anchorMax.x = v[1];
        } else {
          ReportOnce(clip, i, "object '" + target->path() + "' has no RectTransform for \"anchorsX\"");
        }
        break;
      case AnimatedProperty::Scale:
        target->transform().localScale.x = v[0];
        target->transform().localScale.y = v[1];
        break;
      case AnimatedProperty::Rotation: target->transform().localRotation = Quaternion::AngleZ(v[0]); break;
      case AnimatedProperty::Active: {
        const bool active = v[0] >= 0.5f;
        if (target->activeSelf() != active) target->SetActive(active);
        break;
      }
    }
  }
}

void Animator::ReportOnce(const AnimationClip& clip, std::size_t track, const std::string& problem) {
  if (!reported_.emplace(clip.name, track).second) return;
  Log::Error(Where() + ": state \"" + clip.name + "\" of animation file \"" + controller + "\", track " +
             std::to_string(track) + ": " + problem + "; the track is skipped");
}

void Animator::Describe(TypeBuilder<Animator>& type) {
  type.Field("controller", &Animator::controller).Field("speed", &Animator::speed).Method("Play", &Animator::Play);
}

}  // namespace engine
