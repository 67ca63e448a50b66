// The script runner over a live Runtime and a small board (tests/main/fixtures/board.json): taps by
// name, path, point and label reach the right button's click, holds and presses keep the button
// down for the right game time, keys arrive as one down and one up, typed text as text,
// expectations see only visible texts, and the run stops at quit, at the app's quit and at a
// missing target. On the default board, clicks and script targets off the screen or under a later
// canvas reach nothing and are not seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/sdk/AdSdk.h"
#include "ads/sdk/WallClock.h"
#include "app/GameController.h"
#include "control/BoardCommands.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/video/Letterbox.h"
#include "main/SceneDump.h"
#include "main/ScriptRunner.h"
#include "support/AppFixture.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace soundboard {
namespace {

// Records the clicks bound to it, shows the last one in its status text, quits on request and
// counts Escape going down and up.
class ClickCounter : public engine::Behaviour {
 public:
  // Filled in by the scene loader through the field name registered in SetUp; Hit copes with it
  // being null.
  engine::Text* status = nullptr;
  std::vector<std::string> hits;
  int escapeDowns = 0;
  int escapeUps = 0;
  std::string typed;

  // The text set here is what the expectations on "Hit Play" and the dump test read back, so its
  // wording is part of those tests.
  void Hit(std::string what) {
    hits.push_back(what);
    if (status) status->text = "Hit " + what;
  }
  void QuitApp() { engine::Application::Quit(); }

 protected:
  // Runs once per frame. The counters go up only in frames where the key changes state, so a key
  // held down for several frames still counts as one, and typed text is gathered across frames in
  // order.
  void Update() override {
    if (engine::Input::GetKeyDown(engine::Key::Escape)) ++escapeDowns;
    if (engine::Input::GetKeyUp(engine::Key::Escape)) ++escapeUps;
    typed += engine::Input::inputString();
  }
};

class ScriptRunnerTest : public testsupport::EngineFixture {
 protected:
  void SetUp() override {
    // Must come before LoadScene, because the board file refers to the component, its field and
    // its methods by these names.
    engine::TypeRegistry::Global()
        .Register<ClickCounter>("ClickCounter")
        .Field("status", &ClickCounter::status)
        .Method("Hit", &ClickCounter::Hit)
        .Method("QuitApp", &ClickCounter::QuitApp);
    engine::Log::SetLevel(engine::LogLevel::Error);
    engine::RuntimeOptions options;
    options.resourceRoots = RootsWith(std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures");  // animations/Fade
    StartEngine(std::move(options)).LoadScene(std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures/board.json");
    // One frame is run before any test starts, so game time stands at 1/60 s and not at zero; the
    // test on release times counts on it.
    rt->RunFrame(ScriptRunner::kFrameSeconds);
    counter = engine::SceneObject::Find("Counter")->GetComponent<ClickCounter>();
  }
  void TearDown() override {
    // The runtime is taken down before the log level goes back to Info, so its shutdown still logs
    // at the level of the test. From here on, counter points to an object that is gone.
    rt.reset();
    engine::Log::SetLevel(engine::LogLevel::Info);
  }

  // The name test.txt is just the label that messages quote; no such file is read. The runner
  // works on the live runtime, so effects of one call stay for the next.
  ScriptOutcome Run(const std::string& text) {
    ScriptRunner runner(*rt, ParseScript(text, "test.txt"));
    return runner.Run();
  }

  // Owned by the scene, and valid only while the runtime lives.
  ClickCounter* counter = nullptr;
};

struct TapCase {
  std::string line;
  std::vector<std::string> hits;
  friend void PrintTo(const TapCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }
};

class Taps : public ScriptRunnerTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Taps, ReachTheButtonsClick) {
  const auto outcome = Run(GetParam().line);
  EXPECT_EQ(outcome.status, ScriptStatus::Finished) << outcome.message;
  // Comparing the whole list catches clicks that are missing, doubled or on the wrong button.
  EXPECT_EQ(counter->hits, GetParam().hits);
}

INSTANTIATE_TEST_SUITE_P(ScriptRunner, Taps,
                         ::testing::Values(TapCase{"tap Play", {"Play"}}, TapCase{"tap Board/Play", {"Play"}},
                                           TapCase{"tap Board/Play/Label",
                                                   {"Play"}},  // a press on the label goes to its button
                                           TapCase{"tap @540,660", {"Play"}}, TapCase{"tap @5,5", {}},  // nothing there
                                           TapCase{"tap \"Play\"", {"Play"}},
                                           TapCase{"tap \"Twin\"", {"TwinB"}},  // the topmost of three by canvas order
                                           TapCase{"hold Play 0.5", {"Play"}}, TapCase{"press Play\nrelease", {"Play"}},
                                           TapCase{"tap Play\ntap \"Play\"", {"Play", "Play"}}));

TEST_F(ScriptRunnerTest, PressKeepsTheButtonDownUntilRelease) {
  // The runner is driven with Step instead of Run, so the button can be looked at between script
  // lines. Each Step carries out one line.
  ScriptRunner runner(*rt, ParseScript("press \"Play\"\nwait 1\nrelease\n", "test.txt"));
  auto* button = engine::SceneObject::Find("Play")->GetComponent<engine::Button>();
  EXPECT_EQ(runner.Step().status, ScriptStatus::Running);
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(runner.Step().status, ScriptStatus::Running);
  EXPECT_TRUE(button->isPressed());
  // The click belongs to the release, so a full second of holding must not have caused one.
  EXPECT_TRUE(counter->hits.empty());
  // The last line reports Finished in its own step; no extra Step is needed to find the end.
  EXPECT_EQ(runner.Step().status, ScriptStatus::Finished);
  EXPECT_FALSE(button->isPressed());
  EXPECT_EQ(counter->hits, std::vector<std::string>{"Play"});
}

TEST_F(ScriptRunnerTest, ReleasesAreLoggedAtTheirGameTime) {
  // The fixture sets the level to Error, which would keep these script messages out of the log.
  engine::Log::SetLevel(engine::LogLevel::Debug);
  // The fixture ran one frame (1/60 s). wait 0.5 ends at 31 frames; the hold presses in the next
  // frame and releases 2 s of frames later; the tap takes a press frame and a release frame.
  const auto outcome = Run("wait 0.5\nhold Play 2\ntap Play\n");
  EXPECT_EQ(outcome.status, ScriptStatus::Finished);
  // The wait ends at frame 1 + 30 = 31, the hold presses in frame 32 and releases 120 frames later
  // in frame 152, and 152 / 60 is 2.533. The tap presses in frame 153 and releases in 154, which
  // gives 2.567.
  EXPECT_TRUE(engine::Log::Contains("script: released at 2.533 s"));
  EXPECT_TRUE(engine::Log::Contains("script: released at 2.567 s"));
  EXPECT_TRUE(engine::Log::Contains("script: line 2: hold Play 2"));
}

TEST_F(ScriptRunnerTest, KeyIsOneDownAndOneUp) {
  EXPECT_EQ(Run("key Escape").status, ScriptStatus::Finished);
  EXPECT_EQ(counter->escapeDowns, 1);
  EXPECT_EQ(counter->escapeUps, 1);
}

TEST_F(ScriptRunnerTest, TypeHandsItsTextOverAsTypedTextAndPressesNoKey) {
  // The script writes the quote inside its text as a backslash and a quote, and the runner must
  // hand on just the quote. The two bytes C3 B6 form one UTF-8 letter and must stay together. The
  // second line's text simply follows the first.
  EXPECT_EQ(Run("type \"b\\\"\xC3\xB6 x\"\ntype \"y\"").status, ScriptStatus::Finished);
  EXPECT_EQ(counter->typed, "b\"\xC3\xB6 xy");
  EXPECT_EQ(counter->escapeDowns, 0);
}

struct ExpectCase {
  std::string script;
  ScriptStatus status;
  // Left empty where the script succeeds.
  std::string message;  // a fragment of the failure message
  friend void PrintTo(const ExpectCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.script); }
};

class Expectations : public ScriptRunnerTest, public ::testing::WithParamInterface<ExpectCase> {};

TEST_P(Expectations, SeeOnlyVisibleTexts) {
  const auto outcome = Run(GetParam().script);
  EXPECT_EQ(outcome.status, GetParam().status) << outcome.message;
  // Searching for an empty fragment finds it at position 0, so the cases without a message pass
  // this check and are judged by their status alone.
  EXPECT_NE(outcome.message.find(GetParam().message), std::string::npos) << outcome.message;
}

// An expectation matches any part of a text: "ead" is found in "Ready". The leading "wait 0" moves
// the failing line to 2, to check the line number. The list of visible texts is left open after
// "Ready", so further texts on the board do not break the case.
INSTANTIATE_TEST_SUITE_P(
    ScriptRunner, Expectations,
    ::testing::Values(
        ExpectCase{"expect \"Ready\"", ScriptStatus::Finished, ""},
        ExpectCase{"expect \"ead\"", ScriptStatus::Finished, ""},
        ExpectCase{"expect-not \"Secret\"", ScriptStatus::Finished, ""},
        ExpectCase{"tap \"Play\"\nexpect \"Hit Play\"\nexpect-not \"Ready\"", ScriptStatus::Finished, ""},
        ExpectCase{"wait 0\nexpect \"Secret\"", ScriptStatus::ExpectationFailed,
                   "script test.txt line 2: expect \"Secret\" failed: no visible text contains it (visible texts: "
                   "\"Play\", \"Exit\", \"Twin\", \"Ready\""},
        ExpectCase{"expect-not \"Pla\"", ScriptStatus::ExpectationFailed,
                   "script test.txt line 1: expect-not \"Pla\" failed: a visible text contains it (\"Play\")"},
        // The pop-up's group sits at alpha 0 until Show starts its fade-in, which shows alpha 0 in
        // the frame it starts: a text on its way in is visible, one faded out is not.
        ExpectCase{"expect-not \"Saved\"", ScriptStatus::Finished, ""},
        ExpectCase{"tap Show\nexpect \"Saved\"", ScriptStatus::Finished, ""},
        ExpectCase{"tap Show\nexpect-not \"Saved\"", ScriptStatus::ExpectationFailed,
                   "script test.txt line 2: expect-not \"Saved\" failed: a visible text contains it (\"Saved\")"},
        ExpectCase{"tap Show\nwait 0.5\ntap Hide\nexpect \"Saved\"\nwait 0.5\nexpect-not \"Saved\"",
                   ScriptStatus::Finished, ""}));

TEST_F(ScriptRunnerTest, FailedExpectationStopsTheRunWithExitCodeThree) {
  const auto outcome = Run("expect \"Nope\"\ntap Play\n");
  EXPECT_EQ(outcome.ExitCode(), 3);
  EXPECT_TRUE(counter->hits.empty());
}

struct TargetCase {
  std::string line;
  std::string message;
  friend void PrintTo(const TargetCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }
};

class MissingTargets : public ScriptRunnerTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(MissingTargets, StopWithExitCodeTwo) {
  const auto outcome = Run("wait 0.1\n" + GetParam().line + "\ntap Play\n");
  EXPECT_EQ(outcome.status, ScriptStatus::NoTarget);
  EXPECT_EQ(outcome.ExitCode(), 2);
  EXPECT_EQ(outcome.message, GetParam().message);
  EXPECT_TRUE(counter->hits.empty());
}

// A quoted target has to equal the whole text, unlike an expectation, so "Pla" finds nothing here.
// The literal "A\tB" holds a real tab, which the message shows as a backslash and a t. A name of
// 500 letters is cut to its first 80 plus three dots.
INSTANTIATE_TEST_SUITE_P(
    ScriptRunner, MissingTargets,
    ::testing::Values(TargetCase{"tap Nowhere", "script test.txt line 2: no target Nowhere"},
                      TargetCase{"tap Hidden", "script test.txt line 2: no target Hidden"},  // inactive
                      TargetCase{"hold Board/Nowhere 1", "script test.txt line 2: no target Board/Nowhere"},
                      TargetCase{"press Nowhere/Play", "script test.txt line 2: no target Nowhere/Play"},
                      TargetCase{"tap \"Secret\"", "script test.txt line 2: no target \"Secret\""},
                      TargetCase{"tap \"Pla\"", "script test.txt line 2: no target \"Pla\""},  // whole texts only
                      TargetCase{"tap Plain", "script test.txt line 2: target Plain has no RectTransform to press on"},
                      // Quoted short, with control bytes escaped.
                      TargetCase{"tap \"A\tB\"", "script test.txt line 2: no target \"A\\tB\""},
                      TargetCase{"tap " + std::string(500, 'n'),
                                 "script test.txt line 2: no target " + std::string(80, 'n') + "..."}));

TEST_F(ScriptRunnerTest, QuitEndsTheRunAfterItsFrame) {
  const auto outcome = Run("quit\ntap Play\n");
  EXPECT_EQ(outcome.status, ScriptStatus::Quit);
  EXPECT_EQ(outcome.ExitCode(), 0);
  // The script's quit also reaches the engine, so code that asks the engine sees the same request
  // as after the app's own quit.
  EXPECT_TRUE(rt->engine().quitRequested());
  EXPECT_TRUE(counter->hits.empty());
}

TEST_F(ScriptRunnerTest, TheAppQuittingEndsTheRun) {
  // If the run went on past the tap, the expectation would fail and give exit code 3. The status
  // AppQuit tells this end apart from the script's own quit, though both exit with 0.
  const auto outcome = Run("tap Exit\nexpect \"never checked\"\n");
  EXPECT_EQ(outcome.status, ScriptStatus::AppQuit) << outcome.message;
  EXPECT_EQ(outcome.ExitCode(), 0);
}

// await-command runs frames in real time until a control command acts on the board: one that
// arrives from another thread ends the wait, and the next wait needs a command of its own.
TEST_F(ScriptRunnerTest, AwaitCommandEndsWithACommandFromOutsideAndEachWaitNeedsItsOwn) {
  // The first frame of the script is the first wait's; the command is sent from outside once that
  // frame has run, so it always comes while the wait is on.
  std::latch waiting(1);
  rt->engine().Post([&] { waiting.count_down(); });
  std::thread outside([&] {
    waiting.wait();
    rt->engine().Post([] { control::RunBoardCommand({control::Verb::StopAll, ""}); });
  });
  const auto outcome = Run("await-command 60\ntap Play\nawait-command 0.2\ntap Play\n");
  outside.join();
  EXPECT_EQ(outcome.ExitCode(), 3);
  EXPECT_EQ(outcome.message, "script test.txt line 3: no control command came in time");
  EXPECT_EQ(counter->hits.size(), 1u);
}

class SceneDumpTest : public ScriptRunnerTest {
 protected:
  // Looks at direct children only and returns null when none has the name. The pointer leads into
  // the given node, so the dump must outlive it.
  static const nlohmann::json* Child(const nlohmann::json& node, const std::string& name) {
    for (const auto& c : node["children"])
      if (c["name"] == name) return &c;
    return nullptr;
  }

  testsupport::TempDir scratch_;
  std::filesystem::path dir = scratch_.path();
};

TEST_F(SceneDumpTest, ScreenshotStepWritesAPngOfTheScreen) {
  const auto file = dir / "shots" / "board.png";
  const auto outcome = Run("screenshot \"" + file.string() + "\"\ntap Play\n");
  ASSERT_EQ(outcome.status, ScriptStatus::Finished) << outcome.message;
  std::ifstream in(file, std::ios::binary);
  // Starts as zero bytes, so a missing or short file leaves zeros behind and the comparison with
  // the 8-byte PNG signature fails.
  std::string magic(8, '\0');
  in.read(magic.data(), 8);
  EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n") << file;

  // A file where the folder should be: the step fails, naming the screenshot.
  const auto blocked = (file / "again.png").string();
  const auto failed = Run("screenshot \"" + blocked + "\"\n");
  EXPECT_EQ(failed.status, ScriptStatus::Failed);
  EXPECT_EQ(failed.ExitCode(), 1);
  EXPECT_NE(failed.message.find("script test.txt line 1: screenshot " + blocked), std::string::npos) << failed.message;
}

TEST_F(SceneDumpTest, DumpStepWritesTheLiveTree) {
  // An object marked to survive scene changes no longer belongs to the scene's own list, so the
  // dump must show it under "kept" and not among the five objects.
  auto* kept = engine::SceneObject::Create("Keeper");
  engine::DontDestroyOnLoad(kept);
  const auto file = (dir / "sub" / "scene.json").string();
  const auto outcome = Run("tap Play\ndump \"" + file + "\"\n");
  ASSERT_EQ(outcome.status, ScriptStatus::Finished) << outcome.message;

  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  const auto dump = nlohmann::json::parse(in);
  // Asserted before the fixed positions 0 and 2 are read, since indexing past the end of a const
  // array is undefined.
  ASSERT_EQ(dump["objects"].size(), 5u);
  EXPECT_EQ(dump["objects"][0]["name"], "Events");
  // An object without a RectTransform has its rect written as null and not left out, so readers of
  // the dump can count on the key.
  EXPECT_EQ(dump["objects"][0]["rect"], nullptr);
  EXPECT_EQ(dump["objects"][0]["components"], nlohmann::json::array({"EventDispatcher"}));
  ASSERT_EQ(dump["kept"].size(), 1u);
  EXPECT_EQ(dump["kept"][0]["name"], "Keeper");

  const auto& board = dump["objects"][2];
  EXPECT_EQ(board["path"], "Board");
  EXPECT_EQ(board["components"], nlohmann::json::array({"RectTransform", "Canvas"}));
  EXPECT_EQ(board["rect"], nlohmann::json::array({0, 0, 1080, 1920}));
  const auto* play = Child(board, "Play");
  ASSERT_TRUE(play);
  EXPECT_EQ((*play)["path"], "Board/Play");
  EXPECT_EQ((*play)["rect"], nlohmann::json::array({390, 600, 300, 120}));
  EXPECT_EQ((*play)["components"], nlohmann::json::array({"RectTransform", "Image", "Button"}));
  // Play's caption sits on its child, so the button has no "text" key at all; unlike "rect", this
  // key is left out when it does not apply.
  EXPECT_FALSE(play->contains("text"));
  EXPECT_EQ((*play)["children"][0]["text"], "Play");

  const auto* status = Child(board, "Status");
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["text"], "Hit Play");  // the live text, not the file's

  const auto* hidden = Child(board, "Hidden");
  ASSERT_TRUE(hidden);
  EXPECT_EQ((*hidden)["active"], false);
  EXPECT_EQ((*hidden)["activeInHierarchy"], false);
  const auto* plain = Child(board, "Plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)["rect"], nullptr);
  EXPECT_EQ((*plain)["active"], true);
  EXPECT_EQ((*plain)["components"], nlohmann::json::array());
}

TEST_F(SceneDumpTest, InactiveParentMakesChildrenInactiveInHierarchy) {
  // Only the parent is switched off. The child keeps its own flag, so "active" stays true while
  // "activeInHierarchy", which takes the ancestors into account, turns false.
  engine::SceneObject::Find("Board")->SetActive(false);
  const auto dump = DumpScene(rt->engine());
  const auto* play = Child(dump["objects"][2], "Play");
  ASSERT_TRUE(play);
  EXPECT_EQ((*play)["active"], true);
  EXPECT_EQ((*play)["activeInHierarchy"], false);
}

// A dump is written aside and renamed over the file: an old dump is replaced whole, and nothing
// else is left in the folder.
TEST_F(SceneDumpTest, ADumpReplacesAnOldOneWholeAndLeavesNothingBeside) {
  const auto file = dir / "scene.json";
  std::ofstream(file) << std::string(100000, 'x');
  const auto outcome = Run("dump \"" + file.string() + "\"\n");
  ASSERT_EQ(outcome.status, ScriptStatus::Finished) << outcome.message;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"scene.json"});
  std::ifstream in(file);
  EXPECT_EQ(nlohmann::json::parse(in, nullptr, false).is_discarded(), false) << "the old dump was not replaced whole";
}

TEST_F(SceneDumpTest, UnwritableDumpFailsWithExitCodeOne) {
  std::filesystem::create_directories(dir);
  // A plain file takes the place of the dump's parent folder, so the folder cannot be created and
  // the write has to fail whatever the user's rights are.
  std::ofstream(dir / "file") << "x";
  const auto outcome = Run("dump \"" + (dir / "file" / "scene.json").string() + "\"\n");
  EXPECT_EQ(outcome.status, ScriptStatus::Failed);
  EXPECT_EQ(outcome.ExitCode(), 1);
  EXPECT_NE(outcome.message.find("script test.txt line 1: scene dump "), std::string::npos) << outcome.message;
}

// A headless run has no window focus of its own: the script gives the app states, and moves the
// wall clock that ad freshness is judged by.
TEST_F(ScriptRunnerTest, AppStatesAndTheWallClockComeFromTheScript) {
  std::vector<ads::sdk::AppState> states;
  ads::sdk::AppStateNotifier::Subscribe([&](ads::sdk::AppState s) { states.push_back(s); });
  // Pinning the clock at the epoch makes the result exact: +14400 seconds is 4 hours, with no real
  // time added while the script runs.
  ads::sdk::WallClock::Fix(ads::sdk::WallClock::TimePoint{});
  const auto outcome = Run("background\nclock +14400\nforeground\nforeground\n");
  EXPECT_EQ(outcome.status, ScriptStatus::Finished) << outcome.message;
  // The script has three state lines but two notifications are expected: a second foreground in a
  // row changes nothing and must not be reported again.
  EXPECT_EQ(states, (std::vector<ads::sdk::AppState>{ads::sdk::AppState::Background, ads::sdk::AppState::Foreground}));
  EXPECT_EQ(ads::sdk::WallClock::UtcNow(), ads::sdk::WallClock::TimePoint{} + std::chrono::hours(4));
}

// The default board on a device, its consent given, with a wide window's letterbox around it.
class ScreenEdgeTest : public AppFixture {
 protected:
  static constexpr engine::Vector2 kWideWindow{2400, 1200};

  void Boot(const engine::DeviceProfile& device) {
    engine::RuntimeOptions options;
    options.profile = device;
    Start("soundboard", std::move(options));
    Frames(2);
    fit = engine::Letterbox::Fit(kWideWindow, {float(device.width), float(device.height)});
  }
  ScriptOutcome Run(const std::string& text) { return ScriptRunner(*rt, ParseScript(text, "test.txt")).Run(); }
  // A click of the window at `windowPoint`: the press is seen as no press of the app's when it
  // lies off the screen.
  void ClickWindow(engine::Vector2 windowPoint) {
    rt->input().PressPrimary(fit.ToLayout(windowPoint));
    Frame();
    pressSeen = pressSeen || engine::Input::GetButtonDown("Fire1");
    rt->input().ReleasePrimary();
    Frame();
  }

  engine::Letterbox fit;
  bool pressSeen = false;
};

struct EdgeCase {
  const char* what;
  engine::DeviceProfile device;
  std::string setup;            // script steps first (the panel slid in)
  const char* clickObject;      // a window click on this object's centre, or none
  engine::Vector2 clickWindow;  // else a window click here, when not (0, 0)
  std::string steps;            // then these script steps
  ScriptStatus status;
  const char* unlisted;  // a text the outcome's message must not name, or none
};

// In every case nothing the user cannot see is reached: no page opens, the app goes on, the level
// and the boost keep their values and no press is held; script steps end as `status` says.
TEST_F(ScreenEdgeTest, ClicksAndTargetsOffTheScreenOrUnderACoverReachNothing) {
  using engine::DeviceProfile;
  const std::string slideIn = "tap ButtonOptions\nwait 0.5\n";
  const EdgeCase cases[] = {
      {"phone: right bar on the parked quit button",
       DeviceProfile::Phone(),
       "",
       "ButtonQuit",
       {},
       "",
       ScriptStatus::Finished,
       nullptr},
      {"phone: right bar on the parked rate button",
       DeviceProfile::Phone(),
       "",
       "ButtonRateApp",
       {},
       "",
       ScriptStatus::Finished,
       nullptr},
      {"phone: right bar on the parked slider",
       DeviceProfile::Phone(),
       "",
       "SliderSFXVol",
       {},
       "",
       ScriptStatus::Finished,
       nullptr},
      {"phone: right bar on the parked boost switch",
       DeviceProfile::Phone(),
       "",
       "ToggleBoost",
       {},
       "",
       ScriptStatus::Finished,
       nullptr},
      {"phone: left bar", DeviceProfile::Phone(), "", nullptr, {100, 600}, "", ScriptStatus::Finished, nullptr},
      {"phone, panel in: right bar",
       DeviceProfile::Phone(),
       slideIn,
       nullptr,
       {2350, 1100},
       "",
       ScriptStatus::Finished,
       nullptr},
      {"phone, panel in: left bar",
       DeviceProfile::Phone(),
       slideIn,
       nullptr,
       {20, 20},
       "",
       ScriptStatus::Finished,
       nullptr},
      {"tablet: right bar on the parked quit button",
       DeviceProfile::Tablet(),
       "",
       "ButtonQuit",
       {},
       "",
       ScriptStatus::Finished,
       nullptr},
      {"tablet: right bar", DeviceProfile::Tablet(), "", nullptr, {2300, 100}, "", ScriptStatus::Finished, nullptr},
      {"script: a point where the quit button was parked",
       DeviceProfile::Phone(),
       "",
       nullptr,
       {},
       "tap @1740,1540\ntap @1620,1540\nwait 0.1",
       ScriptStatus::Finished,
       nullptr},
      {"script: points off every edge",
       DeviceProfile::Phone(),
       "",
       nullptr,
       {},
       "tap @-1,960\nhold @540,-5 1.5\ntap @540,1920\npress @1080,100",
       ScriptStatus::Finished,
       nullptr},
      {"script: the parked panel's texts are not seen",
       DeviceProfile::Phone(),
       "",
       nullptr,
       {},
       "expect-not \"Rate this app\"\nexpect-not \"Quit\"",
       ScriptStatus::Finished,
       nullptr},
      {"script: expecting a parked text fails without listing it",
       DeviceProfile::Phone(),
       "",
       nullptr,
       {},
       "expect \"Quit\"",
       ScriptStatus::ExpectationFailed,
       "Rate this app"},
      {"script: a parked button's label is no target",
       DeviceProfile::Phone(),
       "",
       nullptr,
       {},
       "tap \"Quit\"",
       ScriptStatus::NoTarget,
       nullptr},
      {"script: the panel in covers the top bar's title",
       DeviceProfile::Phone(),
       slideIn,
       nullptr,
       {},
       "expect-not \"Soundboard\"\nexpect \"Rate this app\"",
       ScriptStatus::Finished,
       nullptr},
      {"script: a button under the panel is not hit",
       DeviceProfile::Phone(),
       slideIn,
       nullptr,
       {},
       "tap ButtonFavs\ntap \"Back\"\nwait 0.5\nexpect-not \"Hold an icon\"\nexpect \"Soundboard\"",
       ScriptStatus::Finished,
       nullptr},
      {"tablet script: the parked panel's texts are not seen",
       DeviceProfile::Tablet(),
       "",
       nullptr,
       {},
       "expect-not \"Quit\"\nexpect-not \"Rate this app\"",
       ScriptStatus::Finished,
       nullptr},
      {"tablet script: the top bar's buttons are uncovered",
       DeviceProfile::Tablet(),
       "",
       nullptr,
       {},
       "tap ButtonFavs\nwait 0.3\nexpect \"Hold an icon\"\ntap ButtonExitFavs\n" + slideIn +
           "expect \"Rate this app\"\ntap \"Back\"\nwait 0.5\nexpect-not \"Rate this app\"",
       ScriptStatus::Finished,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Boot(c.device);
    pressSeen = false;
    if (!c.setup.empty()) {
      ASSERT_EQ(Run(c.setup).status, ScriptStatus::Finished);
    }
    if (c.clickObject) {
      const engine::Vector2 centre = CentreOf(Find(c.clickObject));
      ASSERT_FALSE(engine::RectTransform::ScreenRect().Contains(centre));
      ClickWindow(fit.ToWindow(centre));
    } else if (c.clickWindow.x != 0 || c.clickWindow.y != 0) {
      ClickWindow(c.clickWindow);
    }
    Frames(30);
    EXPECT_FALSE(pressSeen);
    if (!c.steps.empty()) {
      const auto outcome = Run(c.steps);
      EXPECT_EQ(outcome.status, c.status) << outcome.message;
      if (c.unlisted) {
        EXPECT_EQ(outcome.message.find(c.unlisted), std::string::npos) << outcome.message;
      }
    }
    EXPECT_EQ(rt->urls().opened, std::vector<std::string>{});
    EXPECT_FALSE(rt->engine().quitRequested());
    EXPECT_EQ(GameController::SFXVol, 0.0f);
    EXPECT_FALSE(GameController::audioBoost);
    EXPECT_FALSE(rt->input().PrimaryHeld());
  }
}

}  // namespace
}  // namespace soundboard
