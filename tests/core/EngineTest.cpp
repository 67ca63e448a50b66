// The frame loop: hook order, waits, destroy, activation, posted callbacks, events, messages.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

// Drives the engine by hand, a frame or a stretch of time at once, and checks what ran and when.
// Tracer, FrameOrderProbe and one Waiter routine append to this shared list, so the order across
// components, modules and routines can be compared as a whole; the waits and tasks write to the
// Waiter's own log instead. The fixture empties the list before each of its tests, and a test
// clears it again where entries from its set-up would get in the way.
std::vector<std::string> gTrace;

class Tracer : public Behaviour {
 public:
  // Read when a hook runs, so a tag set after AddComponent names only the hooks that come later.
  std::string tag = "t";
  void Awake() override { gTrace.push_back(tag + ".Awake"); }
  void OnEnable() override { gTrace.push_back(tag + ".OnEnable"); }
  void OnDisable() override { gTrace.push_back(tag + ".OnDisable"); }
  void Start() override { gTrace.push_back(tag + ".Start"); }
  void Update() override { gTrace.push_back(tag + ".Update"); }
  void OnDestroy() override { gTrace.push_back(tag + ".OnDestroy"); }
};

// The numbers are places in the frame. Tracer's Start and Update carry none but fall at 3 and 5,
// and the posted callback and the routine supply 2, 6 and 9.
class FrameOrderProbe : public EngineModule {
 public:
  void ReadPlatformEvents() override { gTrace.push_back("1.events"); }
  void DispatchUI() override { gTrace.push_back("4.ui"); }
  void LayoutAndDraw() override { gTrace.push_back("8.draw"); }
  void Commit() override { gTrace.push_back("10.commit"); }
};

class Waiter : public Component {
 public:
  std::vector<std::string> log;
  Routine Seconds(double s) {
    log.push_back("begin@" + std::to_string(Time::frameCount()));
    co_await WaitForSeconds{s};
    log.push_back("end@" + std::to_string(Time::frameCount()));
  }
  Routine FrameThenEnd() {
    co_await NextFrame{};
    gTrace.push_back("6.routine");
    co_await WaitForEndOfFrame{};
    gTrace.push_back("9.endOfFrame");
  }
  Routine Throws() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }
  Routine AwaitTask(Task<int> task) {
    const int v = co_await task;
    log.push_back("task=" + std::to_string(v));
  }
  Routine Until(std::function<bool()> done) {
    co_await WaitUntil{std::move(done)};
    log.push_back("until@" + std::to_string(Time::frameCount()));
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { gTrace.clear(); }
  // Members are built in this order and destroyed in reverse, so the engine goes before its
  // context, and the log capture outlasts both.
  testsupport::LogCapture log;
  Context context;  // core alone: a context and its engine, without the runtime's modules
  Engine engine;
};

TEST_F(EngineTest, FrameRunsItsStepsInOrder) {
  FrameOrderProbe probe;
  engine.AddModule(&probe);
  auto* o = SceneObject::Create("A");
  o->AddComponent<Tracer>();
  auto* w = o->AddComponent<Waiter>();
  w->StartRoutine(w->FrameThenEnd());
  engine.Post([] { gTrace.push_back("2.posted"); });
  gTrace.clear();
  engine.RunFrame(1 / 60.f);  // the routine was started before this frame: this is its next frame
  const std::vector<std::string> first = {"1.events",  "2.posted", "t.Start",      "4.ui",     "t.Update",
                                          "6.routine", "8.draw",   "9.endOfFrame", "10.commit"};
  EXPECT_EQ(gTrace, first);
  gTrace.clear();
  engine.RunFrame(1 / 60.f);
  const std::vector<std::string> second = {"1.events", "4.ui", "t.Update", "8.draw", "10.commit"};
  EXPECT_EQ(gTrace, second);
  engine.RemoveModule(&probe);
}

TEST_F(EngineTest, CreationBatchRunsAllAwakesThenAllOnEnables) {
  // Hooks are held back until EndCreation, which also leaves time to set the tags before Awake
  // records them.
  engine.BeginCreation();
  auto* a = SceneObject::Create("A")->AddComponent<Tracer>();
  a->tag = "a";
  auto* b = SceneObject::Create("B")->AddComponent<Tracer>();
  b->tag = "b";
  EXPECT_TRUE(gTrace.empty());
  engine.EndCreation();
  EXPECT_EQ(gTrace, (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable"}));
}

TEST_F(EngineTest, InactiveObjectWakesOnlyWhenShown) {
  auto* o = SceneObject::Create("A");
  // Must come before AddComponent, or the component would wake as soon as it was added.
  o->SetActive(false);
  o->AddComponent<Tracer>();
  engine.RunFrame(1 / 60.f);
  EXPECT_TRUE(gTrace.empty());
  o->SetActive(true);
  EXPECT_EQ(gTrace, (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
}

struct WaitCase {
  double seconds;
  int resumeFrame;  // frame count at resumption, started before frame 1
};
const WaitCase kWaitCases[] = {
    {0.0, 1},  // a zero wait still yields to a later frame
    {0.1, 6},  // 6 x 1/60 reaches 0.1 despite rounding
    {0.5, 30},
    {1.0 / 60, 1},
};

TEST_F(EngineTest, WaitForSecondsResumesOnFirstFrameAtOrAfterDeadline) {
  for (const auto& c : kWaitCases) {
    SCOPED_TRACE(c.seconds);
    // Each case has its own engine, and the begin@0 below relies on the frame count starting over
    // with it.
    Engine local;
    auto* w = SceneObject::Create("W")->AddComponent<Waiter>();
    w->StartRoutine(w->Seconds(c.seconds));
    EXPECT_EQ(w->log, std::vector<std::string>{"begin@0"});  // body runs at once
    // Twice the longest wait in the table, so every case has time to finish. At 1/60 s a frame,
    // the 0.5 s wait ends on frame 30.
    local.RunFor(1.0);
    ASSERT_EQ(w->log.size(), 2u);
    EXPECT_EQ(w->log[1], "end@" + std::to_string(c.resumeFrame));
  }
}

TEST_F(EngineTest, WaitsDoNotDependOnFrameRate) {
  // At 1 frame per second and at 1000, a 1.2 s wait ends on the first frame at or past 1.2 s.
  for (float dt : {1.0f, 1.0f / 1000}) {
    Engine local;
    auto* w = SceneObject::Create("W")->AddComponent<Waiter>();
    w->StartRoutine(w->Seconds(1.2));
    double resumedAt = -1;
    // The 5 s limit ends the loop if the routine never resumes; resumedAt then stays -1 and the
    // first check below fails.
    while (resumedAt < 0 && Time::time() < 5) {
      local.RunFrame(dt);
      if (w->log.size() == 2) resumedAt = Time::time();
    }
    // The two checks pin down one frame. With dt = 1 the wait ends at 2 s: 2 is past 1.2, and 2 -
    // 1 is still short of it. The slack allows for rounding in the summed frame times.
    EXPECT_GE(resumedAt, 1.2 - 1e-6) << dt;
    EXPECT_LT(resumedAt - dt, 1.2) << dt;
  }
}

TEST_F(EngineTest, TaskResumesRoutineOnceCompleted) {
  auto* w = SceneObject::Create("W")->AddComponent<Waiter>();
  TaskSource<int> source;
  w->StartRoutine(w->AwaitTask(source.task()));
  engine.RunFrame(1 / 60.f);
  EXPECT_TRUE(w->log.empty());
  // Posted callbacks run before routines in a frame, so a single frame both sets the result and
  // resumes the waiting routine.
  engine.Post([&] { source.SetResult(7); });
  engine.RunFrame(1 / 60.f);
  EXPECT_EQ(w->log, std::vector<std::string>{"task=7"});
}

// A wait on another thread's work asks for no frame while it waits (an idle loop stays asleep), goes
// on in the frame that a post brings once the work is done, and goes straight on when it already is.
TEST_F(EngineTest, WaitUntilAsksForNoFrameAndGoesOnInTheFrameOfThePost) {
  auto* w = SceneObject::Create("W")->AddComponent<Waiter>();
  std::atomic<bool> workDone{false};
  w->StartRoutine(w->Until([&] { return workDone.load(); }));
  engine.RunFrame(1 / 60.f);
  double deadline = 0;
  EXPECT_FALSE(engine.WantsFrame(deadline)) << "a routine waiting for another thread keeps frames coming";
  EXPECT_LT(deadline, 0);
  std::thread([&] {
    workDone = true;
    engine.Post([] {});
  }).join();
  EXPECT_TRUE(engine.WantsFrame(deadline));
  engine.RunFrame(1 / 60.f);
  EXPECT_EQ(w->log, std::vector<std::string>{"until@2"});

  auto* ready = SceneObject::Create("R")->AddComponent<Waiter>();
  ready->StartRoutine(ready->Until([] { return true; }));
  EXPECT_EQ(ready->log, std::vector<std::string>{"until@2"}) << "a wait already over still waited for a frame";
}

// A catch-up frame lets slept time pass without the callbacks posted meanwhile: they run in the frame
// right after it, at the time they came in; the routines due within the slept time still resume in it.
TEST_F(EngineTest, ACatchUpFrameLeavesPostsToTheFrameAfterIt) {
  auto* w = SceneObject::Create("W")->AddComponent<Waiter>();
  w->StartRoutine(w->Seconds(1.0));
  double ranAt = -1;
  engine.Post([&] { ranAt = Time::time(); });
  engine.RunFrame(2.0f, FrameKind::CatchUp);
  EXPECT_LT(ranAt, 0) << "a post ran inside the slept time";
  EXPECT_EQ(w->log.back(), "end@1");
  engine.RunFrame(1 / 60.f);
  EXPECT_FLOAT_EQ(static_cast<float>(ranAt), 2.0f + 1 / 60.f);
}

// A loop asleep until the next input is woken by every post, from any thread, and by nothing once
// its wake-up is withdrawn.
TEST_F(EngineTest, PostsWakeTheLoopThroughItsWakeUp) {
  // Atomic because one of the posts is made on another thread; joining that thread ensures its
  // post is done before the count is read.
  std::atomic<int> wakes{0};
  engine.SetWakeUp([&] { ++wakes; });
  engine.Post([] {});
  std::thread([&] { engine.Post([] {}); }).join();
  EXPECT_EQ(wakes, 2);
  engine.SetWakeUp({});
  engine.Post([] {});
  EXPECT_EQ(wakes, 2);
  engine.RunFrame(1 / 60.f);
}

TEST_F(EngineTest, RoutineEndsWhenOwnerIsDeactivatedOrDestroyed) {
  auto* a = SceneObject::Create("A");
  auto* wa = a->AddComponent<Waiter>();
  wa->StartRoutine(wa->Seconds(0.05));
  auto* b = SceneObject::Create("B");
  auto* wb = b->AddComponent<Waiter>();
  wb->StartRoutine(wb->Seconds(0.05));
  a->SetActive(false);
  Destroy(b);
  engine.RunFor(0.5);
  // Only the begin entry is there, though the 0.05 s wait would have ended well within the run.
  EXPECT_EQ(wa->log.size(), 1u);
  // Component wb is freed along with b by now, so the engine's count is checked instead of its
  // log.
  EXPECT_EQ(engine.routineCount(), 0u);
  a->SetActive(true);
  engine.RunFor(0.5);
  EXPECT_EQ(wa->log.size(), 1u);  // not resumed by reactivation
}

TEST_F(EngineTest, ExceptionInRoutineIsLoggedAndEndsOnlyThatRoutine) {
  auto* w = SceneObject::Create("W")->AddComponent<Waiter>();
  w->StartRoutine(w->Throws());
  w->StartRoutine(w->Seconds(0.1));
  engine.RunFor(0.5);
  EXPECT_TRUE(Log::Contains("boom"));
  // Both begin and end were logged, so the second routine outlived the other's exception.
  EXPECT_EQ(w->log.size(), 2u);
}

TEST_F(EngineTest, DestroyDetachesAtOnceAndFreesAfterUpdate) {
  auto* parent = SceneObject::Create("Parent");
  auto* child = SceneObject::Create("Child", parent);
  child->AddComponent<Tracer>()->tag = "c";
  engine.RunFrame(1 / 60.f);
  gTrace.clear();
  Destroy(child);
  EXPECT_TRUE(parent->children().empty());
  EXPECT_EQ(SceneObject::Find("Child"), nullptr);
  // OnDisable runs inside Destroy, while OnDestroy waits for the next frame. That frame adds no
  // c.Update, since the object is already out of the tree.
  EXPECT_EQ(gTrace, std::vector<std::string>{"c.OnDisable"});
  engine.RunFrame(1 / 60.f);
  EXPECT_EQ(gTrace, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy"}));
}

TEST_F(EngineTest, FindSeesOnlyActiveObjectsAndPathsWalkChildren) {
  auto* root = SceneObject::Create("Root");
  auto* a = SceneObject::Create("A", root);
  SceneObject::Create("B", a);
  EXPECT_EQ(root->transform().Find("A/B")->gameObject().path(), "Root/A/B");
  EXPECT_EQ(root->transform().Find("A/X"), nullptr);
  a->SetActive(false);
  // B was never deactivated itself; its inactive parent is enough to hide it.
  EXPECT_EQ(SceneObject::Find("B"), nullptr);
  EXPECT_NE(root->transform().Find("A/B"), nullptr);  // paths include inactive children
}

TEST_F(EngineTest, DontDestroyOnLoadKeepsObjectAcrossUnload) {
  auto* kept = SceneObject::Create("Kept");
  DontDestroyOnLoad(kept);
  SceneObject::Create("Gone");
  engine.UnloadScene();
  engine.RunFrame(1 / 60.f);
  EXPECT_NE(SceneObject::Find("Kept"), nullptr);
  EXPECT_EQ(SceneObject::Find("Gone"), nullptr);
}

TEST_F(EngineTest, RotationIsProductOfTurns) {
  auto* o = SceneObject::Create("O");
  // A quaternion holds the cosine and sine of half the angle. Four turns of -90 degrees add up to
  // a half angle of -180, so w is -1 and z is 0; a rotation kept as a wrapped angle would give w =
  // 1.
  for (int i = 0; i < 4; ++i) o->transform().Rotate({0, 0, -90});
  // Four quarter turns: a full turn, which as a product of quaternions is the negated identity.
  EXPECT_NEAR(o->transform().rotation().w, -1.0f, 1e-5f);
  EXPECT_NEAR(o->transform().rotation().z, 0.0f, 1e-5f);
}

TEST(EventTest, SubscribersMayUnsubscribeWhileRaised) {
  Event<int> e;
  int sum = 0;
  Event<int>::Handle h2 = 0;
  e.Subscribe([&](int v) {
    sum += v;
    e.Unsubscribe(h2);
  });
  h2 = e.Subscribe([&](int v) { sum += 10 * v; });
  e.Raise(1);  // snapshot: both run
  e.Raise(1);
  EXPECT_EQ(sum, 12);
  EXPECT_TRUE(e.HasSubscribers());
}

TEST(RandomTest, SeedRepeatsSequenceAndRangeIsHalfOpen) {
  // This test has no fixture, so it sets up a context itself before the static Random calls.
  Context context;
  Random::Seed(42);
  std::vector<int> a, b;
  for (int i = 0; i < 50; ++i) a.push_back(Random::Range(1, 4));
  Random::Seed(42);
  for (int i = 0; i < 50; ++i) b.push_back(Random::Range(1, 4));
  EXPECT_EQ(a, b);
  for (int v : a) EXPECT_TRUE(v >= 1 && v < 4);
}

class Receiver : public Component {
 public:
  std::string got;
  void Hear(std::string s) { got = s; }
};

TEST_F(EngineTest, SendMessageCallsRegisteredMethodAndLogsWhenNoReceiver) {
  // SendMessage finds a method by its registered name, so this has to come before the message is
  // sent.
  TypeRegistry::Global().Register<Receiver>("Receiver").Method("Hear", &Receiver::Hear);
  auto* o = SceneObject::Create("MainUI");
  auto* r = o->AddComponent<Receiver>();
  // Passed as a std::string, the type Hear takes, and not as a bare literal.
  o->SendMessage("Hear", std::string("boing"));
  EXPECT_EQ(r->got, "boing");
  o->SendMessage("Nobody");
  EXPECT_TRUE(Log::Contains("SendMessage Nobody has no receiver on 'MainUI'"));
}

}  // namespace
