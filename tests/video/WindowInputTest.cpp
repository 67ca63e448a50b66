// The window's events in the engine's terms: SDL events translated (mouse and touch-as-mouse to the
// primary button in layout units through the letterbox, wheel, keys, focus, close), and the
// translated input handed to the input module in order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/input/InputModule.h"
#include "engine/video/SdlSupport.h"

namespace {

using engine::Key;
using engine::WindowInput;
using engine::WindowInputKind;

// A 540 x 1200 window around a 1080 x 1920 screen: scale 0.5, bars of 120 above and below.
const engine::Letterbox kFit = engine::Letterbox::Fit({540, 1200}, {1080, 1920});

// The event starts zeroed, so fields not set here are 0. x and y are window pixels, before the
// letterbox is undone; passing SDL_TOUCH_MOUSEID as `which` makes it a mouse event that SDL
// synthesised from a touch.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}
// `state` is a mask of the buttons held during the motion (SDL_BUTTON_LMASK), not a button number
// as in Button(); 0 means a hover.
SDL_Event Motion(int x, int y, Uint32 state) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = state;
  return e;
}
// SDL carries the vertical scroll twice, as a float and as whole notches, so both are filled from
// `y` and the cast drops any fraction. The horizontal amount stays 0.
SDL_Event Wheel(float y, Uint32 direction) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = y;
  e.wheel.y = static_cast<Sint32>(y);
  e.wheel.direction = direction;
  return e;
}
// Only the keycode is filled in; scancode and modifiers stay 0. A non-zero `repeat` marks a press
// generated by holding the key down.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  e.key.repeat = repeat;
  return e;
}
// The event holds its text in a fixed array, so the copy is bounded and ends with a null; a longer
// string would be cut by bytes, possibly inside a UTF-8 character.
SDL_Event TextEvent(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  return e;
}
// Window changes share one SDL event type; the subtype given here tells them apart.
SDL_Event Window(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

// Base of the builders below: fields they don't set keep WindowInput's defaults.
WindowInput In(WindowInputKind kind) {
  WindowInput in;
  in.kind = kind;
  return in;
}
// The position is in layout units, after the letterbox, unlike the pixels given to Button() and
// Motion().
WindowInput At(WindowInputKind kind, float x, float y, bool dragging = false) {
  WindowInput in = In(kind);
  in.position = {x, y};
  in.dragging = dragging;
  return in;
}
WindowInput WithKey(WindowInputKind kind, Key key) {
  WindowInput in = In(kind);
  in.key = key;
  return in;
}
WindowInput Typed(const char* text) {
  WindowInput in = In(WindowInputKind::Text);
  in.text = text;
  return in;
}
WindowInput Focus(bool focused) {
  WindowInput in = In(WindowInputKind::Focus);
  in.focused = focused;
  return in;
}
WindowInput Notches(float n) {
  WindowInput in = In(WindowInputKind::Wheel);
  in.wheel = n;
  return in;
}

// An empty `expected` means that the event gives the engine no input at all.
struct TranslateCase {
  const char* what;
  SDL_Event event;
  std::optional<WindowInput> expected;
};

// Positions go through kFit by taking off the bar and dividing by the scale: the left press at
// (270, 600) becomes (270 / 0.5, (600 - 120) / 0.5) = (540, 960). Points on a bar are not clamped:
// y = 20 gives (20 - 120) / 0.5 = -200, which keeps such a press outside the screen's rect.
TEST(WindowInput, SdlEventsTranslate) {
  const std::vector<TranslateCase> cases = {
      {"left press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 270, 600), At(WindowInputKind::Press, 540, 960)},
      {"left release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 120), At(WindowInputKind::Release, 0, 0)},
      {"touch arrives as the mouse", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 540, 1080, SDL_TOUCH_MOUSEID),
       At(WindowInputKind::Press, 1080, 1920)},
      {"press on a bar lands off the screen", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
       At(WindowInputKind::Press, 20, -200)},
      {"right press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 200),
       At(WindowInputKind::SecondaryPress, 20, 160)},
      {"right release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 200),
       At(WindowInputKind::SecondaryRelease, 20, 160)},
      {"middle button is ignored", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 200), std::nullopt},
      {"hover", Motion(100, 220, 0), At(WindowInputKind::Move, 200, 200, false)},
      {"drag", Motion(100, 220, SDL_BUTTON_LMASK), At(WindowInputKind::Move, 200, 200, true)},
      {"wheel away", Wheel(1, SDL_MOUSEWHEEL_NORMAL), Notches(1)},
      {"wheel flipped", Wheel(2, SDL_MOUSEWHEEL_FLIPPED), Notches(-2)},
      {"horizontal wheel only", Wheel(0, SDL_MOUSEWHEEL_NORMAL), std::nullopt},
      {"escape", KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE), WithKey(WindowInputKind::KeyDown, Key::Escape)},
      {"key up", KeyEvent(SDL_KEYUP, SDLK_q), WithKey(WindowInputKind::KeyUp, Key::Q)},
      {"key repeat is no new press", KeyEvent(SDL_KEYDOWN, SDLK_a, 1), std::nullopt},
      {"unknown key", KeyEvent(SDL_KEYDOWN, SDLK_CAPSLOCK), std::nullopt},
      {"typed text", TextEvent("\xC3\xA9t\xC3\xA9"), Typed("\xC3\xA9t\xC3\xA9")},
      {"empty text", TextEvent(""), std::nullopt},
      {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), Focus(false)},
      {"minimised", Window(SDL_WINDOWEVENT_MINIMIZED), Focus(false)},
      {"restored", Window(SDL_WINDOWEVENT_RESTORED), Focus(true)},
      {"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), Focus(true)},
      {"uncovered", Window(SDL_WINDOWEVENT_EXPOSED), In(WindowInputKind::Redraw)},
      {"resized", Window(SDL_WINDOWEVENT_SIZE_CHANGED), In(WindowInputKind::Redraw)},
      {"close button", Window(SDL_WINDOWEVENT_CLOSE), In(WindowInputKind::Quit)},
      {"quit",
       [] {
         // Quitting needs nothing beyond the type; the lambda is called on the spot to get a
         // filled event into the initialiser list.
         SDL_Event e{};
         e.type = SDL_QUIT;
         return e;
       }(),
       In(WindowInputKind::Quit)},
      {"woken from another thread",
       [] {
         // The user event's code and data pointers stay zero, so the type alone has to be enough
         // for a Wake.
         SDL_Event e{};
         e.type = SDL_USEREVENT;
         return e;
       }(),
       In(WindowInputKind::Wake)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(engine::sdl::Translate(c.event, kFit), c.expected);
  }
}

// Several keycodes may share one engine key: both Shifts, both Ctrls, the two Enters, and keypad
// digits with the top row. The back key acts as Escape. Codes without an engine key, such as F13
// and left Alt, must give an empty result, not a nearby key.
TEST(WindowInput, KeyCodesMapToEngineKeys) {
  const std::vector<std::pair<SDL_Keycode, std::optional<Key>>> cases = {
      {SDLK_a, Key::A},
      {SDLK_z, Key::Z},
      {SDLK_0, Key::Num0},
      {SDLK_9, Key::Num9},
      {SDLK_F1, Key::F1},
      {SDLK_F12, Key::F12},
      {SDLK_RETURN, Key::Return},
      {SDLK_KP_ENTER, Key::Return},
      {SDLK_AC_BACK, Key::Escape},
      {SDLK_PAGEDOWN, Key::PageDown},
      {SDLK_F13, std::nullopt},
      {SDLK_LSHIFT, Key::Shift},
      {SDLK_RSHIFT, Key::Shift},
      {SDLK_APPLICATION, Key::Menu},
      {SDLK_LALT, std::nullopt},
      {SDLK_LCTRL, Key::Ctrl},
      {SDLK_RCTRL, Key::Ctrl},
      {SDLK_KP_1, Key::Num1},
      {SDLK_KP_9, Key::Num9},
      {SDLK_KP_0, Key::Num0},
  };
  for (const auto& [code, key] : cases) EXPECT_EQ(engine::sdl::KeyFromSdl(code), key) << SDL_GetKeyName(code);
}

TEST(WindowInput, HandedToTheInputModuleInOrder) {
  // Declared before the module, so it is destroyed after it.
  engine::Context context;
  engine::InputModule input;
  const std::vector<WindowInput> events = {At(WindowInputKind::Press, 10, 20),
                                           At(WindowInputKind::Move, 15, 25, true),
                                           In(WindowInputKind::Release),
                                           WithKey(WindowInputKind::KeyDown, Key::Escape),
                                           Typed("b"),
                                           Typed("\xC3\xB6"),
                                           Notches(1),
                                           Focus(false),
                                           In(WindowInputKind::Redraw),
                                           In(WindowInputKind::Quit)};
  // The whole batch is applied before the single read below, so the checks see one frame's worth
  // of input.
  for (const auto& e : events) engine::ApplyToInput(e, input);
  input.ReadPlatformEvents();
  using engine::PointerEvent;
  using engine::PointerEventKind;
  // The Release above was built without a position, yet the Up is expected at (15, 25), where the
  // last Move left the pointer. Keys, text, wheel and focus add no pointer events.
  EXPECT_EQ(input.pointerEvents(), (std::vector<PointerEvent>{{PointerEventKind::Down, {10, 20}},
                                                              {PointerEventKind::Move, {15, 25}},
                                                              {PointerEventKind::Up, {15, 25}}}));
  // No KeyUp was sent, and the focus lost later in the same batch does not hide the press from
  // this read.
  EXPECT_TRUE(input.KeyDown(Key::Escape));
  // The two typed pieces are joined in order; the second is one character of two bytes.
  EXPECT_EQ(input.textTyped(), "b\xC3\xB6");
  EXPECT_EQ(input.wheelDelta(), 1.0f);
  EXPECT_FALSE(input.focused());
}

// SDL reports a drop as a begin, one event per file and a complete; each drop reaches the input
// module whole, as one filesDropped in its frame.
TEST(WindowInput, ADropsFilesArriveTogether) {
  struct Step {
    Uint32 type;
    const char* file;  // SDL_DROPFILE, SDL_DROPTEXT
  };
  // `drops` holds one inner list per expected filesDropped call, so it checks how files are
  // grouped as well as which arrive.
  struct Case {
    const char* what;
    std::vector<Step> events;
    std::vector<std::vector<std::string>> drops;
  };
  // Files between a begin and a complete form one drop. Without a begin each file is a drop of its
  // own, so two files give two calls. Dropped text gives no call, nor does a complete with no
  // files gathered, even a second one in a row.
  const Case kCases[] = {
      {"two files",
       {{SDL_DROPBEGIN, nullptr}, {SDL_DROPFILE, "/a.ogg"}, {SDL_DROPFILE, "/b c.wav"}, {SDL_DROPCOMPLETE, nullptr}},
       {{"/a.ogg", "/b c.wav"}}},
      {"a file without a begin", {{SDL_DROPFILE, "/a.ogg"}, {SDL_DROPFILE, "/b.wav"}}, {{"/a.ogg"}, {"/b.wav"}}},
      {"text and nothing",
       {{SDL_DROPBEGIN, nullptr}, {SDL_DROPTEXT, "hello"}, {SDL_DROPCOMPLETE, nullptr}, {SDL_DROPCOMPLETE, nullptr}},
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    engine::Context context;
    engine::InputModule input;
    std::vector<std::vector<std::string>> dropped;
    input.filesDropped.Subscribe([&](const std::vector<std::string>& paths) { dropped.push_back(paths); });
    // Kept outside the step loop because a drop spans several events and the paths must be
    // remembered between them; each case starts with a fresh one.
    engine::sdl::DropGather gather;
    for (const auto& step : c.events) {
      SDL_Event e{};
      e.type = step.type;
      // The event points into this string, which is gone after the step. Take must therefore copy
      // a path it wants to keep until the complete, and must not free the pointer.
      std::string file = step.file ? step.file : "";
      e.drop.file = step.file ? file.data() : nullptr;
      std::optional<WindowInput> in;
      // True says that the event belonged to a drop, not that an input is ready; `in` may still be
      // empty, hence the check before applying it.
      EXPECT_TRUE(gather.Take(e, in));
      if (in) engine::ApplyToInput(*in, input);
    }
    std::optional<WindowInput> none;
    // A false result leaves other events, here a mouse motion, to be translated elsewhere.
    EXPECT_FALSE(gather.Take(Motion(1, 1, 0), none));
    // One read delivers what was gathered, including both drops of the case without a begin.
    input.ReadPlatformEvents();
    EXPECT_EQ(dropped, c.drops);
  }
}

// A Move needs a frame only while dragging: the first check and the first entry of the list differ
// in that flag alone.
TEST(WindowInput, OnlyHoverAndRedrawsNeedNoFrame) {
  EXPECT_FALSE(engine::NeedsFrame(At(WindowInputKind::Move, 1, 1, false)));
  EXPECT_FALSE(engine::NeedsFrame(In(WindowInputKind::Redraw)));
  for (const auto& e :
       {At(WindowInputKind::Move, 1, 1, true), At(WindowInputKind::Press, 1, 1), In(WindowInputKind::Release),
        Notches(1), WithKey(WindowInputKind::KeyUp, Key::A), Typed("a"), Focus(true), In(WindowInputKind::Wake)})
    EXPECT_TRUE(engine::NeedsFrame(e)) << static_cast<int>(e.kind);
}

}  // namespace
