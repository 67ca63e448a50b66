// The input module: key names, per-frame down/up flags, the primary button and its pointer
// events, the wheel and focus, seen through Input's static queries during a frame.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"

using namespace engine;

namespace {

// Events are queued on the module first and take effect in the next Frame(), after which the
// static Input queries answer for that frame. A test that checks flags without calling Frame() in
// between would see the frame before.
class InputTest : public ::testing::Test {
 protected:
  InputTest() { engine.AddModule(&input); }
  void Frame() { engine.RunFrame(1.0f / 60); }

  // Declared first because a module registers itself as a service of the context that is current
  // when it is constructed. Members are destroyed in reverse order, so the context also outlives
  // the module and the engine.
  Context context;
  InputModule input;  // outlives the engine, which shuts its modules down
  Engine engine;
};

TEST(KeyNames, ReadInAnyCaseAndRoundTrip) {
  struct Case {
    const char* name;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {"Escape", Key::Escape}, {"escape", Key::Escape},       {"RETURN", Key::Return},
      {"Space", Key::Space},   {"Backspace", Key::Backspace}, {"F12", Key::F12},
      {"a", Key::A},           {"Num0", Key::Num0},           {"0", Key::Num0},
      {"7", Key::Num7},        {"10", std::nullopt},          {"", std::nullopt},
      {"Esc", std::nullopt},   {"F13", std::nullopt},         {"Escape ", std::nullopt},
      {"Ctrl", std::nullopt},  // modifiers, never keys of their own
      {"shift", std::nullopt}, {"menu", Key::Menu},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyFromName(c.name), c.key) << '"' << c.name << '"';
  // The cast relies on the values of Key running from 0 to kKeyCount - 1 without gaps. Modifiers
  // are left out because their names are not read as keys, as the "Ctrl" and "shift" cases show.
  for (int i = 0; i < kKeyCount; ++i) {
    const auto key = static_cast<Key>(i);
    if (IsModifier(key)) continue;
    EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
  }
}

// The steps run on one module and each starts from the key state that the one before left, so
// their order matters: the repeat in step 3 is one only because Space has been held since step 1.
TEST_F(InputTest, DownAndUpLastOneFrameHeldLastsUntilRelease) {
  struct Step {
    // A plain function pointer is enough because the lambdas capture nothing; each gets the module
    // as its argument.
    void (*queue)(InputModule&);
    bool down, held, up;
  };
  const Step steps[] = {
      {[](InputModule& m) { m.PressKey(Key::Space); }, true, true, false},
      {[](InputModule&) {}, false, true, false},
      {[](InputModule& m) { m.PressKey(Key::Space); }, false, true, false},  // a repeat is no new press
      {[](InputModule& m) { m.ReleaseKey(Key::Space); }, false, false, true},
      {[](InputModule&) {}, false, false, false},
      {[](InputModule& m) { m.ReleaseKey(Key::Space); }, false, false, false},  // nothing to release
  };
  int frame = 0;
  for (const auto& s : steps) {
    s.queue(input);
    Frame();
    ++frame;
    EXPECT_EQ(Input::GetKeyDown(Key::Space), s.down) << "frame " << frame;
    EXPECT_EQ(Input::GetKey(Key::Space), s.held) << "frame " << frame;
    EXPECT_EQ(Input::GetKeyUp(Key::Space), s.up) << "frame " << frame;
    EXPECT_FALSE(Input::GetKey(Key::Return)) << "another key stays up";
  }
}

// A press and a release that arrive between two frames must not cancel out: the frame reports both
// edges, while the held state is already that of the end of the frame, so GetKey is false.
TEST_F(InputTest, PressAndReleaseInOneFrameGiveBothFlagsAndTapSpansTwoFrames) {
  input.PressKey(Key::Return);
  input.ReleaseKey(Key::Return);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(Key::Return));
  EXPECT_TRUE(Input::GetKeyUp(Key::Return));
  EXPECT_FALSE(Input::GetKey(Key::Return));

  // One call covers two frames: the press shows in the first and the release is kept back for the
  // second. The key therefore reads as held for one whole frame, unlike the pair queued above.
  input.TapKey(Key::Escape);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
  EXPECT_FALSE(Input::GetKeyUp(Key::Escape));
  Frame();
  EXPECT_FALSE(Input::GetKey(Key::Escape));
  EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
}

TEST_F(InputTest, PrimaryButtonIsFire1AndRecordsOrderedPointerEvents) {
  input.PressPrimary({10, 20});
  input.MovePointer({30, 40});
  // The release takes no position, so its Up event is placed where the last move left the pointer,
  // at {30, 40} and not at the {10, 20} of the press.
  input.ReleasePrimary();
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
  EXPECT_TRUE(Input::GetButtonUp("Fire1"));
  EXPECT_FALSE(Input::GetButton("Fire1"));
  EXPECT_FALSE(Input::GetButtonDown("Jump")) << "unknown buttons answer false";
  EXPECT_EQ(Input::pointerPosition(), (Vector2{30, 40}));
  const std::vector<PointerEvent> expected = {
      {PointerEventKind::Down, {10, 20}}, {PointerEventKind::Move, {30, 40}}, {PointerEventKind::Up, {30, 40}}};
  EXPECT_EQ(input.pointerEvents(), expected);

  Frame();
  EXPECT_TRUE(input.pointerEvents().empty()) << "pointer events belong to one frame";
  EXPECT_FALSE(Input::GetButtonUp("Fire1"));

  input.PressPrimary({1, 2});
  Frame();
  EXPECT_TRUE(Input::GetButton("Fire1"));
  EXPECT_FALSE(Input::GetButton("fire1")) << "button names are exact";
  input.PressPrimary({5, 6});  // already held: only a move
  Frame();
  EXPECT_FALSE(Input::GetButtonDown("Fire1"));
  EXPECT_EQ(input.pointerEvents(), (std::vector<PointerEvent>{{PointerEventKind::Move, {5, 6}}}));
}

// The secondary button keeps its own down, held and up state, apart from Fire1 and from the
// pointer event list.
TEST_F(InputTest, SecondaryButtonMovesThePointerButMakesNoPointerEventNorPrimaryPress) {
  input.PressSecondary({40, 50});
  Frame();
  EXPECT_TRUE(input.SecondaryDown());
  EXPECT_TRUE(input.SecondaryHeld());
  EXPECT_EQ(input.pointerPosition(), (Vector2{40, 50}));
  EXPECT_TRUE(input.pointerEvents().empty()) << "the UI never sees it, so nothing is clicked";
  EXPECT_FALSE(Input::GetButtonDown("Fire1"));
  EXPECT_FALSE(input.PrimaryHeld());
  input.ReleaseSecondary();
  Frame();
  EXPECT_FALSE(input.SecondaryDown());
  EXPECT_TRUE(input.SecondaryUp());

  input.PressSecondary({1, 1});
  Frame();
  // Taking the press clears the down flag for whoever asks later in the same frame, so one press
  // is acted on once; the held state is left alone.
  EXPECT_TRUE(input.TakeSecondaryDown());
  EXPECT_FALSE(input.SecondaryDown()) << "taken for this frame";
  EXPECT_TRUE(input.SecondaryHeld());
}

// 1.5 and -0.5 add up to 1.0 for the one frame, and the next starts again from 0.
TEST_F(InputTest, WheelSumsOverTheFrameOnly) {
  input.Wheel(1.5f);
  input.Wheel(-0.5f);
  Frame();
  EXPECT_FLOAT_EQ(Input::wheelDelta(), 1.0f);
  Frame();
  EXPECT_FLOAT_EQ(Input::wheelDelta(), 0.0f);
}

TEST_F(InputTest, TypedTextJoinsInOrderOverTheFrameOnly) {
  input.TypeText("ab");
  // These two bytes are one character in UTF-8, é, so the text has to be joined byte for byte
  // without splitting or converting it.
  input.TypeText("\xC3\xA9");
  Frame();
  EXPECT_EQ(Input::inputString(), "ab\xC3\xA9");
  Frame();
  EXPECT_EQ(Input::inputString(), "");
}

// The module starts focused, so the first SetFocus(true) raises nothing. Of the four calls, only
// the first false and the last true change the state, which gives {false, true}.
TEST_F(InputTest, FocusChangeIsRaisedOncePerChange) {
  std::vector<bool> seen;
  input.focusChanged.Subscribe([&](bool f) { seen.push_back(f); });
  EXPECT_TRUE(input.focused());
  input.SetFocus(true);  // no change
  input.SetFocus(false);
  input.SetFocus(false);
  Frame();
  EXPECT_FALSE(input.focused());
  input.SetFocus(true);
  Frame();
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// The static queries have to be callable in three states: with no context at all, with a context
// that has no input module, and with a module. In the first two they answer false or a zero
// position instead of failing.
TEST(InputWithoutModule, AnswersNothingAndEachContextHasItsOwnModule) {
  EXPECT_FALSE(Input::GetKey(Key::Escape));
  Context outer;
  EXPECT_EQ(Service<InputModule>(), nullptr);
  EXPECT_FALSE(Input::GetButton("Fire1"));
  EXPECT_EQ(Input::pointerPosition(), Vector2{});
  InputModule first;
  EXPECT_EQ(Service<InputModule>(), &first);
  {
    // The inner context becomes the current one and hides the outer one's module instead of
    // inheriting it. When the block ends, second goes before inner, and the outer context with its
    // module is current again.
    Context inner;
    EXPECT_EQ(Service<InputModule>(), nullptr);
    InputModule second;
    EXPECT_EQ(Service<InputModule>(), &second);
  }
  EXPECT_EQ(Service<InputModule>(), &first);
}

}  // namespace
