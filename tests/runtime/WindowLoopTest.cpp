// The window loop: its decisions as pure functions (when the next frame runs at once, how long an
// idle loop sleeps, how game time follows real time after a sleep), and the loop itself on a real
// window of SDL's off-screen video driver: idle means no frames drawn and no wake-up without a
// cause, a click wakes it and reaches the button, a post from another thread wakes it and runs once
// the sleep is caught up, a routine's deadline wakes it, a ring shown keeps frames coming until it
// goes, --continuous keeps drawing, a script's wait sleeps the same way, a window runtime without a
// loop of its caller's still takes its window's events, and the window's screen reads back as
// drawn. The live cases act when the loop falls asleep (its idle hook) or each time it looks while
// busy (the runtime's busy check), both on the main thread; SDL is pointed at its off-screen driver
// by its hints, not by the test's environment.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowLoop.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ring.h"
#include "engine/video/SdlVideo.h"
#include "support/LogCapture.h"

namespace {

using engine::FrameDemand;
using engine::FrameSteps;
using engine::Wake;

TEST(WindowLoopDecisions, WhatKeepsFramesComing) {
  struct DemandCase {
    const char* what;
    FrameDemand demand;
    bool next;
  };
  const auto with = [](auto set) {
    FrameDemand d;
    set(d);
    return d;
  };
  const std::vector<DemandCase> cases = {
      {"nothing moves", {}, false},
      {"continuous", with([](auto& d) { d.continuous = true; }), true},
      {"a routine or callback is due", with([](auto& d) { d.engineWantsFrame = true; }), true},
      {"the UI animates", with([](auto& d) { d.uiAnimating = true; }), true},
      {"the app is busy", with([](auto& d) { d.appBusy = true; }), true},
      {"the button is held", with([](auto& d) { d.primaryHeld = true; }), true},
      {"the last frame still changed the picture", with([](auto& d) { d.lastFrameChanged = true; }), true},
      {"frames owed to input", with([](auto& d) { d.framesAfterInput = 1; }), true},
      {"input waits for its frame", with([](auto& d) { d.inputWaiting = true; }), true},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::NeedsNextFrame(c.demand), c.next) << c.what;
}

TEST(WindowLoopDecisions, IdleSleepsUntilTheDeadlineAndWithoutOneUntilAnEvent) {
  struct SleepCase {
    const char* what;
    double deadline;
    double sleep;
  };
  const std::vector<SleepCase> cases = {
      {"no deadline: until an event or a post, never a look now and then", -1, engine::kUntilEvent},
      {"a near deadline", 3.1, 3.1 - 3.0},
      {"a far deadline: one sleep all the way, no look on the way", 10.0, 7.0},
      {"already due", 2.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(engine::IdleWait(c.deadline, 3.0), c.sleep);
  }
}

TEST(WindowLoopDecisions, InputEndsThePacingWaitAndIdleSleepsForEvents) {
  using engine::LoopWait;
  using engine::WaitKind;
  FrameDemand busy, input, idle;
  busy.uiAnimating = true;
  input.inputWaiting = true;
  struct WaitCase {
    const char* what;
    FrameDemand demand;
    double deadline;
    double untilPresent;
    LoopWait wait;
  };
  const std::vector<WaitCase> cases = {
      {"idle: a sleep until the deadline", idle, 3.1, 0.01, {WaitKind::Idle, 0.1}},
      {"idle without a deadline: a sleep until an event", idle, -1, 0.01, {WaitKind::Idle, engine::kUntilEvent}},
      {"busy: until the present is due", busy, 3.1, 0.01, {WaitKind::Pacing, 0.01}},
      {"busy and the present is due: at once", busy, 3.1, 0, {WaitKind::None, 0}},
      {"input waiting: at once, however far the present", input, 3.1, 0.015, {WaitKind::None, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LoopWait w = engine::PlanWait(c.demand, c.deadline, 3.0, c.untilPresent);
    EXPECT_EQ(w.kind, c.wait.kind);
    if (std::isinf(c.wait.seconds)) EXPECT_EQ(w.seconds, c.wait.seconds);
    else EXPECT_NEAR(w.seconds, c.wait.seconds, 1e-9);
  }
}

TEST(WindowLoopDecisions, APressAndItsReleaseNeverShareAFrameNorWaitForAPresent) {
  using engine::InputBatch;
  using engine::WindowInput;
  using engine::WindowInputKind;
  const auto of = [](WindowInputKind kind) {
    WindowInput e;
    e.kind = kind;
    return e;
  };
  const WindowInput press = of(WindowInputKind::Press), release = of(WindowInputKind::Release),
                    move = of(WindowInputKind::Move), key = of(WindowInputKind::KeyDown);
  struct BatchCase {
    const char* what;
    std::vector<WindowInput> pending;
    InputBatch batch;
  };
  const std::vector<BatchCase> cases = {
      {"nothing", {}, {0, true}},
      {"no button change: all of it", {move, key, move}, {3, true}},
      {"a click: the press alone, its frame not drawn", {press, release}, {1, false}},
      {"up to the press, the rest after it", {move, press, move, release, move}, {2, false}},
      {"the last change: drawn, what follows waits", {release, move}, {1, true}},
      {"a double click: one change at a time", {release, press, release}, {1, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(engine::NextInputBatch(c.pending), c.batch);
  }
}

TEST(WindowLoopDecisions, GameTimeFollowsRealTime) {
  struct StepCase {
    const char* what;
    double elapsed;
    Wake wake;
    FrameSteps steps;
  };
  const float input = engine::kInputFrameStep;
  const std::vector<StepCase> cases = {
      {"busy: the real step", 0.02, Wake::Busy, {0, 0.02f}},
      {"busy: a stall is capped", 1.5, Wake::Busy, {0, engine::kMaxFrameStep}},
      {"a deadline: the whole sleep in one frame", 2.0, Wake::Deadline, {0, 2.0f}},
      {"input after a sleep: the sleep first, then a normal step", 3.0, Wake::Input, {3.0f - input, input}},
      {"input right after a frame: no catch-up", 0.005, Wake::Input, {0, 0.005f}},
      {"a clock that went back", -1.0, Wake::Busy, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FrameSteps s = engine::PlanFrameSteps(c.elapsed, c.wake);
    EXPECT_FLOAT_EQ(s.catchUp, c.steps.catchUp);
    EXPECT_FLOAT_EQ(s.step, c.steps.step);
    EXPECT_NEAR(static_cast<double>(s.catchUp) + s.step,
                c.wake == Wake::Busy ? std::min(std::max(c.elapsed, 0.0), double(engine::kMaxFrameStep)) : c.elapsed,
                1e-6);
  }
}

// Counts the clicks the test board's button sends it.
class ClickProbe : public engine::Behaviour {
 public:
  int hits = 0;
  void Hit() { ++hits; }
};

// Notes the frame in which the primary button went down and up, and how many frames the window
// had drawn by then.
class ButtonWatch : public engine::Behaviour {
 public:
  static inline const engine::SdlVideo* video = nullptr;
  struct Seen {
    std::int64_t frame = -1, drawn = -1;
  };
  Seen down, up;
  int releases = 0;

 protected:
  void Update() override {
    if (engine::Input::GetButtonDown("Fire1")) down = {engine::Time::frameCount(), video->framesDrawn()};
    if (engine::Input::GetButtonUp("Fire1")) {
      up = {engine::Time::frameCount(), video->framesDrawn()};
      ++releases;
    }
  }
};

// Waits `seconds` of game time in a routine, then asks the app to quit.
class Alarm : public engine::Behaviour {
 public:
  float seconds = 0.3f;
  bool rang = false;

 protected:
  void Start() override { StartRoutine(Ring()); }

 private:
  engine::Routine Ring() {
    co_await engine::WaitForSeconds{seconds};
    rang = true;
    engine::Application::Quit();
  }
};

// SDL's hints win over the environment at this priority; they are SDL's own state, reset when the
// object goes, so the test process's environment is never changed.
class SdlHints {
 public:
  SdlHints(std::initializer_list<std::pair<const char*, const char*>> hints) {
    for (const auto& [name, value] : hints) {
      SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE);
      names_.push_back(name);
    }
  }
  ~SdlHints() {
    for (const char* name : names_) SDL_ResetHint(name);
  }
  SdlHints(const SdlHints&) = delete;
  SdlHints& operator=(const SdlHints&) = delete;

 private:
  std::vector<const char*> names_;
};

// Pushes a quit into the window's queue unless stopped first: a loop that never wakes then ends
// (and fails the test) instead of hanging. SDL_PushEvent may be called from any thread.
class QuitGuard {
 public:
  explicit QuitGuard(double seconds)
      : thread_([this, seconds] {
          std::unique_lock lock(mutex_);
          if (cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopped_; })) return;
          fired_ = true;
          SDL_Event e{};
          e.type = SDL_QUIT;
          SDL_PushEvent(&e);
        }) {}
  ~QuitGuard() { Stop(); }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

class WindowLoopTest : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    engine::TypeRegistry::Global().Register<ClickProbe>("ClickProbe").Method("Hit", &ClickProbe::Hit);
    engine::TypeRegistry::Global().Register<Alarm>("Alarm").Field("seconds", &Alarm::seconds);
    engine::TypeRegistry::Global().Register<ButtonWatch>("ButtonWatch");
    hints = std::make_unique<SdlHints>(std::initializer_list<std::pair<const char*, const char*>>{
        {SDL_HINT_VIDEODRIVER, "offscreen"},
        // SDL's own software renderer on the driver's plain framebuffer: no GL driver is loaded (and
        // unloaded again with the window, leaving its allocations behind).
        {SDL_HINT_RENDER_DRIVER, "software"},
        {SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"}});
    engine::RuntimeOptions options;
    options.profile = {200, 300, 160.0f};
    options.video = engine::VideoOutput::Window;
    runtime = std::make_unique<engine::Runtime>(options);
    runtime->LoadScene(std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures/board.json");
    video = dynamic_cast<engine::SdlVideo*>(runtime->video());
    ASSERT_NE(video, nullptr);
    ButtonWatch::video = video;
  }
  void TearDown() override {
    runtime.reset();
    hints.reset();
  }

  // Runs the loop: `drive` is called each time it looks while busy, with the seconds since it
  // started, `onIdle` each time it falls asleep with nothing moving. After 10 s a quit is pushed
  // whatever happens (guardFired), so a loop that never wakes fails instead of hanging.
  engine::WindowLoopResult Run(std::function<void(double)> drive, std::function<void()> onIdle = {},
                               engine::FramePolicy policy = {}) {
    const auto start = Clock::now();
    runtime->SetBusyCheck([drive, start] {
      if (drive) drive(std::chrono::duration<double>(Clock::now() - start).count());
      return false;
    });
    QuitGuard guard(10);
    engine::WindowLoop loop(*runtime, {policy});
    loop.SetIdleHook(std::move(onIdle));
    const auto result = loop.Run();
    guard.Stop();
    guardFired = guard.fired();
    return result;
  }
  // Calls `act` on another thread once `seconds` have passed: the loop sleeps at least that long
  // before it, and more than a frame's step, so that the sleep is caught up in a frame of its own.
  void Later(double seconds, std::function<void()> act) {
    helpers.emplace_back([seconds, act = std::move(act)] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      act();
    });
  }
  void JoinHelpers() {
    for (auto& h : helpers) h.join();
    helpers.clear();
  }

  static void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
  void PushClick(engine::Vector2 layout) { PushClickAt(video->pointerFit().ToWindow(layout)); }
  // Any thread, with a point in the window's own coordinates.
  static void PushClickAt(engine::Vector2 p) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(p.x);
      e.button.y = static_cast<int>(p.y);
      SDL_PushEvent(&e);
    }
  }
  ClickProbe* Probe() { return engine::SceneObject::Find("Probe")->GetComponent<ClickProbe>(); }

  testsupport::LogCapture log;  // made before the runtime, gone after it
  std::unique_ptr<SdlHints> hints;
  std::unique_ptr<engine::Runtime> runtime;
  engine::SdlVideo* video = nullptr;
  bool guardFired = false;
  std::vector<std::thread> helpers;
};

TEST_F(WindowLoopTest, IdleDrawsNothingWakesForNothingAndAClickWakesIt) {
  auto* watch = engine::SceneObject::Create("Watch")->AddComponent<ButtonWatch>();
  std::int64_t idleStart = -1;
  bool quit = false;
  const auto result = Run(
      [&](double) {
        if (Probe()->hits > 0 && !quit) {
          quit = true;
          PushQuit();
        }
      },
      [&] {
        if (idleStart >= 0) return;
        idleStart = video->framesDrawn();
        Later(0.3, [p = video->pointerFit().ToWindow({100, 150})] { PushClickAt(p); });  // the middle of the button
      });
  JoinHelpers();
  EXPECT_FALSE(guardFired) << "the loop never saw the click";
  EXPECT_EQ(Probe()->hits, 1);
  ASSERT_GE(idleStart, 1);
  EXPECT_EQ(watch->down.drawn, idleStart) << "frames were drawn while nothing moved";
  EXPECT_EQ(result.idleWakesWithoutCause, 0) << "the idle loop woke to look with nothing to do";
  EXPECT_GT(result.framesDrawn, idleStart) << "the click drew no frame";
  EXPECT_GT(result.framesRun, result.framesDrawn) << "the sleep before the click was drawn, not just caught up";
}

// A callback posted from another thread (a control command, a finished decode, a folder listing)
// wakes the sleeping loop, and runs after the sleep has been caught up: in the frame at the real
// time it came, so that what it starts keeps to real time (a sound and the wait for its end).
TEST_F(WindowLoopTest, APostWakesTheIdleLoopAndRunsOnceTheSleepIsCaughtUp) {
  bool posted = false, ran = false;
  float stepOfItsFrame = -1;
  const auto result = Run({}, [&] {
    if (posted) return;
    posted = true;
    Later(0.3, [&engine = runtime->engine(), &ran, &stepOfItsFrame] {
      engine.Post([&] {
        ran = true;
        stepOfItsFrame = engine::Time::deltaTime();
        engine::Application::Quit();
      });
    });
  });
  JoinHelpers();
  EXPECT_FALSE(guardFired) << "the post did not wake the loop";
  ASSERT_TRUE(ran);
  EXPECT_GT(result.framesRun, result.framesDrawn) << "the sleep was not caught up in a frame of its own";
  EXPECT_FLOAT_EQ(stepOfItsFrame, engine::kInputFrameStep) << "the post ran inside the slept time";
  EXPECT_EQ(result.idleWakesWithoutCause, 0);
}

// Work posted from another thread (a control command, a global hotkey) wakes a loop asleep for
// input: the window's Wake ends a wait that has no bound, and leaves a Wake input that asks for a
// frame.
TEST_F(WindowLoopTest, AWakeFromAnotherThreadEndsTheWaitForInput) {
  runtime->RunFrame();
  video->TakeEvents();
  std::thread other([&] { video->Wake(); });
  EXPECT_TRUE(video->WaitForEvent(engine::kUntilEvent));
  other.join();
  const auto events = video->TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.front().kind, engine::WindowInputKind::Wake);
  EXPECT_TRUE(engine::NeedsFrame(events.front()));
}

TEST_F(WindowLoopTest, AClickBetweenTwoFramesRunsItsPressAndReleaseBackToBack) {
  auto* watch = engine::SceneObject::Create("Watch")->AddComponent<ButtonWatch>();
  bool clicked = false, quit = false;
  Run(
      [&](double) {
        if (Probe()->hits > 0 && !quit) {
          quit = true;
          PushQuit();
        }
      },
      [&] {
        // Pushed as the loop falls asleep: both events come in one sleep.
        if (clicked) return;
        clicked = true;
        PushClick({100, 150});
      });
  EXPECT_FALSE(guardFired) << "the loop never saw the click";
  EXPECT_EQ(Probe()->hits, 1);
  ASSERT_GE(watch->down.frame, 0);
  EXPECT_EQ(watch->up.frame, watch->down.frame + 1) << "the press and its release were not in consecutive frames";
  EXPECT_EQ(watch->up.drawn, watch->down.drawn) << "a frame was drawn (and paced) between the press and its release";
}

TEST_F(WindowLoopTest, ClicksOnTheBarsOrBesideTheButtonDoNothing) {
  auto* watch = engine::SceneObject::Create("Watch")->AddComponent<ButtonWatch>();
  bool pushed = false, quit = false;
  Run({}, [&] {
    if (!pushed) {
      pushed = true;
      PushClick({-50, 150});  // left of the screen: on a bar, or outside the window: no press at all
      PushClick({10, 10});    // inside the screen, beside the button
    } else if (watch->releases == 1 && !quit) {
      quit = true;
      PushQuit();  // both clicks handled (the bar's first), and the loop idle again
    }
  });
  EXPECT_FALSE(guardFired) << "the click beside the button did not reach the input";
  EXPECT_EQ(watch->releases, 1);
  EXPECT_EQ(Probe()->hits, 0);
}

TEST_F(WindowLoopTest, ARoutineDeadlineWakesTheLoop) {
  auto* object = engine::SceneObject::Create("Alarm");
  auto* alarm = object->AddComponent<Alarm>();
  alarm->seconds = 0.4f;
  const auto result = Run({});
  EXPECT_FALSE(guardFired) << "the loop slept through the deadline";
  EXPECT_TRUE(alarm->rang);
  EXPECT_EQ(result.idleWakesWithoutCause, 0) << "the loop woke before the deadline to look";
  // Sleeping through the wait: a handful of frames for the start and the wake, not a frame per
  // display refresh.
  EXPECT_LT(result.framesDrawn, 12);
}

// A ring shown (a sound's progress) keeps frames coming, paced by the display, with nothing else
// moving; once it goes the loop falls asleep again and wakes for nothing.
TEST_F(WindowLoopTest, AShownRingKeepsFramesComingAndTheLoopSleepsOnceItGoes) {
  auto* object = engine::SceneObject::Create("Ring", engine::SceneObject::Find("UI"));
  object->AddComponent<engine::RectTransform>()->sizeDelta = {80, 80};
  auto* ring = object->AddComponent<engine::Ring>();
  object->SetActive(false);
  enum class Phase { Idle, Shown, Gone, Asleep } phase = Phase::Idle;
  std::int64_t shownAt = 0, drawnWhileShown = 0;
  const auto result = Run(
      [&](double) {
        if (phase != Phase::Shown) return;
        ring->fillAmount += 0.01f;  // as its owner moves it each frame
        drawnWhileShown = video->framesDrawn() - shownAt;
        if (drawnWhileShown >= 20) {
          object->SetActive(false);
          phase = Phase::Gone;
        }
      },
      [&] {
        if (phase == Phase::Idle) {
          phase = Phase::Shown;
          shownAt = video->framesDrawn();
          runtime->engine().Post([&] { object->SetActive(true); });
        } else if (phase == Phase::Gone) {
          phase = Phase::Asleep;
          PushQuit();
        }
      });
  EXPECT_FALSE(guardFired) << "the ring did not keep frames coming, or the loop never slept after it went";
  EXPECT_GE(drawnWhileShown, 20);
  EXPECT_EQ(phase, Phase::Asleep);
  EXPECT_EQ(result.idleWakesWithoutCause, 0);
}

TEST_F(WindowLoopTest, ContinuousKeepsDrawingWhileNothingMoves) {
  std::int64_t at = -1;
  bool quit = false;
  int sleeps = 0;
  const auto result = Run(
      [&](double t) {
        if (t > 0.2 && at < 0) at = video->framesDrawn();
        if (at >= 0 && video->framesDrawn() >= at + 5 && !quit) {
          quit = true;
          PushQuit();
        }
      },
      [&] { ++sleeps; }, engine::FramePolicy::Continuous);
  EXPECT_FALSE(guardFired) << "no frames were drawn while idle in continuous mode";
  EXPECT_EQ(sleeps, 0);
  EXPECT_EQ(result.idleSleeps, 0);
}

TEST_F(WindowLoopTest, AsAScriptsFrameDriverAWaitSleepsAndATapStillClicks) {
  engine::WindowLoop loop(*runtime);
  runtime->SetFrameDriver(&loop);
  runtime->RunFrame();
  const double start = engine::Time::time();
  const auto drawn = video->framesDrawn();
  runtime->RunFor(0.5);
  EXPECT_GE(engine::Time::time() - start, 0.5 - 1e-6) << "the wait's game time passed";
  // The frames owed to the start and the one that ends the wait, not one per display refresh.
  EXPECT_LT(video->framesDrawn() - drawn, 8);

  runtime->input().PressPrimary({100, 150});
  runtime->RunFrame();
  runtime->input().ReleasePrimary();
  runtime->RunFrame();
  EXPECT_EQ(Probe()->hits, 1);
  runtime->SetFrameDriver(nullptr);
}

TEST_F(WindowLoopTest, WithoutALoopOfItsOwnTheRuntimeTakesTheWindowsEventsOneButtonChangeAFrame) {
  ASSERT_EQ(runtime->frameDriver(), nullptr);
  PushClick({100, 150});
  runtime->RunFrame();
  EXPECT_TRUE(runtime->input().PrimaryDown()) << "the press did not reach the frame";
  EXPECT_FALSE(runtime->input().PrimaryUp()) << "the press and its release reached the same frame";
  runtime->RunFrame();
  EXPECT_TRUE(runtime->input().PrimaryUp());
  EXPECT_EQ(Probe()->hits, 1);

  // Queued behind the click: taken by the very next frame, not the one after.
  PushQuit();
  runtime->RunFrame();
  EXPECT_TRUE(runtime->engine().quitRequested()) << "closing the window did not ask the app to quit at once";
}

TEST_F(WindowLoopTest, AFrameThatLooksLikeTheOneOnScreenIsNotPaintedAgain) {
  const auto presents = [] {
    const auto lines = engine::Log::Captured();
    return std::count_if(lines.begin(), lines.end(),
                         [](const engine::LogLine& l) { return l.text.find("frame presented") != std::string::npos; });
  };
  runtime->RunFrame();
  runtime->RunFrame();
  EXPECT_EQ(video->framesDrawn(), 2);
  EXPECT_EQ(presents(), 1) << "an unchanged frame was painted and presented again";
  engine::SceneObject::Find("Tap")->GetComponent<engine::Image>()->color = {0, 1, 0, 1};
  runtime->RunFrame();
  EXPECT_EQ(presents(), 2) << "a changed frame was not shown";
  // A capture paints into a target of its own, at the emulated size: the window's picture stays.
  const auto shot = video->Capture(runtime->ui().BuildDrawList());
  EXPECT_EQ(shot.width, 200);
  EXPECT_EQ(shot.height, 300);
  runtime->RunFrame();
  EXPECT_EQ(presents(), 2) << "a capture made the unchanged frame after it paint again";

  engine::WindowLoop continuous(*runtime, {engine::FramePolicy::Continuous});
  runtime->SetFrameDriver(&continuous);
  runtime->RunFrame();
  EXPECT_EQ(presents(), 3) << "continuous drawing skipped an unchanged frame";
  runtime->SetFrameDriver(nullptr);
}

TEST_F(WindowLoopTest, TheWindowsScreenReadsBackAsDrawn) {
  runtime->RunFrame();
  runtime->ui().Layout();
  const auto pixels = video->Capture(runtime->ui().BuildDrawList());
  ASSERT_EQ(pixels.width, 200);
  ASSERT_EQ(pixels.height, 300);
  const auto red = pixels.At(100, 150), background = pixels.At(20, 20);
  EXPECT_GT(red.r, 0.98f);
  EXPECT_LT(red.g, 0.02f);
  EXPECT_NEAR(background.r, 0x20 / 255.0, 0.01);
  EXPECT_NEAR(background.b, 0x30 / 255.0, 0.01);
}

TEST(WindowUnavailable, WithoutAVideoDriverTheRuntimeSaysSo) {
  // SDL's video starts once per process: only a process that has not opened a window can tell.
  if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "a window was opened earlier in this process";
  const SdlHints hints{{SDL_HINT_VIDEODRIVER, "no-such-driver"}};
  engine::RuntimeOptions options;
  options.video = engine::VideoOutput::Window;
  EXPECT_THROW(engine::Runtime runtime(options), engine::WindowUnavailable);
}

}  // namespace
