// The windows: each style's template and class, presses through the real UI, the order of
// callback and fade-out, removal 0.2 s after a press, several windows at once, the window's own
// event dispatcher, and what the window does to presses meant for the board below.
#include <stdexcept>

#include "PopupTestSupport.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Animator.h"
#include "engine/ui/CanvasGroup.h"
#include "popup/BrambleAndroid.h"
#include "popup/BrambleIOS.h"
#include "popup/BrambleWindows.h"

using namespace popuptest;
using engine::Log;

namespace {

const Style kStyles[] = {Style::Android, Style::IOS, Style::Windows};

// ---- Each style ----

template <class W>
bool Is(BrambleWindow* window) {
  // The cast gives null when the window is of another class, so a template carrying the wrong
  // component reads as false. Being a template, it yields one plain function per class, whose
  // address fits in the table of cases.
  return dynamic_cast<W*>(window) != nullptr;
}

TEST_F(PopupTest, EachStyleMakesItsOwnTemplateAndWindowClass) {
  struct Case {
    Style style;
    const char* root;
    bool (*isItsClass)(BrambleWindow*);
  };
  const Case cases[] = {
      {Style::Android, "BrambleAndroid", &Is<Vintrel::Bramble::Core::BrambleAndroid>},
      {Style::IOS, "BrambleIOS", &Is<BrambleIOS>},
      {Style::Windows, "BrambleWindows", &Is<BrambleWindows>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StyleName(c.style));
    Start(c.style);
    std::vector<std::string> ran;
    // Button1 gets the last of the three callbacks, so pressing buttons 1, 2 and 3 in turn records
    // "c", "b", "a". A callback wired to the wrong button would change that order.
    Bramble::Show(
        "Title", "Message", "A", "B", "C", [&ran] { ran.push_back("a"); }, [&ran] { ran.push_back("b"); },
        [&ran] { ran.push_back("c"); });
    auto* window = OnlyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->gameObject()->name(), c.root);
    EXPECT_TRUE(c.isItsClass(window));
    // The message after << is evaluated only when the check fails, that is when at least one entry
    // was captured, so front() is not called on an empty list.
    EXPECT_EQ(Log::Captured().size(), 0u) << "the template loads cleanly: " << Log::Captured().front().text;

    // The template sets every reference, and the texts and buttons are its own.
    ASSERT_TRUE(window->textTitle && window->textMessage && window->button1 && window->button2 && window->button3 &&
                window->canvas && window->animator && window->eventSystem);
    // An object's path contains the names of the objects above it, so finding the root's name
    // there shows that the reference points into this window and not to something elsewhere.
    for (auto* part : {window->textTitle->gameObject(), window->textMessage->gameObject(), window->button1,
                       window->button2, window->button3, window->canvas->gameObject(), window->eventSystem}) {
      EXPECT_NE(part->path().find(c.root), std::string::npos) << part->path();
    }
    EXPECT_NE(window->eventSystem->GetComponent<engine::EventDispatcher>(), nullptr);

    WaitUntilOpen();
    EXPECT_FLOAT_EQ(window->GetComponent<engine::CanvasGroup>()->alpha, 1.0f) << "faded in";
    EXPECT_TRUE(rt->ui().IsVisible(*window->button3));
    // The three buttons sit apart on screen, and each press reaches its own callback.
    Tap(window->button1);
    WaitUntilRemoved();
    // The first press has closed the window and `window` points to freed memory from here on. Each
    // remaining button therefore gets a new window, looked up afresh.
    for (int press : {2, 3}) {
      Bramble::Show(
          "Title", "Message", "A", "B", "C", [&ran] { ran.push_back("a"); }, [&ran] { ran.push_back("b"); },
          [&ran] { ran.push_back("c"); });
      WaitUntilOpen();
      Tap(Button(*OnlyWindow(), press));
      WaitUntilRemoved();
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(Windows().empty());
    // Ends this style's runtime before the next Start, and while `ran` is still alive, since
    // callbacks refer to it.
    rt.reset();
  }
}

TEST_F(PopupTest, WindowsOwnDispatcherIsSwitchedOnOnlyWithoutOneInTheScene) {
  for (Style style : kStyles) {
    // Three styles with and without a dispatcher in the scene make six runs. The window's own
    // dispatcher is expected to be active exactly when the scene has none, and the tap must reach
    // the button in both situations.
    for (auto dispatcher : {SceneDispatcher::Present, SceneDispatcher::Absent}) {
      const bool sceneHasOne = dispatcher == SceneDispatcher::Present;
      SCOPED_TRACE(std::string(StyleName(style)) + (sceneHasOne ? ", scene dispatcher" : ", no scene dispatcher"));
      Start(style, dispatcher);
      bool ran = false;
      Bramble::Show("T", "M", "Go", [&ran] { ran = true; });
      auto* window = OnlyWindow();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->eventSystem->activeSelf(), !sceneHasOne);
      // Either way the window's buttons get the pointer.
      WaitUntilOpen();
      Tap(window->button1);
      EXPECT_TRUE(ran);
      rt.reset();
    }
  }
}

TEST_F(PopupTest, OnlyTheFirstWindowSwitchesOnItsDispatcher) {
  Start(Style::Android, SceneDispatcher::Absent);
  Bramble::Show("First", "M");
  Bramble::Show("Second", "M");
  // No frame runs between the two Show calls, so the first window must have switched its
  // dispatcher on within its own Show; otherwise the second would find none and switch on a second
  // one.
  const auto windows = Windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_TRUE(windows[0]->eventSystem->activeSelf());
  EXPECT_FALSE(windows[1]->eventSystem->activeSelf()) << "the first window's dispatcher is current by then";
}

// ---- A press ----

TEST_F(PopupTest, WindowIsRemovedTwoTenthsOfASecondAfterThePress) {
  Start();
  Bramble::Show("T", "M");
  auto* window = OnlyWindow();
  WaitUntilOpen();
  const float dt = 0.01f;
  // Press and release are fed in by hand, one frame each, so that the frame of the click is known
  // and the time to removal can be counted from it.
  rt->input().PressPrimary(CentreOf(window->button1));
  rt->RunFrame(dt);
  rt->input().ReleasePrimary();
  rt->RunFrame(dt);  // the click
  EXPECT_EQ(window->animator->currentState(), "FadeOut");
  // The delay is checked one step to either side of 0.2 s: 19 steps of 0.01 s reach 0.19 s, two
  // more reach 0.21 s. Testing at exactly 0.2 s would depend on how twenty float steps round.
  rt->RunFor(0.19, dt);
  EXPECT_EQ(Windows().size(), 1u) << "still there at 0.19 s";
  rt->RunFor(0.02, dt);
  EXPECT_TRUE(Windows().empty()) << "gone at 0.21 s";
}

TEST_F(PopupTest, CallbackRunsBeforeTheFadeOut) {
  Start();
  std::string stateDuringCallback;
  float speedDuringCallback = 0;
  // The callback needs the window, which exists only once Show has returned. The pointer is
  // captured by reference and filled in right after Show; this works because the callback waits
  // for a press.
  BrambleWindow* window = nullptr;
  Bramble::Show("T", "M", "Go", [&] {
    stateDuringCallback = window->animator->currentState();
    speedDuringCallback = window->animator->speed;
  });
  window = OnlyWindow();
  EXPECT_EQ(window->animator->currentState(), "FadeIn");
  EXPECT_FLOAT_EQ(window->animator->speed, 2.0f);
  WaitUntilOpen();
  Tap(window->button1);
  // The animator still names FadeIn after the window has finished opening. Seeing FadeIn at speed
  // 2 inside the callback, and FadeOut at speed 3 after the tap, fixes the order: callback first,
  // then the fade.
  EXPECT_EQ(stateDuringCallback, "FadeIn");
  EXPECT_FLOAT_EQ(speedDuringCallback, 2.0f);
  EXPECT_EQ(window->animator->currentState(), "FadeOut");
  EXPECT_FLOAT_EQ(window->animator->speed, 3.0f);
}

TEST_F(PopupTest, ClosingOneOfTwoWindowsLeavesTheOther) {
  Start();
  int firstRan = 0, secondRan = 0;
  Bramble::Show("First", "M", "One", [&] { ++firstRan; });
  Bramble::Show("Second", "M", "Two", [&] { ++secondRan; });
  // The list is in order of creation, the oldest window first. Both canvases have the same sorting
  // order, so it is the later creation that puts the second window on top.
  auto windows = Windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0]->canvas->sortingOrder, windows[1]->canvas->sortingOrder);
  WaitUntilOpen();
  // Both sit in the same place; the later one is on top and takes the press.
  Tap(windows[1]->button1);
  WaitUntilRemoved();
  EXPECT_EQ(secondRan, 1);
  ASSERT_EQ(Windows().size(), 1u);
  // The second window has been freed by now, so the old list may be used only for its first entry.
  EXPECT_EQ(Windows()[0], windows[0]);
  EXPECT_EQ(Windows()[0]->textTitle->text, "First");
  Frames(60);
  EXPECT_EQ(Windows().size(), 1u) << "the other stays open";

  // Calls the button's handler directly, without a pointer, and gets the same result as a tap: the
  // callback runs and the window is removed.
  windows[0]->Button1Click();
  WaitUntilRemoved();
  EXPECT_EQ(firstRan, 1);
  EXPECT_TRUE(Windows().empty());
}

TEST_F(PopupTest, CallbackCanOpenANewWindowWhileTheOldOneFadesOut) {
  Start();
  BrambleWindow* first = nullptr;
  Bramble::Show("First", "M", "Next", [] { Bramble::Show("Second", "opened from a callback"); });
  first = OnlyWindow();
  WaitUntilOpen();
  Tap(first->button1);
  // The callback opens the new window while the press on the first is still being handled, and the
  // first stays for its 0.2 s. Closing must therefore be tied to the window that was pressed, not
  // to the newest one, or the second would fade instead.
  auto windows = Windows();
  ASSERT_EQ(windows.size(), 2u) << "both exist while the first fades out";
  EXPECT_EQ(windows[0], first);
  EXPECT_EQ(first->animator->currentState(), "FadeOut");
  EXPECT_EQ(windows[1]->animator->currentState(), "FadeIn");
  WaitUntilRemoved();
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Windows()[0]->textTitle->text, "Second");
  // The second window was shown without names, so it has the default button and nothing left over
  // from the first one's "Next".
  EXPECT_EQ(Label(Windows()[0]->button1), "OK");
}

TEST_F(PopupTest, APressWhileClosingDoesNotRunTheCallbackAgain) {
  Start();
  int ran = 0;
  Bramble::Show("T", "M", "Once", [&ran] { ++ran; });
  auto* window = OnlyWindow();
  WaitUntilOpen();
  // The point is worked out once, while the window is sure to exist; the later taps then need no
  // pointer to a window that is on its way out. They land where the button was and must neither
  // run the callback again nor fall through to the board.
  const auto centre = CentreOf(window->button1);
  Tap(centre);
  Tap(centre);
  Tap(centre);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(boardClicks, 0) << "the closing window still covers the board";
}

TEST_F(PopupTest, FailingCallbackIsLoggedAndTheWindowStillCloses) {
  Start();
  // The exception has to be caught between the callback and the rest of the press handling. If it
  // escaped, the fade and the removal that come after the callback would be skipped and the window
  // would stay on screen.
  Bramble::Show("T", "M", "Boom", [] { throw std::runtime_error("callback failed on purpose"); });
  WaitUntilOpen();
  Tap(OnlyWindow()->button1);
  WaitUntilRemoved();
  EXPECT_TRUE(Log::Contains("callback failed on purpose"));
  EXPECT_TRUE(Windows().empty());
}

TEST_F(PopupTest, DestroyObjectByNameRemovesTheWindowLater) {
  Start();
  Bramble::Show("T", "M");
  auto* window = OnlyWindow();
  // The method is found by its registered name and only starts the delay: the window is still
  // counted six frames later and goes without any press.
  engine::InvokeMethod(*window, "DestroyObject");  // as an animation event would
  Frames(6);
  EXPECT_EQ(Windows().size(), 1u);
  WaitUntilRemoved();
  EXPECT_TRUE(Windows().empty());
}

// ---- The board below ----

TEST_F(PopupTest, AnOpenWindowTakesThePressesMeantForTheBoard) {
  Start();
  // This first tap shows that the point really hits the board. Only then does an unchanged count
  // mean that the window took the later presses. The same point is tapped during the fade-in, when
  // the window is open, and after it has gone, so the count goes from 1 to 2 only at the last tap.
  Tap(engine::Vector2{100, 1800});
  ASSERT_EQ(boardClicks, 1) << "the board takes presses without a window";
  Bramble::Show("T", "M");
  Tap(engine::Vector2{100, 1800});  // while fading in
  WaitUntilOpen();
  Tap(engine::Vector2{100, 1800});  // outside the dialog
  Tap(engine::Vector2{540, 960});   // on the dialog, off its button
  EXPECT_EQ(boardClicks, 1);
  EXPECT_EQ(Windows().size(), 1u) << "presses beside the buttons do not close the window";
  Tap(OnlyWindow()->button1);
  WaitUntilRemoved();
  Tap(engine::Vector2{100, 1800});
  EXPECT_EQ(boardClicks, 2) << "the board is reachable again once the window has gone";
}

TEST_F(PopupTest, DirectCallsSetTextsAndSwitchTheDispatcher) {
  Start();
  Bramble::Show("T", "M");
  auto* window = OnlyWindow();
  // Texts can be replaced after the window has been shown; the labels change at once, with no
  // frame run in between.
  window->SetTitle("New title");
  window->SetMessage("New message");
  EXPECT_EQ(window->textTitle->text, "New title");
  EXPECT_EQ(window->textMessage->text, "New message");
  window->EnableEventSystem(true);
  EXPECT_TRUE(window->eventSystem->activeSelf());
  window->EnableEventSystem(false);
  EXPECT_FALSE(window->eventSystem->activeSelf());
  // Both fades take effect on the animator within the call, each setting a state and its own
  // speed: FadeOut at 3, then back to FadeIn at 2. Removing the window is a separate step, done by
  // DestroyObject.
  window->FadeOut();
  EXPECT_EQ(window->animator->currentState(), "FadeOut");
  EXPECT_FLOAT_EQ(window->animator->speed, 3.0f);
  window->FadeIn();
  EXPECT_EQ(window->animator->currentState(), "FadeIn");
  EXPECT_FLOAT_EQ(window->animator->speed, 2.0f);
  EXPECT_EQ(Windows().size(), 1u) << "fading alone removes nothing";
}

}  // namespace
