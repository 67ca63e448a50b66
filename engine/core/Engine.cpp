// The frame loop: hooks, routines, posted callbacks and the freeing of destroyed objects.
#include "engine/core/Engine.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Game time accumulates in steps of 1/60 s; the tolerance keeps a 0.1 s wait at six frames.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

// Require throws std::logic_error when no context is live. The reference stays bound to this
// context even if another one becomes current later.
Engine::Engine() : context_(Context::Require()) { context_.Provide(this); }

Engine::~Engine() {
  // Modules shut down first, while the scene still exists; the flag in Shutdown makes this
  // harmless if it already ran.
  Shutdown();
  // Tear the scene down with its hooks, so that singletons forget their instances.
  auto teardown = [this](std::vector<std::unique_ptr<SceneObject>>& list) {
    while (!list.empty()) Destroy(list.back().get());
  };
  teardown(roots_);
  teardown(keptRoots_);
  // OnDestroy hooks run here, before Withdraw, so they can still find this engine through its
  // context.
  FreeDestroyed();
  for (auto& slot : routines_)
    if (slot->handle) slot->handle.destroy();
  routines_.clear();
  context_.Withdraw(this);
}

void Engine::Guard(const char* what, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    Log::Error(std::string(what) + " failed: " + e.what());
  } catch (...) {
    Log::Error(std::string(what) + " failed with an unknown exception");
  }
}

void Engine::RunFrame(float dt, FrameKind kind) {
  ++frame_;
  time_ += dt;
  deltaTime_ = dt;
  // Iterating a copy lets a hook add or remove modules. A module added now joins next frame; one
  // removed now is still called until this frame ends, so it must live that long.
  const auto modules = modules_;
  for (auto* m : modules) Guard("Reading platform events", [m] { m->ReadPlatformEvents(); });
  if (kind == FrameKind::Normal) RunPosted();
  RunStarts();
  for (auto* m : modules) Guard("UI dispatch", [m] { m->DispatchUI(); });
  RunUpdates();
  ResumeRoutines(false);
  FreeDestroyed();
  for (auto* m : modules) Guard("Layout and drawing", [m] { m->LayoutAndDraw(); });
  ResumeRoutines(true);
  // End-of-frame routines may have destroyed objects after the first call, so the graveyard is
  // emptied again.
  FreeDestroyed();
  for (auto* m : modules) Guard("Store commit", [m] { m->Commit(); });
}

void Engine::RunFor(double seconds, float dt) {
  // The end is fixed once. From time 0, 0.1 s at 1/60 s leaves time_ near 0.0833 after five
  // frames, so a sixth runs. With a dt of zero only a quit request ends the loop.
  const double end = time_ + seconds - kTimeEpsilon;
  while (time_ < end && !quitRequested_) RunFrame(dt);
}

void Engine::Post(std::function<void()> callback) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(callback));
  // Holding the lock keeps SetWakeUp from replacing the function during the call. The function
  // must not call Post or SetWakeUp, because the mutex is not recursive.
  if (wakeUp_) wakeUp_();
}

void Engine::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(postMutex_);
  wakeUp_ = std::move(wakeUp);
}

void Engine::RunPosted() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(postMutex_);
    // Swapping the queue out lets callbacks run without the lock, so they may call Post
    // themselves; what they add waits for a later batch.
    batch.swap(posted_);
  }
  for (auto& callback : batch) Guard("Posted callback", callback);
}

void Engine::AddModule(EngineModule* module) { modules_.push_back(module); }

void Engine::RemoveModule(EngineModule* module) { std::erase(modules_, module); }

void Engine::Shutdown() {
  if (shutDown_) return;
  // Set before the hooks run, so a module that calls Shutdown again returns at once.
  shutDown_ = true;
  const auto modules = modules_;
  for (auto* m : modules) Guard("Shutdown", [m] { m->Shutdown(); });
}

void Engine::UnloadScene() {
  while (!roots_.empty()) Destroy(roots_.back().get());
}

// ---- Components and their hooks ----------------------------------------------------------------

void Engine::BeginCreation() { ++creationDepth_; }

void Engine::EndCreation() {
  // Only the call that brings the depth from 1 to 0 goes on; a call with no open batch is ignored.
  if (creationDepth_ == 0 || --creationDepth_ > 0) return;
  auto batch = std::move(pendingCreation_);
  pendingCreation_.clear();
  // All flags are cleared before any hook, since ComponentBecameLive ignores a component that is
  // still pending.
  for (auto* c : batch) c->pendingCreation_ = false;
  for (auto* c : batch)
    if (!c->destroyed_ && c->owner_->activeInHierarchy()) Awaken(c);
  // The conditions are tested again because an Awake above may have destroyed, deactivated or
  // disabled any component of the batch.
  for (auto* c : batch)
    if (!c->destroyed_ && c->owner_->activeInHierarchy() && c->enabledSelf()) ComponentBecameLive(c, true);
}

void Engine::RegisterComponent(Component* component) {
  component->slot_ = components_.size();
  components_.push_back(component);
  if (creationDepth_ > 0) {
    component->pendingCreation_ = true;
    pendingCreation_.push_back(component);
  } else if (component->owner_->activeInHierarchy()) {
    // A disabled component gets no hook here, not even Awake; that comes when it first becomes
    // live.
    ComponentBecameLive(component, component->enabledSelf());
  }
}

void Engine::Awaken(Component* c) {
  if (c->awoken_) return;
  // Set before the hook, so re-entry cannot run Awake twice. An Awake that throws still counts,
  // and OnDestroy will follow.
  c->awoken_ = true;
  Guard("Awake", [c] { c->Awake(); });
}

void Engine::ComponentBecameLive(Component* c, bool live) {
  if (c->destroyed_ && live) return;
  if (c->pendingCreation_) return;
  if (live && !c->live_) {
    Awaken(c);
    if (c->destroyed_ || !c->owner_->activeInHierarchy()) return;  // Awake may destroy itself
    c->live_ = true;
    Guard("OnEnable", [c] { c->OnEnable(); });
  } else if (!live && c->live_) {
    c->live_ = false;
    Guard("OnDisable", [c] { c->OnDisable(); });
    // Cancelling after OnDisable also catches routines that the hook itself started.
    CancelRoutines(c);
  }
}

void Engine::ComponentDestroyed(Component* c) {
  CancelRoutines(c);
  // The entry is nulled, not erased, so the indices used by RunStarts, RunUpdates and the other
  // components' slot_ stay valid.
  if (c->slot_ < components_.size() && components_[c->slot_] == c) components_[c->slot_] = nullptr;
  std::erase(pendingCreation_, c);
}

void Engine::ObjectDestroyed(std::unique_ptr<SceneObject> object) { graveyard_.push_back(std::move(object)); }

void Engine::RunStarts() {
  // Components added by a Start hook lie beyond n and wait for the next frame; RunUpdates skips
  // them until they have started.
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n && i < components_.size(); ++i) {
    auto* c = components_[i];
    if (c && c->live_ && !c->started_) {
      c->started_ = true;
      Guard("Start", [c] { c->Start(); });
    }
  }
}

void Engine::RunUpdates() {
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n && i < components_.size(); ++i) {
    auto* c = components_[i];
    if (c && c->live_ && c->started_) Guard("Update", [c] { c->Update(); });
  }
}

void Engine::FreeDestroyed() {
  // OnDestroy may destroy more objects, which land in the emptied graveyard, so this repeats until
  // none are left.
  while (!graveyard_.empty()) {
    auto batch = std::move(graveyard_);
    graveyard_.clear();
    auto notify = [](SceneObject& o) {
      for (auto& c : o.components_)
        if (c->awoken_) Guard("OnDestroy", [&c] { c->OnDestroy(); });
    };
    // Depth first in child order, on a stack of its own: trees made in code may be deeper than
    // the call stack.
    std::vector<std::pair<SceneObject*, std::size_t>> stack;
    for (auto& object : batch) {
      notify(*object);
      stack.emplace_back(object.get(), 0);
      while (!stack.empty()) {
        auto& [o, next] = stack.back();
        if (next >= o->children_.size()) {
          stack.pop_back();
          continue;
        }
        // The index advances before emplace_back below, which may reallocate the stack and
        // invalidate both references. For A with children B and C, and D under B, the order is A,
        // B, D, C.
        SceneObject* child = o->children_[next++].get();
        notify(*child);
        stack.emplace_back(child, 0);
      }
    }
    // Memory is released only after every hook of the batch has run.
    batch.clear();
  }
  // Compact the creation-ordered list once it holds many holes.
  const auto holes = std::count(components_.begin(), components_.end(), nullptr);
  // With 200 entries, 70 holes are left alone (140 is not above 200), while 110 trigger
  // compaction.
  if (holes > 64 && static_cast<std::size_t>(holes) * 2 > components_.size()) {
    std::erase(components_, nullptr);
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
  }
}

// ---- Routines ----------------------------------------------------------------------------------

RoutineId Engine::StartRoutine(Component* owner, Routine routine) {
  if (!owner->owner_ || !owner->owner_->activeInHierarchy() || owner->destroyed_) {
    Log::Error("Cannot start a routine on inactive object '" +
               (owner->owner_ ? owner->owner_->path() : std::string("?")) + "'");
    return 0;
  }
  auto handle = routine.Release();
  if (!handle) return 0;
  const RoutineId id = nextRoutineId_++;
  // Each slot has its own allocation, so the pointer below survives the vector growing when the
  // body starts further routines.
  routines_.push_back(std::make_unique<RoutineSlot>(RoutineSlot{id, handle, owner}));
  auto* slot = routines_.back().get();
  if (!Resume(*slot)) {
    if (slot->handle) slot->handle.destroy();
    slot->handle = {};
  }
  return id;
}

bool Engine::Resume(RoutineSlot& slot) {
  // While this is set, StopRoutine and CancelRoutines only mark the slot, because a coroutine
  // frame must not be destroyed while it executes. The false result then tells the caller to
  // destroy it.
  slot.running = true;
  slot.handle.resume();
  slot.running = false;
  return !slot.handle.done() && !slot.cancelled;
}

void Engine::StopRoutine(Component* owner, RoutineId id) {
  for (auto& slot : routines_)
    if (slot->id == id && slot->owner == owner) {
      slot->cancelled = true;
      if (!slot->running && slot->handle) {
        slot->handle.destroy();
        slot->handle = {};
      }
    }
}

void Engine::CancelRoutines(Component* owner) {
  for (auto& slot : routines_)
    if (slot->owner == owner && !slot->cancelled) {
      slot->cancelled = true;
      if (!slot->running && slot->handle) {
        slot->handle.destroy();
        slot->handle = {};
      }
    }
}

void Engine::ResumeRoutines(bool endOfFrame) {
  // Routines started during this pass have already run to their first wait and are not visited
  // until a later pass.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto* slot = routines_[i].get();
    if (slot->cancelled || !slot->handle) continue;
    auto& p = slot->handle.promise();
    bool ready = false;
    switch (p.wait) {
      case Routine::WaitKind::EndOfFrame: ready = endOfFrame; break;
      case Routine::WaitKind::NextFrame: ready = !endOfFrame && frame_ > p.frame; break;
      case Routine::WaitKind::Seconds:
        // Both tests must hold: even a wait of zero seconds lasts until a later frame than
        // p.frame.
        ready = !endOfFrame && frame_ > p.frame && time_ + kTimeEpsilon >= p.deadline;
        break;
      case Routine::WaitKind::Condition: ready = !endOfFrame && p.condition && p.condition(); break;
      case Routine::WaitKind::None: ready = !endOfFrame; break;
    }
    if (!ready) continue;
    // The old wait is cleared before resuming, because the body records its next one during
    // Resume.
    p.wait = Routine::WaitKind::None;
    p.condition = nullptr;
    if (!Resume(*slot) && slot->handle) {
      slot->handle.destroy();
      slot->handle = {};
    }
  }
  // Slots are dropped only after the loop, so its indices stay valid.
  std::erase_if(routines_, [](const auto& slot) { return !slot->handle; });
}

bool Engine::WantsFrame(double& nextDeadline) const {
  nextDeadline = -1;
  bool wants = false;
  {
    std::lock_guard lock(postMutex_);
    wants = !posted_.empty();
  }
  for (const auto& slot : routines_) {
    if (slot->cancelled || !slot->handle) continue;
    const auto& p = slot->handle.promise();
    switch (p.wait) {
      case Routine::WaitKind::NextFrame:
      case Routine::WaitKind::EndOfFrame:
      case Routine::WaitKind::None: wants = true; break;
      case Routine::WaitKind::Seconds:
        if (p.deadline <= time_ + kTimeEpsilon) wants = true;
        // Keeps the smallest deadline: 5.0 followed by 3.0 leaves 3.0.
        if (nextDeadline < 0 || p.deadline < nextDeadline) nextDeadline = p.deadline;
        break;
      case Routine::WaitKind::Condition:
        // Conditions are evaluated here as well as in ResumeRoutines, so they must not count on
        // one call per frame.
        if (p.condition && p.condition()) wants = true;
        break;
    }
  }
  return wants;
}

}  // namespace engine
