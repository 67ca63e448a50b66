// The window loop with frames on demand: while nothing moves it sleeps until the next window event,
// routine deadline or posted callback (Engine::Post wakes it; nothing else does, and it never looks
// for work of its own accord) and draws nothing; while something moves (a routine due, an animation, a
// held button, a frame that still changed the picture, recent input) it runs frames paced by the
// display, waiting for window input until the next present is due, so that input never waits for
// the pacing: a frame for it runs at once. Game time follows real time: a busy frame advances by
// the real time since the last one (capped), the time slept is caught up in a frame of its own. It
// is the one place where the window's events enter the engine: it takes them all as they come,
// and each frame hands the input module those up to the next press or release of the button, so a
// press and its release that came together reach two frames, run one after the other. It runs
// interactively until the window closes, or drives the Runtime's frames (RunFrame, RunFor: a
// script's wait sleeps the same way); a Runtime with a window keeps one of its own for that. The
// pure decisions are exposed for tests. Main thread only; the Runtime is not owned and must outlive
// the loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "engine/runtime/Runtime.h"
#include "engine/video/VideoBackend.h"

namespace engine {

enum class FramePolicy { OnDemand, Continuous };

// The longest game-time step of a busy frame: a stall never turns into a jump.
inline constexpr float kMaxFrameStep = 0.1f;
// The step of the frame that delivers input after a sleep (the sleep itself goes in a frame before).
inline constexpr float kInputFrameStep = 1.0f / 60.0f;
// The length of an idle sleep with no deadline: until a window event or a post, however long.
inline constexpr double kUntilEvent = std::numeric_limits<double>::infinity();
// Frames drawn after any input, so that what the input started is seen.
inline constexpr int kFramesAfterInput = 2;
// Frames the loop runs before anything asks for one: the first, which starts the scene, lays it out
// and shows it; after it the loop waits for a cause (the first frame has no picture to settle from).
inline constexpr int kFramesAtStart = 1;

// What tells whether the next frame runs without waiting.
struct FrameDemand {
  bool continuous = false;
  bool engineWantsFrame = false;  // Engine::WantsFrame: a routine or a posted callback is due
  bool uiAnimating = false;       // UiSystem::IsAnimating: an animation, a scroll in motion, a held button
  bool appBusy = false;           // Runtime::AppBusy
  bool primaryHeld = false;       // the pointer's button is down
  bool lastFrameChanged =
      false;                  // the last frame drawn looked different from the one before, or no longer fits the window
  int framesAfterInput = 0;   // frames still owed to recent input (or to the start)
  bool inputWaiting = false;  // window input that needs a frame has been taken and waits for it
};
bool NeedsNextFrame(const FrameDemand& demand);

// How the loop waits before it looks again. Idle: for a window event or a post, at most `seconds`
// (IdleWait; kUntilEvent: no bound).
// Pacing: a frame is due once the present is, in `seconds`; window input that needs a frame ends
// the wait at once. None: the frame runs now.
enum class WaitKind { Idle, Pacing, None };
struct LoopWait {
  WaitKind kind = WaitKind::None;
  double seconds = 0;
  friend bool operator==(const LoopWait&, const LoopWait&) = default;
};
// The wait for `demand`, with the next routine deadline in game time (negative: none), the game
// time now, and the seconds until the display takes the next present.
LoopWait PlanWait(const FrameDemand& demand, double nextDeadline, double gameNow, double untilPresent);

// What the next frame takes of the window input waiting for it (in order): the events up to and
// including the first press or release of the button, so that a press and its release never share
// a frame (the button's state changes once per frame). The frame is not drawn when another press or
// release waits behind those: the frame that takes it runs straight after and is drawn instead, so
// no present (and no display pacing) comes between them.
struct InputBatch {
  std::size_t count = 0;
  bool drawn = true;
  friend bool operator==(const InputBatch&, const InputBatch&) = default;
};
InputBatch NextInputBatch(const std::vector<WindowInput>& pending);

// How long an idle loop sleeps at game time `gameNow`: until `nextDeadline`, never below zero; with
// no deadline (negative) kUntilEvent. In window mode a game second is a real one.
double IdleWait(double nextDeadline, double gameNow);

// Why a frame runs: the loop was busy, a sleep ran out at a deadline, or input woke it.
enum class Wake { Busy, Deadline, Input };
struct FrameSteps {
  float catchUp = 0;  // a frame before, without the new input and not drawn (0: none)
  float step = 0;     // the frame itself
  friend bool operator==(const FrameSteps&, const FrameSteps&) = default;
};
// The game time the next frame(s) advance after `realElapsed` seconds since the last frame.
FrameSteps PlanFrameSteps(double realElapsed, Wake wake);

struct WindowLoopOptions {
  FramePolicy policy = FramePolicy::OnDemand;
};

struct WindowLoopResult {
  std::int64_t framesRun = 0;    // frames of the engine, catch-up frames included
  std::int64_t framesDrawn = 0;  // frames the window drew while the loop ran
  std::int64_t idleSleeps = 0;   // sleeps with nothing moving
  // Idle sleeps that ended with no event, no post and no deadline due: a loop that looks now and
  // then for work nobody posted (none is expected).
  std::int64_t idleWakesWithoutCause = 0;
};

class WindowLoop : public FrameDriver {
 public:
  // The runtime must have been made with VideoOutput::Window; throws std::logic_error otherwise.
  explicit WindowLoop(Runtime& runtime, WindowLoopOptions options = {});
  ~WindowLoop() override;
  WindowLoop(const WindowLoop&) = delete;
  WindowLoop& operator=(const WindowLoop&) = delete;

  // Runs until the window is closed or the app quits.
  WindowLoopResult Run();
  // FrameDriver (a script's steps, a window Runtime's own RunFrame): one frame of `dt` now with the
  // window's pending events.
  void RunFrame(float dt) override;
  // FrameDriver: frames on demand until `seconds` of game time have passed.
  void RunFor(double seconds, float dt) override;
  // A test hook: `onIdle` runs on the main thread each time the loop is about to sleep with nothing
  // moving (empty: none).
  void SetIdleHook(std::function<void()> onIdle) { onIdle_ = std::move(onIdle); }

 private:
  using Clock = std::chrono::steady_clock;

  // One time round: decide, wait (idle: at most until game time `limit`, negative: none; busy:
  // until the present is due or input comes) or not, take the window's events, run the frame(s) if
  // there is cause.
  void Turn(double limit);
  FrameDemand Demand(double& nextDeadline) const;
  // Waits up to `seconds` for window input that needs a frame, taking what comes meanwhile.
  void Pace(double seconds);
  // The window's intake: all its events join the pending input, but for a focus event that repeats
  // the focus state (the window gaining the focus it was assumed to have at start, say), which is
  // no input; a close asks the app to quit, a redraw is noted.
  void TakeEvents();
  bool FocusAfterPending() const;
  bool InputWaiting() const;
  // Hands the first `batch.count` pending events to the input module and runs a frame of `dt`,
  // drawn or not. A catch-up frame only lets time pass: no input, not drawn, no posted callbacks.
  void EngineFrame(float dt, InputBatch batch, FrameKind kind = FrameKind::Normal);
  // Sleeps for `wait` (an idle one); false when it ended with nothing to run.
  bool SleepIdle(const LoopWait& wait, double limit, Wake& wake);
  double SecondsSinceLastFrame() const;
  // Logs the audio thread's latest voice start once (debug level).
  void ReportFirstSound();

  Runtime& runtime_;
  VideoBackend* video_;
  WindowLoopOptions options_;
  std::function<void()> onIdle_;
  std::vector<WindowInput> pending_;
  bool redraw_ = false;
  int owed_ = kFramesAtStart;
  Clock::time_point lastFrame_ = Clock::now();
  std::int64_t framesRun_ = 0;
  std::int64_t idleSleeps_ = 0;
  std::int64_t idleWakesWithoutCause_ = 0;
  std::int64_t reportedSound_ = 0;
};

// WindowLoop(runtime, options).Run().
WindowLoopResult RunWindowLoop(Runtime& runtime, const WindowLoopOptions& options = {});

}  // namespace engine
