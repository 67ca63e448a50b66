// The loop: decide, sleep (until an event, a post or a deadline) or wait for the present to be due
// (input ends the wait), take the window's events, run the frame(s).
#include "engine/runtime/WindowLoop.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Waking a hair early would find the routine not yet due and sleep again for nothing.
constexpr double kDeadlineSlack = 1e-6;
// As the engine's own RunFor: game time in 1/60 s steps reaches a whole wait.
constexpr double kTimeEpsilon = 1e-9;

// Moves made while dragging don't count, so TakeEvents keeps each point of a drag and merges only
// neighbouring hovers.
bool Hover(const WindowInput& e) { return e.kind == WindowInputKind::Move && !e.dragging; }
bool ButtonChange(const WindowInput& e) {
  return e.kind == WindowInputKind::Press || e.kind == WindowInputKind::Release;
}

// The earlier of two deadlines, negative meaning none.
double Earlier(double a, double b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

bool NeedsNextFrame(const FrameDemand& d) {
  return d.continuous || d.engineWantsFrame || d.uiAnimating || d.appBusy || d.primaryHeld || d.lastFrameChanged ||
         d.framesAfterInput > 0 || d.inputWaiting;
}

double IdleWait(double nextDeadline, double gameNow) {
  if (nextDeadline < 0) return kUntilEvent;
  return std::max(nextDeadline - gameNow, 0.0);
}

LoopWait PlanWait(const FrameDemand& demand, double nextDeadline, double gameNow, double untilPresent) {
  if (!NeedsNextFrame(demand)) return {WaitKind::Idle, IdleWait(nextDeadline, gameNow)};
  // Input already queued goes ahead without waiting for the present; a present time of zero or
  // less has nothing left to wait for.
  if (demand.inputWaiting || !(untilPresent > 0)) return {WaitKind::None, 0};
  return {WaitKind::Pacing, untilPresent};
}

// Ends a batch at its first press or release, so that a quick click is never pressed and released
// within one frame. For move, press, move, release the first call gives {2, false}; once those two
// are taken, the next gives {2, true}, and only that frame is drawn.
InputBatch NextInputBatch(const std::vector<WindowInput>& pending) {
  const auto change = std::find_if(pending.begin(), pending.end(), ButtonChange);
  if (change == pending.end()) return {pending.size(), true};
  const auto count = static_cast<std::size_t>(change - pending.begin()) + 1;
  return {count, std::none_of(change + 1, pending.end(), ButtonChange)};
}

FrameSteps PlanFrameSteps(double realElapsed, Wake wake) {
  const float elapsed = static_cast<float>(std::max(0.0, realElapsed));
  switch (wake) {
    // Time beyond the cap is dropped, so after a stall the game falls behind real time instead of
    // jumping.
    case Wake::Busy: return {0, std::min(elapsed, kMaxFrameStep)};
    // The whole sleep goes into one step, uncapped, so that game time reaches the deadline that
    // ended it.
    case Wake::Deadline: return {0, elapsed};
    case Wake::Input:
      if (elapsed <= kInputFrameStep) return {0, elapsed};
      // The two parts add up to the elapsed time; the input itself gets only the short last step.
      return {elapsed - kInputFrameStep, kInputFrameStep};
  }
  return {0, elapsed};
}

WindowLoop::WindowLoop(Runtime& runtime, WindowLoopOptions options)
    : runtime_(runtime), video_(runtime.video()), options_(options) {
  if (runtime.options().video != VideoOutput::Window || !video_)
    throw std::logic_error("WindowLoop: the runtime has no window (make it with VideoOutput::Window)");
  if (options_.policy == FramePolicy::Continuous) video_->RepaintUnchangedFrames(true);
}

WindowLoop::~WindowLoop() {
  // Leaves no dangling driver behind, and leaves alone a driver that has since replaced this one.
  if (runtime_.frameDriver() == this) runtime_.SetFrameDriver(nullptr);
}

WindowLoopResult WindowLoop::Run() {
  const std::int64_t drawnBefore = video_->framesDrawn(), runBefore = framesRun_;
  auto& engine = runtime_.engine();
  if (framesRun_ == 0) lastFrame_ = Clock::now();
  while (!engine.quitRequested()) Turn(-1);
  ReportFirstSound();
  return {framesRun_ - runBefore, video_->framesDrawn() - drawnBefore, idleSleeps_, idleWakesWithoutCause_};
}

// Runs at once with the caller's step, without pacing. Resetting lastFrame_ keeps the real time
// before this call out of the next turn's step. After a queued press and release, the release
// stays for a later frame.
void WindowLoop::RunFrame(float dt) {
  TakeEvents();
  lastFrame_ = Clock::now();
  EngineFrame(dt, {NextInputBatch(pending_).count, true});
  owed_ = kFramesAfterInput;  // a script's frames carry its input
}

void WindowLoop::RunFor(double seconds, float) {
  auto& engine = runtime_.engine();
  // Turn treats the end as one more deadline, so an idle sleep doesn't run past it.
  const double end = Time::time() + seconds - kTimeEpsilon;
  while (Time::time() < end && !engine.quitRequested()) Turn(end);
  ReportFirstSound();
}

double WindowLoop::SecondsSinceLastFrame() const {
  return std::chrono::duration<double>(Clock::now() - lastFrame_).count();
}

void WindowLoop::TakeEvents() {
  // A close comes as the window's close and SDL's quit after it: one close, asked once per batch.
  bool closeAsked = false;
  for (const auto& e : video_->TakeEvents()) {
    if (e.kind == WindowInputKind::Quit) {
      if (!closeAsked && !runtime_.TakeClose()) runtime_.engine().RequestQuit();
      closeAsked = true;
    } else if (e.kind == WindowInputKind::Redraw) redraw_ = true;
    else if (e.kind == WindowInputKind::Focus && e.focused == FocusAfterPending()) continue;  // changes nothing
    else if (Hover(e) && !pending_.empty() && Hover(pending_.back()))
      pending_.back() = e;  // only the last hover counts
    else pending_.push_back(e);
  }
}

// Looks at the newest queued focus event before the input module's state: with a loss still
// queued, a regained focus is a real change and must be kept, though the module still says
// focused.
bool WindowLoop::FocusAfterPending() const {
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
    if (it->kind == WindowInputKind::Focus) return it->focused;
  return runtime_.input().focused();
}

bool WindowLoop::InputWaiting() const { return std::any_of(pending_.begin(), pending_.end(), NeedsFrame); }

void WindowLoop::EngineFrame(float dt, InputBatch batch, FrameKind kind) {
  const auto taken = pending_.begin() + static_cast<std::ptrdiff_t>(std::min(batch.count, pending_.size()));
  for (auto it = pending_.begin(); it != taken; ++it) ApplyToInput(*it, runtime_.input());
  pending_.erase(pending_.begin(), taken);
  if (batch.drawn) redraw_ = false;  // the frame draws anyway
  else runtime_.ui().SkipNextDraw();
  runtime_.engine().RunFrame(dt, kind);
  ++framesRun_;
}

void WindowLoop::ReportFirstSound() {
  const std::int64_t started = runtime_.audio().lastVoiceStartNs();
  if (started == reportedSound_) return;
  // Remembered even when debug logging is off, so that switching it on later doesn't report an old
  // start.
  reportedSound_ = started;
  if (Log::Enabled(LogLevel::Debug)) Log::Debug("timing: first sound at " + std::to_string(started) + " ns");
}

FrameDemand WindowLoop::Demand(double& nextDeadline) const {
  FrameDemand demand;
  demand.continuous = options_.policy == FramePolicy::Continuous;
  demand.engineWantsFrame = runtime_.engine().WantsFrame(nextDeadline);
  demand.uiAnimating = runtime_.ui().IsAnimating();
  demand.appBusy = runtime_.AppBusy();
  demand.primaryHeld = runtime_.input().PrimaryHeld();
  demand.lastFrameChanged = video_->lastFrameChanged() || video_->WantsRepaint();
  demand.framesAfterInput = owed_;
  demand.inputWaiting = InputWaiting();
  return demand;
}

void WindowLoop::Pace(double seconds) {
  // The due time is fixed once, so a stream of hovers that need no frame cannot prolong the wait.
  const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    const double left = std::chrono::duration<double>(due - Clock::now()).count();
    if (left <= 0 || !video_->WaitForEvent(left)) return;
    TakeEvents();
    if (InputWaiting() || runtime_.engine().quitRequested()) return;
  }
}

void WindowLoop::Turn(double limit) {
  auto& engine = runtime_.engine();
  ReportFirstSound();
  double deadline = -1;
  const FrameDemand demand = Demand(deadline);
  const LoopWait wait = PlanWait(demand, Earlier(deadline, limit), Time::time() + SecondsSinceLastFrame(),
                                 video_->SecondsToNextPresent());

  Wake wake = Wake::Busy;
  if (wait.kind == WaitKind::Idle) {
    if (!SleepIdle(wait, limit, wake)) return;
  } else if (wait.kind == WaitKind::Pacing) {
    Pace(wait.seconds);
  }

  TakeEvents();
  if (engine.quitRequested()) return;
  const bool input = InputWaiting();
  if (input && wake == Wake::Deadline) wake = Wake::Input;  // input never shares a frame with a long sleep
  if (wake == Wake::Input && !input) {
    // Hovering or an uncovered window: nothing to run, at most the last picture to show again.
    if (redraw_) video_->Refresh();
    redraw_ = false;
    return;
  }

  // The real time from here to the next frame counts towards the next frame's step.
  const auto now = Clock::now();
  const FrameSteps steps = PlanFrameSteps(std::chrono::duration<double>(now - lastFrame_).count(), wake);
  lastFrame_ = now;
  if (steps.catchUp > 0) EngineFrame(steps.catchUp, {0, false}, FrameKind::CatchUp);
  EngineFrame(steps.step, NextInputBatch(pending_));
  owed_ = input ? kFramesAfterInput : std::max(0, owed_ - 1);
}

bool WindowLoop::SleepIdle(const LoopWait& wait, double limit, Wake& wake) {
  ++idleSleeps_;
  if (onIdle_) onIdle_();
  if (Log::Enabled(LogLevel::Debug))
    Log::Debug(std::isinf(wait.seconds) ? std::string("loop: asleep until an event")
                                        : fmt::format("loop: asleep until a deadline in {:.3f} s", wait.seconds));
  for (double seconds = wait.seconds;;) {
    if (video_->WaitForEvent(seconds)) {
      wake = Wake::Input;  // a window event, or the Wake of a post
      return true;
    }
    // The sleep ran out: a deadline fell due, or a callback was posted just before it began.
    double deadline = -1;
    const bool wants = runtime_.engine().WantsFrame(deadline);
    const double now = Time::time() + SecondsSinceLastFrame();
    const double next = Earlier(deadline, limit);
    if (wants || (next >= 0 && now + kDeadlineSlack >= next)) {
      wake = Wake::Deadline;
      return true;
    }
    // The window's timer counts whole milliseconds and may end a sleep a little before its deadline:
    // the rest is slept at once. Any other end is no cause to run a frame.
    if (std::isinf(wait.seconds) || next < 0) {
      ++idleWakesWithoutCause_;
      return false;
    }
    seconds = next - now;
  }
}

// The loop lives for this call only and isn't set as the runtime's frame driver; events still
// queued at the end go with it.
WindowLoopResult RunWindowLoop(Runtime& runtime, const WindowLoopOptions& options) {
  return WindowLoop(runtime, options).Run();
}

}  // namespace engine
