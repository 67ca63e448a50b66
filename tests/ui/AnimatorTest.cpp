// Animators on a panel (fixtures/animations/Panel.json): linear tracks from the frame a state
// starts, speed, the end of a state and the wrap of a loop, events, the other properties and
// tracks that cannot apply, errors named in the log, the default state on enabling, and the
// frames-on-demand answer. Also the animation file's errors.
#include <algorithm>

#include "UiTestSupport.h"
#include "engine/resources/Resources.h"
#include "engine/ui/AnimationClip.h"
#include "engine/ui/Animator.h"
#include "engine/ui/CanvasGroup.h"

using namespace engine;
using namespace uitest;

namespace {

// Steps an Animator through the states of a fixture file and reads the outcome from the objects it
// writes to. LoadPanel has to run first, as the helpers look their objects up by path in the scene
// it builds. A frame lasts 1/60 s and the first frame of a state shows time 0, so frame n shows (n
// - 1) / 60 s; the frame counts in the tests follow from that. Events arrive as calls recorded by
// the Probe beside the Animator, and complaints are read from the captured log. The last test
// needs no scene and parses documents directly.
class AnimatorTest : public UiTest {
 protected:
  AnimatorTest() { resources.AddRoot(SOUNDBOARD_TEST_SOURCE_DIR "/fixtures"); }

  // A panel with a canvas group, the Animator (whose default state starts at once) and a Probe for
  // its events, a Window below it with a Badge, and a Close button beside it.
  void LoadPanel() {
    Load({Object("Events", {{{"type", "EventDispatcher"}}}),
          FullCanvas("UI", 0,
                     {Object("Panel",
                             {At(0, 0, 500, 500),
                              {{"type", "CanvasGroup"}},
                              {{"type", "Animator"}, {"controller", "animations/Panel"}},
                              {{"type", "Probe"}}},
                             {Object("Window", {At(0, 100, 300, 300)}, {Object("Badge", {At(0, 0, 50, 50)})})}),
                      ButtonAt("Close", 600, 0, 100, 100)})});
    animator = Get("UI/Panel")->GetComponent<Animator>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  float Alpha() { return Get("UI/Panel")->GetComponent<CanvasGroup>()->alpha; }
  Vector2 Position() { return Get("UI/Panel/Window")->GetComponent<RectTransform>()->anchoredPosition; }
  Transform& Window() { return Get("UI/Panel/Window")->transform(); }
  std::vector<std::string>& Calls() { return Get("UI/Panel")->GetComponent<Probe>()->calls; }
  // Counts the matching lines, which a plain search for the text could not do: the tests need to
  // tell a message logged once from one repeated in each frame.
  static std::size_t LinesWith(std::string_view fragment) {
    const auto lines = Log::Captured();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
  }

  Resources resources;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TracksInterpolateLinearlyFromTheFrameTheStateStarts) {
  LoadPanel();
  EXPECT_EQ(animator->currentState(), "FadeIn") << "the default state plays as soon as the Animator is live";
  EXPECT_FLOAT_EQ(Alpha(), 0) << "its first key shows at once";
  struct Case {
    int frames;  // since loading; the first frame shows time 0
    float alpha;
    Vector2 position;
    bool playing;
    float normalizedTime;
  };
  // The state lasts 0.3 s. Frame 10 shows 9/60 = 0.15 s, half way: alpha 0.5, and the position
  // between (0, 100) and (300, -200) is (150, -50). Frame 16 shows 0.25 s, five sixths of the way.
  // Frame 19 shows 0.3 s and ends the state, and frame 30 checks that the end values stay.
  const Case cases[] = {
      {1, 0, {0, 100}, true, 0},
      {10, 0.5f, {150, -50}, true, 0.5f},
      {16, 0.25f / 0.3f, {250, -150}, true, 0.25f / 0.3f},
      {19, 1, {300, -200}, false, 1},
      {30, 1, {300, -200}, false, 1},
  };
  int done = 0;
  for (const auto& c : cases) {
    // The cases count from loading, so only the difference is run: 9 more frames to get from 1 to
    // 10.
    Frames(c.frames - done);
    done = c.frames;
    EXPECT_NEAR(Alpha(), c.alpha, 1e-4) << "after " << c.frames << " frames";
    EXPECT_NEAR(Position().x, c.position.x, 1e-3) << "after " << c.frames << " frames";
    EXPECT_NEAR(Position().y, c.position.y, 1e-3) << "after " << c.frames << " frames";
    EXPECT_EQ(animator->IsPlaying(), c.playing) << "after " << c.frames << " frames";
    EXPECT_NEAR(animator->normalizedTime(), c.normalizedTime, 1e-4) << "after " << c.frames << " frames";
  }
}

TEST_F(AnimatorTest, SpeedScalesHowLongAStateTakes) {
  LoadPanel();
  struct Case {
    float speed;
    int frames;  // after the frame it starts in, at 1/60 s each, for 0.3 s of state
  };
  // 0.3 s is 18 frames of 1/60 s, divided by the speed: 9 at double speed, 36 at half.
  for (const Case c : {Case{1, 18}, Case{2, 9}, Case{0.5f, 36}}) {
    animator->speed = c.speed;
    // Starts the state over from time 0, although it is the current one and may have ended.
    animator->Play("FadeIn");
    Frame();  // shows time 0
    // Stops one frame short, so the two checks of IsPlaying pin the end to a single frame. At
    // speed 1 this is 17/60 s, just under 0.3 s.
    Frames(c.frames - 1);
    EXPECT_TRUE(animator->IsPlaying()) << "speed " << c.speed;
    Frame();
    EXPECT_FALSE(animator->IsPlaying()) << "speed " << c.speed;
    EXPECT_FLOAT_EQ(Alpha(), 1) << "speed " << c.speed;
  }
}

TEST_F(AnimatorTest, AStateThatDoesNotLoopEndsOnItsLastKeyAndLetsGo) {
  LoadPanel();
  Frames(19);
  ASSERT_FALSE(animator->IsPlaying());
  EXPECT_FLOAT_EQ(Alpha(), 1);
  // A value the state would not produce at its end, so one more write by the Animator would show.
  Get("UI/Panel")->GetComponent<CanvasGroup>()->alpha = 0.2f;
  Frames(5);
  EXPECT_FLOAT_EQ(Alpha(), 0.2f) << "an ended state no longer writes";
  EXPECT_EQ(animator->currentState(), "FadeIn");
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 1);
}

TEST_F(AnimatorTest, ALoopingStateWrapsAndFiresItsEventsEveryPass) {
  LoadPanel();
  // Replaces the default state before a frame has run, so none of the events of FadeIn mix with
  // those of Spin.
  animator->Play("Spin");
  Frame();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Ping"})) << "the event at time 0 fires in the first frame";
  Frames(36);  // 0.6 s: one wrap, 0.1 s into the second pass
  EXPECT_TRUE(animator->IsPlaying());
  // 0.1 s into a pass of 0.5 s.
  EXPECT_NEAR(animator->normalizedTime(), 0.2f, 1e-4);
  EXPECT_NEAR(Window().localRotation.ZDegrees(), 36, 1e-2);
  // The second call is the event at time 0 again, fired by the wrap.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Ping", "Ping"}));
}

TEST_F(AnimatorTest, EventsFireOnceWhenThePlayheadPassesThem) {
  LoadPanel();
  // Frame 6 shows 0.083 s, still short of the event at 0.1 s; frame 7 lands on it, and reaching
  // the time exactly is enough to fire it.
  Frames(6);  // 5/60 s
  EXPECT_TRUE(Calls().empty());
  Frame();  // 0.1 s
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Say(a third)"}));
  // Runs well past the end of the state, so an event that fired again after it would show up in
  // the list.
  Frames(40);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Say(a third)", "Ping"})) << "each once, in time order";

  // Calls() returns a reference to the Probe's own list, so this empties what the Probe has
  // recorded.
  Calls().clear();
  animator->Play("FadeIn");
  Frames(19);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Say(a third)", "Ping"})) << "playing again fires them again";

  // "Chain" plays "Spin" from an event at 0.1 s; its own later event at that time no longer fires.
  Calls().clear();
  animator->Play("Chain");
  // The seventh frame shows 0.1 s, where the event switches states. Spin then shows its own time 0
  // in the next frame, so its event is not in the list yet.
  Frames(7);
  EXPECT_EQ(animator->currentState(), "Spin");
  EXPECT_TRUE(Calls().empty());
  Frame();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Ping"})) << "Spin's own event at its start";
}

TEST_F(AnimatorTest, ScaleRotationActiveAndTracksThatCannotApply) {
  LoadPanel();
  animator->Play("Pop");
  auto* badge = Get("UI/Panel/Window/Badge");
  struct Case {
    int frames;  // after Play
    Vector2 scale;
    bool badgeActive;
  };
  // Frames count from Play. At frame 7, x is half way from 0.5 to 1.5 and y half way from 0.5 to
  // 1; at frame 19, x is half way back from 1.5 to 1. The badge keeps the value of its last key
  // until the next key's time, 0.2 s, is reached.
  const Case cases[] = {
      {1, {0.5f, 0.5f}, false},   // 0 s
      {7, {1.0f, 0.75f}, false},  // 0.1 s: half way to the second key; "active" steps, it does not blend
      {13, {1.5f, 1}, true},      // 0.2 s
      {19, {1.25f, 1}, true},     // 0.3 s
      {25, {1, 1}, true},         // 0.4 s: the state's length is its last key's time
  };
  int done = 0;
  for (const auto& c : cases) {
    Frames(c.frames - done);
    done = c.frames;
    EXPECT_NEAR(Window().localScale.x, c.scale.x, 1e-4) << "frame " << c.frames;
    EXPECT_NEAR(Window().localScale.y, c.scale.y, 1e-4) << "frame " << c.frames;
    EXPECT_EQ(badge->activeSelf(), c.badgeActive) << "frame " << c.frames;
  }
  EXPECT_FALSE(animator->IsPlaying());
  // The tracks were met in 25 frames, so a count of one shows that the message is not repeated per
  // frame.
  EXPECT_EQ(LinesWith("has no CanvasGroup"), 1u) << "an alpha track on an object without a group: logged once";
  EXPECT_EQ(LinesWith("no object \"Window/Missing\""), 1u) << "a track whose object is missing: logged once";
}

TEST_F(AnimatorTest, AnUnknownStateOrAMissingFileIsLoggedByName) {
  LoadPanel();
  animator->Play("Nope");
  EXPECT_TRUE(Log::Contains("no state \"Nope\" in animation file \"animations/Panel\""));
  // A refused Play leaves the running state alone; it neither stops nor restarts it.
  EXPECT_EQ(animator->currentState(), "FadeIn") << "what plays is unchanged";
  EXPECT_TRUE(animator->IsPlaying());

  // A second Animator with a controller of its own, so the failed load leaves the panel's Animator
  // out of it. Two messages are expected: one for the file and one for the state that could not be
  // played.
  auto* other = Get("UI/Panel/Window")->AddComponent<Animator>();
  other->controller = "animations/Absent";
  other->Play("FadeIn");
  EXPECT_TRUE(Log::Contains("\"animations/Absent\" not found"));
  EXPECT_TRUE(Log::Contains("cannot play state \"FadeIn\""));
  EXPECT_FALSE(other->IsPlaying());
}

TEST_F(AnimatorTest, EnablingAgainReplaysTheDefaultState) {
  LoadPanel();
  Frames(19);
  // The state must have ended first; otherwise IsPlaying below could be true without a replay.
  ASSERT_FALSE(animator->IsPlaying());
  Get("UI/Panel")->SetActive(false);
  Frames(3);
  Get("UI/Panel")->SetActive(true);
  EXPECT_TRUE(animator->IsPlaying());
  // No frame has run since SetActive, so enabling itself writes the first key.
  EXPECT_FLOAT_EQ(Alpha(), 0);
}

TEST_F(AnimatorTest, TheUiAnimatesWhileAStatePlaysOrAButtonIsHeld) {
  LoadPanel();
  EXPECT_TRUE(ui.IsAnimating());
  Frames(19);
  EXPECT_FALSE(ui.IsAnimating()) << "the state ended";
  // The middle of Close, which covers 600 to 700 across and 0 to 100 down, clear of the 500 wide
  // panel.
  input.PressPrimary({650, 50});
  Frame();
  EXPECT_TRUE(ui.IsAnimating()) << "Close is held";
  // Holding without any new input must go on counting as animation, not just the frame of the
  // press.
  Frames(5);
  EXPECT_TRUE(ui.IsAnimating());
  input.ReleasePrimary();
  Frame();
  EXPECT_FALSE(ui.IsAnimating());
  // Spin loops and would never end by itself, so the answer can turn false only because its object
  // is inactive.
  animator->Play("Spin");
  Get("UI/Panel")->SetActive(false);
  EXPECT_FALSE(ui.IsAnimating()) << "an Animator that is not live does not count";
}

TEST(AnimationFile, ErrorsNameTheFileAndTheKey) {
  struct Case {
    const char* document;
    const char* fragment;
  };
  // Each document is valid JSON with one mistake in it, and the fragment is the part of the
  // message that points to it. An alpha key takes two numbers, so [1, 1, 2] has one too many,
  // while a position key needs three and [0, 1] lacks y. The state with only "loop" has no length
  // and no keys to derive one from, so it would have nothing to wrap at.
  const Case cases[] = {
      {R"({"default": "A"})", "has no \"states\""},
      {R"({"states": {"A": {"lenght": 1}}})", "states.A: unknown key \"lenght\""},
      {R"({"states": {"A": {"tracks": [{"property": "colour", "keys": [[0, 1]]}]}}})",
       "states.A.tracks[0].property: unknown property"},
      {R"({"states": {"A": {"tracks": [{"property": "alpha", "keys": [[0, 1], [1, 1, 2]]}]}}})",
       "states.A.tracks[0].keys[1]: expected [time, value] for alpha"},
      {R"({"states": {"A": {"tracks": [{"property": "position", "keys": [[0, 1]]}]}}})",
       "states.A.tracks[0].keys[0]: expected [time, x, y] for position"},
      {R"({"states": {"A": {"tracks": [{"property": "alpha", "keys": [[1, 0], [0.5, 1]]}]}}})",
       "key times must not decrease"},
      {R"({"states": {"A": {"tracks": [{"property": "alpha", "keys": []}]}}})", "states.A.tracks[0].keys"},
      {R"({"states": {"A": {"loop": true}}})", "a looping state needs a length above zero"},
      {R"({"states": {"A": {"length": 0.5, "events": [[0.6, "Ping"]]}}})", "event \"Ping\" lies outside"},
      {R"({"states": {"A": {"events": [["Ping", 0.1]]}}})", "states.A.events[0]: expected [time, \"Method\"]"},
      {R"({"states": {"A": {}}, "default": "B"})", "default: no state \"B\""},
  };
  for (const auto& c : cases) {
    try {
      AnimationController::Parse(json::parse(c.document), "animations/Test");
      // Records the failure without leaving the loop, so the remaining documents are still tried.
      ADD_FAILURE() << "accepted " << c.document;
    } catch (const AnimationFileError& e) {
      const std::string message = e.what();
      // Both parts are needed to find a mistake: the file's name and the key inside it.
      EXPECT_NE(message.find("animation file \"animations/Test\""), std::string::npos) << message;
      EXPECT_NE(message.find(c.fragment), std::string::npos) << message << "\n  expected: " << c.fragment;
    }
  }
}

}  // namespace
