// The loop: decide, sleep or let the display pace, take the window's events, run the frame(s).
#include "engine/runtime/WindowLoop.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Time.h"

namespace engine {
namespace {

// Waking a hair early would find the routine not yet due and sleep again for nothing.
constexpr double kDeadlineSlack = 1e-6;
// As the engine's own RunFor: game time in 1/60 s steps reaches a whole wait.
constexpr double kTimeEpsilon = 1e-9;

bool Hover(const WindowInput& e) { return e.kind == WindowInputKind::Move && !e.dragging; }

// The earlier of two deadlines, negative meaning none.
double Earlier(double a, double b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

bool NeedsNextFrame(const FrameDemand& d) {
  return d.continuous || d.engineWantsFrame || d.uiAnimating || d.appBusy || d.primaryHeld || d.lastFrameChanged ||
         d.framesAfterInput > 0;
}

double IdleWait(double nextDeadline, double gameNow) {
  if (nextDeadline < 0) return kMaxIdleWait;
  return std::clamp(nextDeadline - gameNow, 0.0, kMaxIdleWait);
}

FrameSteps PlanFrameSteps(double realElapsed, Wake wake) {
  const float elapsed = static_cast<float>(std::max(0.0, realElapsed));
  switch (wake) {
    case Wake::Busy: return {0, std::min(elapsed, kMaxFrameStep)};
    case Wake::Deadline: return {0, elapsed};
    case Wake::Input:
      if (elapsed <= kInputFrameStep) return {0, elapsed};
      return {elapsed - kInputFrameStep, kInputFrameStep};
  }
  return {0, elapsed};
}

WindowLoop::WindowLoop(Runtime& runtime, WindowLoopOptions options)
    : runtime_(runtime), video_(runtime.video()), options_(options) {
  if (runtime.options().video != VideoOutput::Window || !video_)
    throw std::logic_error("WindowLoop: the runtime has no window (make it with VideoOutput::Window)");
}

WindowLoop::~WindowLoop() {
  if (runtime_.frameDriver() == this) runtime_.SetFrameDriver(nullptr);
}

WindowLoopResult WindowLoop::Run() {
  const std::int64_t drawnBefore = video_->framesDrawn(), runBefore = framesRun_;
  auto& engine = runtime_.engine();
  if (framesRun_ == 0) {
    lastFrame_ = Clock::now();
    EngineFrame(kInputFrameStep, FrameKind::Drawn);
  }
  while (!engine.quitRequested()) Turn(-1);
  return {framesRun_ - runBefore, video_->framesDrawn() - drawnBefore};
}

void WindowLoop::RunFrame(float dt) {
  TakeEvents();
  lastFrame_ = Clock::now();
  EngineFrame(dt, FrameKind::Drawn);
  owed_ = kFramesAfterInput;  // a script's frames carry its input
}

void WindowLoop::RunFor(double seconds, float) {
  auto& engine = runtime_.engine();
  const double end = Time::time() + seconds - kTimeEpsilon;
  while (Time::time() < end && !engine.quitRequested()) Turn(end);
}

double WindowLoop::SecondsSinceLastFrame() const {
  return std::chrono::duration<double>(Clock::now() - lastFrame_).count();
}

void WindowLoop::TakeEvents() {
  for (const auto& e : video_->TakeEvents()) {
    if (e.kind == WindowInputKind::Quit) runtime_.engine().RequestQuit();
    else if (e.kind == WindowInputKind::Redraw) redraw_ = true;
    else if (Hover(e) && !pending_.empty() && Hover(pending_.back())) pending_.back() = e;  // only the last hover counts
    else pending_.push_back(e);
  }
}

void WindowLoop::EngineFrame(float dt, FrameKind kind) {
  if (kind == FrameKind::Drawn) {
    for (const auto& e : pending_) ApplyToInput(e, runtime_.input());
    pending_.clear();
    redraw_ = false;  // the frame draws anyway
  } else {
    runtime_.ui().SkipNextDraw();
  }
  runtime_.engine().RunFrame(dt);
  ++framesRun_;
}

void WindowLoop::Turn(double limit) {
  auto& engine = runtime_.engine();
  double deadline = -1;
  FrameDemand demand;
  demand.continuous = options_.policy == FramePolicy::Continuous;
  demand.engineWantsFrame = engine.WantsFrame(deadline);
  demand.uiAnimating = runtime_.ui().IsAnimating();
  demand.appBusy = runtime_.AppBusy();
  demand.primaryHeld = runtime_.input().PrimaryHeld();
  demand.lastFrameChanged = video_->lastFrameChanged();
  demand.framesAfterInput = owed_;

  Wake wake = Wake::Busy;
  if (!NeedsNextFrame(demand)) {
    const double due = Earlier(deadline, limit);
    if (video_->WaitForEvent(IdleWait(due, Time::time() + SecondsSinceLastFrame()))) {
      wake = Wake::Input;
    } else {
      // The sleep ran out: a deadline fell due, a callback was posted meanwhile, or it was a look.
      const bool wants = engine.WantsFrame(deadline);
      const double now = Time::time() + SecondsSinceLastFrame();
      const double next = Earlier(deadline, limit);
      if (!wants && !(next >= 0 && now + kDeadlineSlack >= next)) return;
      wake = Wake::Deadline;
    }
  }

  TakeEvents();
  if (engine.quitRequested()) return;
  const bool input = std::any_of(pending_.begin(), pending_.end(), NeedsFrame);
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
  if (steps.catchUp > 0) EngineFrame(steps.catchUp, FrameKind::CatchUp);
  EngineFrame(steps.step, FrameKind::Drawn);
  owed_ = input ? kFramesAfterInput : std::max(0, owed_ - 1);
}

WindowLoopResult RunWindowLoop(Runtime& runtime, const WindowLoopOptions& options) {
  return WindowLoop(runtime, options).Run();
}

}  // namespace engine
