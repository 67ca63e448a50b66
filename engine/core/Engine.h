// The frame loop and the owner of the live scene. An Engine is made inside a live Context and is
// that context's engine until it goes; components reach it through Service<Engine>(). A frame runs, in order: platform
// events, posted callbacks, Start, UI pointer dispatch, Update, routines, freeing destroyed objects,
// layout/animation/drawing, end-of-frame routines, the preference store's commit. Main thread only, except Post.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

namespace engine {

// A subsystem that takes part in the frame (input, UI, audio, store, drawing). Each hook runs at
// its step of the frame; the engine does not own modules.
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void ReadPlatformEvents() {}  // step 1
  virtual void DispatchUI() {}          // step 4
  virtual void LayoutAndDraw() {}       // step 8
  virtual void Commit() {}              // step 10
  virtual void Shutdown() {}            // once, when the engine shuts down
};

// A catch-up frame only lets time slept pass before the frame that follows it at once: the callbacks
// posted meanwhile wait for that next frame, which runs at the time they came in, so that what they
// start (a sound and the wait for its end) keeps to real time.
enum class FrameKind { Normal, CatchUp };

class Engine {
 public:
  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // The context this engine serves (the one live when it was made).
  Context& context() const { return context_; }
  double time() const { return time_; }
  float deltaTime() const { return deltaTime_; }
  std::int64_t frameCount() const { return frame_; }

  // One frame of `dt` seconds of game time.
  void RunFrame(float dt, FrameKind kind = FrameKind::Normal);
  // Frames of `dt` until `seconds` of game time have passed (or the app has quit).
  void RunFor(double seconds, float dt = 1.0f / 60.0f);

  // Runs `callback` on the main thread at step 2 of the next frame, and wakes a loop asleep until
  // the next input (SetWakeUp). Any thread.
  void Post(std::function<void()> callback);
  // What Post calls to end such a sleep, on the posting thread and under the queue's lock, so it
  // must be quick and thread-safe; empty (the default) wakes nothing. Any thread.
  void SetWakeUp(std::function<void()> wakeUp);

  void AddModule(EngineModule* module);
  void RemoveModule(EngineModule* module);

  // Quit requests end the loop after the current frame; the runner checks quitRequested().
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Runs every module's Shutdown once (the store's final commit among them).
  void Shutdown();

  // Destroys every root object that is not kept across loads (a scene change).
  void UnloadScene();
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  const std::vector<std::unique_ptr<SceneObject>>& keptRoots() const { return keptRoots_; }

  // While a creation batch is open, new components get no hooks; closing the outermost batch
  // runs Awake on all of them, then OnEnable, in creation order.
  void BeginCreation();
  void EndCreation();

  // True when anything wants the next frame soon: a routine waiting for a frame or a deadline
  // reached, or for a condition that holds now (WaitUntil, a Task), posted callbacks.
  // `nextDeadline` receives the earliest routine deadline (game time),
  // or a negative value when none.
  bool WantsFrame(double& nextDeadline) const;
  std::size_t routineCount() const { return routines_.size(); }

  // Runs a hook, logging any exception it throws: one fault ends one step.
  static void Guard(const char* what, const std::function<void()>& step);

 private:
  friend class SceneObject;
  friend class Component;
  friend class Behaviour;
  friend void Destroy(SceneObject*);
  friend void DontDestroyOnLoad(SceneObject*);

  struct RoutineSlot {
    RoutineId id;
    Routine::Handle handle;
    Component* owner;
    bool cancelled = false;
    bool running = false;
  };

  void RegisterComponent(Component* component);
  void Awaken(Component* component);
  void ComponentBecameLive(Component* component, bool live);
  void ComponentDestroyed(Component* component);
  void ObjectDestroyed(std::unique_ptr<SceneObject> object);

  RoutineId StartRoutine(Component* owner, Routine routine);
  void StopRoutine(Component* owner, RoutineId id);
  void CancelRoutines(Component* owner);
  // Resumes one routine; answers false when it has ended and should be dropped.
  bool Resume(RoutineSlot& slot);
  void ResumeRoutines(bool endOfFrame);

  void RunStarts();
  void RunUpdates();
  void FreeDestroyed();
  void RunPosted();

  Context& context_;
  double time_ = 0;
  float deltaTime_ = 0;
  std::int64_t frame_ = 0;
  bool quitRequested_ = false;
  bool shutDown_ = false;
  int creationDepth_ = 0;

  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<std::unique_ptr<SceneObject>> keptRoots_;
  std::vector<std::unique_ptr<SceneObject>> graveyard_;
  std::vector<Component*> components_;  // creation order; null once destroyed
  std::vector<Component*> pendingCreation_;
  std::vector<std::unique_ptr<RoutineSlot>> routines_;
  RoutineId nextRoutineId_ = 1;
  std::vector<EngineModule*> modules_;

  mutable std::mutex postMutex_;
  std::deque<std::function<void()>> posted_;
  std::function<void()> wakeUp_;  // guarded by postMutex_
};

}  // namespace engine
