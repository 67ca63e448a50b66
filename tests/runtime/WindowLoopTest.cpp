// The window loop: its decisions as pure functions (when the next frame runs at once, how long an
// idle loop sleeps, how game time follows real time after a sleep), and the loop itself on a real
// window of SDL's off-screen video driver: idle means no frames drawn, a click wakes it and
// reaches the button, a routine's deadline wakes it, --continuous keeps drawing, a script's wait
// sleeps the same way, a window runtime without a loop of its caller's still takes its window's
// events, and the window's screen reads back as drawn. The live cases drive the loop from the
// runtime's busy check, which the loop calls on the main thread each time round.
#include <gtest/gtest.h>

#include <thread>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowLoop.h"
#include "engine/ui/Image.h"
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

TEST(WindowLoopDecisions, IdleSleepsUntilTheDeadline) {
  EXPECT_DOUBLE_EQ(engine::IdleWait(-1, 3.0), engine::kMaxIdleWait);  // no deadline: a look now and then
  EXPECT_DOUBLE_EQ(engine::IdleWait(3.1, 3.0), 3.1 - 3.0);
  EXPECT_DOUBLE_EQ(engine::IdleWait(10.0, 3.0), engine::kMaxIdleWait);
  EXPECT_DOUBLE_EQ(engine::IdleWait(2.0, 3.0), 0.0);  // already due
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
    double untilPresent;
    LoopWait wait;
  };
  const std::vector<WaitCase> cases = {
      {"idle: a sleep until the deadline", idle, 0.01, {WaitKind::Idle, 0.1}},
      {"busy: until the present is due", busy, 0.01, {WaitKind::Pacing, 0.01}},
      {"busy and the present is due: at once", busy, 0, {WaitKind::None, 0}},
      {"input waiting: at once, however far the present", input, 0.015, {WaitKind::None, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LoopWait w = engine::PlanWait(c.demand, 3.1, 3.0, c.untilPresent);
    EXPECT_EQ(w.kind, c.wait.kind);
    EXPECT_NEAR(w.seconds, c.wait.seconds, 1e-9);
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

 protected:
  void Update() override {
    if (engine::Input::GetButtonDown("Fire1")) down = {engine::Time::frameCount(), video->framesDrawn()};
    if (engine::Input::GetButtonUp("Fire1")) up = {engine::Time::frameCount(), video->framesDrawn()};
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

class WindowLoopTest : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SDL's own software renderer on the driver's plain framebuffer: no GL driver is loaded (and
    // unloaded again with the window, leaving its allocations behind).
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    engine::TypeRegistry::Global().Register<ClickProbe>("ClickProbe").Method("Hit", &ClickProbe::Hit);
    engine::TypeRegistry::Global().Register<Alarm>("Alarm").Field("seconds", &Alarm::seconds);
    engine::TypeRegistry::Global().Register<ButtonWatch>("ButtonWatch");
    engine::RuntimeOptions options;
    options.profile = {200, 300, 160.0f};
    options.video = engine::VideoOutput::Window;
    runtime = std::make_unique<engine::Runtime>(options);
    runtime->LoadScene(std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures/board.json");
    video = dynamic_cast<engine::SdlVideo*>(runtime->video());
    ASSERT_NE(video, nullptr);
    ButtonWatch::video = video;
  }
  void TearDown() override { runtime.reset(); }

  // Runs the loop; `drive` is called each time round with the seconds since the loop started.
  // After 10 s a quit is pushed whatever happens, so a loop that never wakes fails instead of hanging.
  engine::WindowLoopResult Run(std::function<void(double)> drive, engine::FramePolicy policy = {}) {
    const auto start = Clock::now();
    runtime->SetBusyCheck([&, drive] {
      const double t = std::chrono::duration<double>(Clock::now() - start).count();
      if (t > 10 && !guardFired) {
        guardFired = true;
        PushQuit();
      }
      drive(t);
      return false;
    });
    return engine::RunWindowLoop(*runtime, {policy});
  }

  static void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
  void PushClick(engine::Vector2 layout) {
    const auto p = video->pointerFit().ToWindow(layout);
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
  std::unique_ptr<engine::Runtime> runtime;
  engine::SdlVideo* video = nullptr;
  bool guardFired = false;
};

TEST_F(WindowLoopTest, IdleDrawsNothingAndAClickWakesIt) {
  std::int64_t idleStart = -1, idleEnd = -1;
  bool clicked = false, quit = false;
  const auto result = Run([&](double t) {
    if (t > 0.3 && idleStart < 0) idleStart = video->framesDrawn();
    if (t > 0.6 && idleEnd < 0) idleEnd = video->framesDrawn();
    if (idleEnd >= 0 && !clicked) {
      clicked = true;
      PushClick({100, 150});  // the middle of the button
    }
    if (Probe()->hits > 0 && !quit) {
      quit = true;
      PushQuit();
    }
  });
  EXPECT_FALSE(guardFired) << "the loop never saw the click";
  EXPECT_EQ(Probe()->hits, 1);
  ASSERT_GE(idleStart, 1);
  EXPECT_EQ(idleEnd, idleStart) << "frames were drawn while nothing moved";
  EXPECT_GT(result.framesDrawn, idleEnd) << "the click drew no frame";
  EXPECT_GT(result.framesRun, result.framesDrawn) << "the sleep before the click was drawn, not just caught up";
}

// Work posted from another thread (a control command, a global hotkey) wakes a loop asleep for
// input: the window's Wake ends a wait that would otherwise last far longer, and leaves a Wake
// input that asks for a frame.
TEST_F(WindowLoopTest, AWakeFromAnotherThreadEndsTheWaitForInput) {
  runtime->RunFrame();
  video->TakeEvents();
  std::thread other([&] { video->Wake(); });
  EXPECT_TRUE(video->WaitForEvent(60.0));
  other.join();
  const auto events = video->TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.front().kind, engine::WindowInputKind::Wake);
  EXPECT_TRUE(engine::NeedsFrame(events.front()));
}

TEST_F(WindowLoopTest, AClickBetweenTwoFramesRunsItsPressAndReleaseBackToBack) {
  auto* watch = engine::SceneObject::Create("Watch")->AddComponent<ButtonWatch>();
  bool clicked = false, quit = false;
  Run([&](double t) {
    // Idle by now: both events come in one sleep.
    if (t > 0.3 && !clicked) {
      clicked = true;
      PushClick({100, 150});
    }
    if (Probe()->hits > 0 && !quit) {
      quit = true;
      PushQuit();
    }
  });
  EXPECT_FALSE(guardFired) << "the loop never saw the click";
  EXPECT_EQ(Probe()->hits, 1);
  ASSERT_GE(watch->down.frame, 0);
  EXPECT_EQ(watch->up.frame, watch->down.frame + 1) << "the press and its release were not in consecutive frames";
  EXPECT_EQ(watch->up.drawn, watch->down.drawn) << "a frame was drawn (and paced) between the press and its release";
}

TEST_F(WindowLoopTest, ClicksOnTheBarsOrBesideTheButtonDoNothing) {
  bool pushed = false, quit = false;
  Run([&](double t) {
    if (t > 0.2 && !pushed) {
      pushed = true;
      PushClick({10, 10});    // inside the screen, beside the button
      PushClick({-50, 150});  // left of the screen: on a bar, or outside the window
    }
    if (pushed && t > 0.6 && !quit) {
      quit = true;
      PushQuit();
    }
  });
  EXPECT_EQ(Probe()->hits, 0);
}

TEST_F(WindowLoopTest, ARoutineDeadlineWakesTheLoop) {
  auto* object = engine::SceneObject::Create("Alarm");
  auto* alarm = object->AddComponent<Alarm>();
  alarm->seconds = 0.4f;
  const auto result = Run([](double) {});
  EXPECT_FALSE(guardFired) << "the loop slept through the deadline";
  EXPECT_TRUE(alarm->rang);
  // Sleeping through the wait: a handful of frames for the start and the wake, not a frame per
  // display refresh.
  EXPECT_LT(result.framesDrawn, 12);
}

TEST_F(WindowLoopTest, ContinuousKeepsDrawingWhileNothingMoves) {
  std::int64_t at = -1;
  bool quit = false;
  Run(
      [&](double t) {
        if (t > 0.2 && at < 0) at = video->framesDrawn();
        if (at >= 0 && video->framesDrawn() >= at + 5 && !quit) {
          quit = true;
          PushQuit();
        }
      },
      engine::FramePolicy::Continuous);
  EXPECT_FALSE(guardFired) << "no frames were drawn while idle in continuous mode";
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
  video->Capture(runtime->ui().BuildDrawList());
  runtime->RunFrame();
  EXPECT_EQ(presents(), 3) << "after a capture the render target no longer held the picture on screen";

  engine::WindowLoop continuous(*runtime, {engine::FramePolicy::Continuous});
  runtime->SetFrameDriver(&continuous);
  runtime->RunFrame();
  EXPECT_EQ(presents(), 4) << "continuous drawing skipped an unchanged frame";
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
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  engine::RuntimeOptions options;
  options.video = engine::VideoOutput::Window;
  EXPECT_THROW(engine::Runtime runtime(options), engine::WindowUnavailable);
}

}  // namespace
