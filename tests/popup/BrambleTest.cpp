// Bramble itself: the singleton and its life across scene changes, the Show overloads, where names
// and callbacks land on the three buttons, what is shown for odd calls, and the registry entries
// that let a scene place a Bramble.
#include <algorithm>
#include <array>
#include <optional>

#include "PopupTestSupport.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Animator.h"

using namespace popuptest;
using engine::Log;

namespace {

// ---- The singleton ----

TEST_F(PopupTest, FirstBrambleIsTheInstanceAndALaterOneDestroysItsOwnObject) {
  // StartEmpty leaves the fixture's `bramble` null. Windows() and OnlyWindow() read through that
  // pointer, so they cannot be used until it is assigned.
  StartEmpty();
  EXPECT_EQ(Bramble::Instance(), nullptr) << "no instance before a Bramble exists";
  bramble = AddBramble("First");
  EXPECT_EQ(Bramble::Instance(), bramble);

  auto* second = AddBramble("Second");
  // `second` can still be read here because a destroyed object is freed only when a frame runs.
  // After the Frames(1) below, the pointer must not be used.
  EXPECT_TRUE(second->gameObject()->destroyed()) << "a second Bramble removes its object at once";
  EXPECT_EQ(Bramble::Instance(), bramble);
  Frames(1);  // the second is freed; its going must not clear the singleton
  EXPECT_EQ(Bramble::Instance(), bramble);

  // Once the first has gone, a new Bramble takes over.
  engine::Destroy(bramble->gameObject());
  EXPECT_EQ(Bramble::Instance(), nullptr) << "a destroyed singleton is no instance, even before it is freed";
  // From here `bramble` points at a freed object, so the remaining checks go through `third` and
  // Instance() only.
  Frames(1);
  auto* third = AddBramble("Third");
  EXPECT_EQ(Bramble::Instance(), third);
  EXPECT_FALSE(third->gameObject()->destroyed());
}

TEST_F(PopupTest, BrambleAndItsWindowsSurviveASceneChange) {
  Start();
  Bramble::Show("Kept", "across scenes");
  rt->engine().UnloadScene();
  // Running frames lets the destruction left by the unload finish, so the checks below see what
  // really survived. The search for "Board" proves that the unload took place.
  Frames(2);
  EXPECT_EQ(Bramble::Instance(), bramble);
  ASSERT_NE(OnlyWindow(), nullptr);
  EXPECT_EQ(OnlyWindow()->textTitle->text, "Kept");
  EXPECT_EQ(engine::SceneObject::Find("Board"), nullptr) << "the rest of the scene went";
}

// ---- The Show overloads ----

// What a window shows: the label of each of the three buttons, or nothing for a hidden one.
using Labels = std::array<std::optional<std::string>, 3>;

// Entry 0 stands for button1, so {"B", "A", nullopt} reads as button1 "B", button2 "A" and button3
// hidden. A visible button with no text gives "<no label>", which keeps it distinct from a hidden
// one.
Labels LabelsOf(BrambleWindow& window) {
  Labels out;
  for (int i = 1; i <= 3; ++i) {
    auto* button = Button(window, i);
    if (button->activeSelf()) out[i - 1] = Label(button);
  }
  return out;
}

TEST_F(PopupTest, StaticShowOverloadsPassNamesAndCallbacksInOrder) {
  Start();
  std::vector<std::string> ran;
  // Each callback copies `what`, since the parameter is gone once record returns, but refers to
  // `ran`, which must outlive every window shown here.
  auto record = [&ran](std::string what) { return [&ran, what] { ran.push_back(what); }; };
  struct Case {
    const char* what;
    std::function<void()> show;
    Labels labels;
    int press;                      // the button pressed afterwards
    std::vector<std::string> runs;  // what that press runs
  };
  // The labels are listed from button1 up while names are passed first to last, so the two run in
  // opposite directions: "A", "B", "C" appear as {"C", "B", "A"}, and pressing button3 runs the
  // callback given for "A".
  const std::vector<Case> cases = {
      {"title and message only", [] { Bramble::Show("T", "M"); }, {"OK", std::nullopt, std::nullopt}, 1, {}},
      {"one name",
       [&] { Bramble::Show("T", "M", "Update", record("update")); },
       {"Update", std::nullopt, std::nullopt},
       1,
       {"update"}},
      {"two names: the first press of button2 runs the first callback",
       [&] { Bramble::Show("T", "M", "A", "B", record("a"), record("b")); },
       {"B", "A", std::nullopt},
       2,
       {"a"}},
      {"two names: button1 runs the second callback",
       [&] { Bramble::Show("T", "M", "A", "B", record("a"), record("b")); },
       {"B", "A", std::nullopt},
       1,
       {"b"}},
      {"three names",
       [&] { Bramble::Show("T", "M", "A", "B", "C", record("a"), record("b"), record("c")); },
       {"C", "B", "A"},
       3,
       {"a"}},
      {"an empty callback only closes",
       [&] { Bramble::Show("T", "M", "A", "B", Bramble::Callback(), record("b")); },
       {"B", "A", std::nullopt},
       2,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ran.clear();
    c.show();
    auto* window = OnlyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(LabelsOf(*window), c.labels);
    // A window takes presses only after its fade-in has ended, so a tap sent earlier would miss
    // the button.
    WaitUntilOpen();
    Tap(Button(*window, c.press));
    // This is checked before the wait for removal, so the callback has to run within the two
    // frames of the tap and not when the window goes.
    EXPECT_EQ(ran, c.runs);
    WaitUntilRemoved();
    EXPECT_TRUE(Windows().empty()) << "the press closes the window";
  }
}

TEST_F(PopupTest, ShowSetsTitleMessageAndDrawingOrder) {
  Start();
  // The value differs from the default of 999, so finding it on the canvas shows that it was taken
  // from this Bramble.
  bramble->SortOrder = 1234;
  const std::string message = "Line one\nline two, with  two spaces and trailing space ";
  bramble->_Show("A title", message);
  auto* window = OnlyWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->textTitle->text, "A title");
  EXPECT_EQ(window->textMessage->text, message) << "texts are set unchanged";
  EXPECT_EQ(window->canvas->sortingOrder, 1234);
  EXPECT_EQ(window->gameObject()->parent(), bramble->gameObject()) << "windows are children of the Bramble";

  WaitUntilOpen();
  const auto order = rt->ui().DrawOrder();
  const auto at = [&order](const engine::SceneObject* o) { return std::find(order.begin(), order.end(), o); };
  // This has to be an ASSERT. A missing title would give end(), which compares greater than the
  // position of "Pad", and the order check below would pass with nothing drawn.
  ASSERT_NE(at(window->textTitle->gameObject()), order.end()) << "the window is drawn once it has faded in";
  EXPECT_GT(at(window->textTitle->gameObject()), at(engine::SceneObject::Find("Pad")))
      << "the window draws above the board";
}

// ---- Button placement for every count of callbacks ----

TEST_F(PopupTest, NamesAndCallbacksAreFilledFromTheEndOfTheLists) {
  Start();
  std::vector<int> ran;
  // Makes n callbacks, each of which records its own index. `i` is captured by value so that every
  // callback keeps the number it was made with.
  auto callbacks = [&ran](int n) {
    std::vector<Bramble::Callback> out;
    for (int i = 0; i < n; ++i) out.push_back([&ran, i] { ran.push_back(i); });
    return out;
  };
  struct Case {
    std::vector<std::string> names;
    int callbackCount;
    Labels labels;
    std::array<int, 3> runs;  // the callback index each visible button runs; -1 for a hidden one
  };
  // The number of callbacks decides how many buttons show, and button k gets entry count - k of
  // both lists. With 3 callbacks, button1 gets entry 2 ("C") and button3 entry 0 ("A"). With 3
  // names and 1 callback, button1 gets entry 0, so "A" and not "C". Counts of 0 and 4 leave all
  // three buttons hidden.
  const std::vector<Case> cases = {
      {{"A"}, 1, {"A", std::nullopt, std::nullopt}, {0, -1, -1}},
      {{"A", "B"}, 2, {"B", "A", std::nullopt}, {1, 0, -1}},
      {{"A", "B", "C"}, 3, {"C", "B", "A"}, {2, 1, 0}},
      {{"A", "B", "C"}, 1, {"A", std::nullopt, std::nullopt}, {0, -1, -1}},  // extra names are unused
      {{"A"}, 0, {std::nullopt, std::nullopt, std::nullopt}, {-1, -1, -1}},
      {{"A", "B", "C", "D"}, 4, {std::nullopt, std::nullopt, std::nullopt}, {-1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.names.size()) + " names, " + std::to_string(c.callbackCount) + " callbacks");
    // A press closes the window, so each button needs a window of its own: every case is shown
    // three times, once per button.
    for (int press = 1; press <= 3; ++press) {
      ran.clear();
      bramble->_Show("T", "M", c.names, callbacks(c.callbackCount));
      auto* window = OnlyWindow();
      ASSERT_NE(window, nullptr) << "a window is shown whatever the count";
      EXPECT_EQ(LabelsOf(*window), c.labels);
      if (c.runs[press - 1] < 0) {
        // No frame has to run before the next _Show, because a destroyed window leaves the
        // Bramble's children at once and OnlyWindow() will count just the new one.
        engine::Destroy(window->gameObject());  // nothing to press on that button
        continue;
      }
      WaitUntilOpen();
      Tap(Button(*window, press));
      // Comparing the whole list also catches a callback that runs twice or a neighbour that runs
      // as well.
      EXPECT_EQ(ran, std::vector<int>{c.runs[press - 1]}) << "button" << press;
      WaitUntilRemoved();
    }
  }
}

TEST_F(PopupTest, AWindowWithoutButtonsStaysOpen) {
  Start();
  bramble->_Show("Stuck", "no way out", {}, {});
  WaitUntilOpen();
  Tap(engine::Vector2{540, 960});
  Tap(engine::Vector2{100, 100});
  // Far longer than the 18 frames in which a pressed window goes, so a close started by either tap
  // would have finished by now.
  Frames(120);
  EXPECT_EQ(Windows().size(), 1u) << "nothing but a button press closes a window";
  EXPECT_EQ(boardClicks, 0) << "the window still covers the board";
}

// ---- Odd calls ----

TEST_F(PopupTest, FewerNamesThanCallbacksShowsNothingAndLogs) {
  Start();
  // Empty callbacks count as entries, so this is 1 name against 2 callbacks although neither
  // callback would do anything.
  bramble->_Show("Short", "names", {"Only"}, {Bramble::Callback(), Bramble::Callback()});
  EXPECT_TRUE(Windows().empty());
  EXPECT_TRUE(Log::Contains("1 button names for 2 callbacks")) << "the log says what did not match";
  Frames(2);
}

TEST_F(PopupTest, ShowWithoutBrambleLogsAndDoesNothing) {
  StartEmpty();
  bool ran = false;
  Bramble::Show("T", "M");
  Bramble::Show("T", "M", "A", [&ran] { ran = true; });
  Bramble::Show("T", "M", "A", "B", {}, {});
  Bramble::Show("T", "M", "A", "B", "C", {}, {}, {});
  Frames(2);
  EXPECT_TRUE(Log::Contains("no Bramble exists"));
  EXPECT_FALSE(ran);
  // The search is by object name because `bramble` is null here and Windows() would read through
  // it.
  EXPECT_EQ(engine::SceneObject::Find("BrambleAndroid"), nullptr) << "no window was made";
}

TEST_F(PopupTest, AStyleOutsideTheTableShowsNothing) {
  Start(static_cast<Style>(7));
  Bramble::Show("T", "M");
  bramble->_Show("T", "M", {"A", "B"}, {{}, {}});
  Frames(2);
  // Looking at all children, not just Windows(), also catches a leftover object that has no window
  // component.
  EXPECT_TRUE(bramble->gameObject()->children().empty());
  // The cast to 7 tries a value above the table and this one a value below it, so a lookup must
  // check both ends.
  EXPECT_EQ(Bramble::TemplatePath(static_cast<Style>(-1)), nullptr);
}

TEST_F(PopupTest, ABrokenTemplateShowsNothingAndLogsItsPath) {
  // Templates that shadow the packaged ones: one without its window class, one with a bad reference.
  engine::RuntimeOptions options;
  options.resourceRoots = {std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures/broken"};
  // The broken folder stays first in the list so that its templates are found before the built-in
  // ones of the same path. The built-in roots still serve everything else.
  for (const auto& root : engine::Runtime::BuiltInResourceRoots()) options.resourceRoots.push_back(root);
  struct Case {
    Style style;
    const char* logged;
  };
  const Case cases[] = {
      {Style::IOS, "window template \"Vintrel/Bramble/BrambleIOS\" has no BrambleIOS component"},
      {Style::Windows, "cannot make window template \"Vintrel/Bramble/BrambleWindows\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StyleName(c.style));
    StartEmpty(SceneDispatcher::Present, options);
    bramble = AddBramble("Bramble");
    bramble->platformStyle = c.style;
    // Messages captured earlier are dropped, so only this Show can satisfy the check of the log.
    Log::ClearCaptured();
    Bramble::Show("T", "M");
    Frames(2);
    EXPECT_TRUE(Log::Contains(c.logged));
    // In the IOS case the template can be made and is rejected only afterwards for its missing
    // component, so the object already made has to be removed again.
    EXPECT_TRUE(bramble->gameObject()->children().empty()) << "nothing of the template stays";
    // Each case gets a fresh runtime. `bramble` dangles from here until the next round assigns it.
    rt.reset();
  }
}

// ---- Scene files ----

TEST_F(PopupTest, SceneFilePlacesABrambleByStyleName) {
  StartEmpty();
  engine::LoadScene({"popup scene", nlohmann::json::parse(R"({ "objects": [
      { "name": "Popups", "components": [ { "type": "Bramble", "platformStyle": "Windows", "SortOrder": 500 } ] } ] })")});
  // The loader made this Bramble, not AddBramble, so the fixture's pointer is set by hand for
  // OnlyWindow() to work.
  bramble = Bramble::Instance();
  ASSERT_NE(bramble, nullptr);
  EXPECT_EQ(bramble->platformStyle, Style::Windows);
  EXPECT_EQ(bramble->SortOrder, 500);
  Bramble::Show("From", "a scene");
  ASSERT_NE(OnlyWindow(), nullptr);
  EXPECT_EQ(OnlyWindow()->canvas->sortingOrder, 500);
  // The class of the window shows that the style read from the file also chose the template.
  EXPECT_EQ(OnlyWindow()->TypeName(), "BrambleWindows");

  const auto* info = engine::TypeRegistry::Global().Find("Bramble");
  ASSERT_NE(info, nullptr);
  std::vector<std::string> fields;
  for (const auto& f : info->fields) fields.push_back(f.name);
  // The comparison is exact and ordered, so registering another field, or the same two the other
  // way round, fails here.
  EXPECT_EQ(fields, (std::vector<std::string>{"platformStyle", "SortOrder"}));
  // A Bramble built on its own has the plain default, which confirms that the 500 above came from
  // the scene file.
  EXPECT_EQ(Bramble().SortOrder, 999);
}

TEST_F(PopupTest, WindowClassesShareFieldsAndMethodsInTheRegistry) {
  // These names must match in number and order for all three classes, whereas the methods below
  // are only looked up, so a class may register further methods without failing.
  const std::vector<std::string> expectedFields = {"textTitle", "textMessage", "button1",  "button2",
                                                   "button3",   "canvas",      "animator", "eventSystem"};
  const std::vector<std::string> methods = {"SetTitle",     "SetMessage",        "Button1Click",
                                            "Button2Click", "Button3Click",      "FadeIn",
                                            "FadeOut",      "EnableEventSystem", "DestroyObject"};
  for (const char* type : {"BrambleAndroid", "BrambleIOS", "BrambleWindows"}) {
    SCOPED_TRACE(type);
    const auto* info = engine::TypeRegistry::Global().Find(type);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->create) << "templates can make it";
    std::vector<std::string> fields;
    for (const auto& f : info->fields) fields.push_back(f.name);
    EXPECT_EQ(fields, expectedFields) << "the callbacks are not saved";
    for (const auto& m : methods) EXPECT_NE(info->FindMethod(m), nullptr) << m;
  }
}

}  // namespace
