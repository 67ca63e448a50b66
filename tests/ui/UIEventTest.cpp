// UI event bindings: loaded from scene files and checked against the registry (with errors that
// name what is wrong), invoked with their arguments before the runtime listeners, skipped when
// their target is gone, saved back; and the slider's value event.
#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

using namespace engine;
using namespace uitest;

namespace {

// The component is always Probe, so cases that need another one, a wrong key or a wrong type write
// out their JSON themselves.
json Binding(const std::string& target, const std::string& method, std::optional<json> arg = std::nullopt) {
  json b{{"target", target}, {"component", "Probe"}, {"method", method}};
  // Without an argument the key is left out altogether, because the loader treats a missing "arg"
  // differently from a given one.
  if (arg) b["arg"] = *arg;
  return b;
}

// The scene holds a root object Log, whose Probe records each call as text such as "Take(1.5)",
// and a button whose onClick comes from the test. Comparing that record shows which bindings ran,
// in what order and with what argument.
class UIEventTest : public UiTest {
 protected:
  Button* LoadButton(json onClick) {
    Load({Object("Log", {{{"type", "Probe"}}}),
          FullCanvas("UI", 0, {Object("Go", {At(0, 0, 100, 100), {{"type", "Button"}, {"onClick", onClick}}})})});
    return Get("UI/Go")->GetComponent<Button>();
  }
  // Returns the Probe's own vector by reference, so a test can clear it or append to it. The
  // reference is good only while the Log object lives.
  std::vector<std::string>& Calls() { return Get("Log")->GetComponent<Probe>()->calls; }
};

TEST_F(UIEventTest, SceneBindingsRunInOrderWithTheirArgumentsThenListeners) {
  // An integer is accepted where the method takes a float, so the JSON 2 arrives as Take(2).
  auto* button = LoadButton({Binding("@Log", "Ping"), Binding("@Log", "Take", 1.5), Binding("@Log", "Take", 2),
                             Binding("@Log", "Say", "hi")});
  // The listeners write into the same record as the bindings, which is what makes the order
  // between the two kinds visible.
  std::vector<std::string>& calls = Calls();
  // The returned handle is the only way used here to remove this one listener; the second
  // listener's handle is not kept.
  const auto first = button->onClick.AddListener([&] { calls.push_back("listener 1"); });
  button->onClick.AddListener([&] { calls.push_back("listener 2"); });
  button->onClick.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"Ping", "Take(1.5)", "Take(2)", "Say(hi)", "listener 1", "listener 2"}));

  calls.clear();
  button->onClick.RemoveListener(first);
  button->onClick.Invoke();
  EXPECT_EQ(calls.back(), "listener 2");
  // Four bindings plus the remaining listener make five, so removing a listener leaves the
  // bindings alone.
  EXPECT_EQ(calls.size(), 5u);
  button->onClick.RemoveAllListeners();
  EXPECT_EQ(button->onClick.listenerCount(), 0u);
}

TEST_F(UIEventTest, ATapOnTheButtonInvokesItsBinding) {
  // The EventDispatcher is needed here, unlike in the tests that call Invoke themselves, because
  // the click has to come from pointer input.
  Load({Object("Events", {{{"type", "EventDispatcher"}}}), Object("Log", {{{"type", "Probe"}}}),
        FullCanvas("UI", 0, {ButtonAt("Go", 0, 0, 100, 100)})});
  // Bound like the file would, but at run time.
  Get("UI/Go")->GetComponent<Button>()->onClick.AddBinding(Get("Log"), "Probe", "Say", std::string("tapped"));
  Tap({50, 50});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Say(tapped)"}));
}

TEST_F(UIEventTest, BadBindingsFailTheLoadNamingWhatIsWrong) {
  struct Case {
    const char* what;
    json binding;
    // Each part must occur somewhere in the error message, in any order. The rest of the wording
    // is free to change.
    std::vector<std::string> mustName;
  };
  const Case cases[] = {
      {"unknown method", Binding("@Log", "Nope"), {"method 'Nope' not found on component Probe", "Go", "onClick"}},
      {"unregistered component",
       json{{"target", "@Log"}, {"component", "Ghost"}, {"method", "Ping"}},
       {"component type \"Ghost\" is not registered"}},
      {"missing target", Binding("@Nowhere", "Ping"), {"@Nowhere"}},
      {"argument of the wrong type", Binding("@Log", "Take", "fast"), {"method 'Take'", "takes a float", "\"fast\""}},
      {"a number for a text", Binding("@Log", "Say", 1.5), {"method 'Say'", "takes a string"}},
      {"argument for a method without one", Binding("@Log", "Ping", true), {"method 'Ping'", "takes no argument"}},
      {"no argument for a method that needs one", Binding("@Log", "Take"), {"method 'Take'", "needs an \"arg\""}},
      {"unknown key",
       json{{"target", "@Log"}, {"component", "Probe"}, {"method", "Ping"}, {"args", 1}},
       {"unknown key 'args'"}},
      {"method not a text",
       json{{"target", "@Log"}, {"component", "Probe"}, {"method", 3}},
       {"\"method\" must be a text"}},
  };
  for (const auto& c : cases) {
    try {
      // json::array spells out that the single binding is to be wrapped in a list, rather than
      // leaving that to how the library reads braces.
      LoadButton(json::array({c.binding}));
      // Reached only when nothing was thrown. It records the failure without ending the test, so
      // the remaining cases still run; an exception of another type is not caught here and fails
      // the whole test.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const SceneFileError& e) {
      for (const auto& part : c.mustName)
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << c.what << ": " << e.what();
    }
    // An empty scene also matters to the next case, which loads objects of the same names.
    EXPECT_TRUE(engine.roots().empty()) << c.what << ": nothing of a failed load stays";
  }
}

TEST_F(UIEventTest, BindingsToDestroyedTargetsAreSkippedAndFailuresStayLocal) {
  // The bindings are ordered on purpose: one whose target will be gone, one that fails, and a good
  // one last. The last can be recorded only if neither of the first two stopped the event.
  Load({Object("Log", {{{"type", "Probe"}}}), Object("Gone", {{{"type", "Probe"}}}),
        FullCanvas(
            "UI", 0,
            {Object("Go",
                    {At(0, 0, 100, 100),
                     {{"type", "Button"},
                      {"onClick", {Binding("@Gone", "Ping"), Binding("@Log", "Fail"), Binding("@Log", "Ping")}}}})})});
  auto* button = Get("UI/Go")->GetComponent<Button>();
  Destroy(Get("Gone"));
  Frame();  // the object is freed: the binding must not touch it
  button->onClick.Invoke();
  // A single Ping is the one sent to Log. The failure did not reach the caller as an exception
  // either, or this line would not run.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Ping"}));
  EXPECT_TRUE(Log::Contains("Probe.Fail")) << "the failing binding is named in the log";
  EXPECT_TRUE(Log::Contains("probe failure"));
}

TEST_F(UIEventTest, SavedBindingsPointIntoTheCopy) {
  // The button is bound to the Probe on its own object, so the target lies inside what gets saved
  // and copied.
  Load({FullCanvas("UI", 0,
                   {Object("Card", {At(0, 0, 100, 100),
                                    {{"type", "Probe"}},
                                    {{"type", "Button"}, {"onClick", {Binding("@UI/Card", "Take", 3)}}}})})});
  // The target was "@UI/Card" in the scene and is saved as "@Card", because paths in the saved
  // data start at the saved object. Index 2 is the button, after the RectTransform and the Probe.
  const json saved = SaveObject(*Get("UI/Card"));
  EXPECT_EQ(saved["components"][2]["onClick"],
            json::array({{{"target", "@Card"}, {"component", "Probe"}, {"method", "Take"}, {"arg", 3.0}}}));

  auto* copy = Instantiate(*Get("UI/Card"), Get("UI"));
  // Invoked through the pointer that Instantiate returned. If the copy still held the original
  // target, the call would appear in the original's record, which is checked to be empty below.
  copy->GetComponent<Button>()->onClick.Invoke();
  EXPECT_EQ(copy->GetComponent<Probe>()->calls, (std::vector<std::string>{"Take(3)"}));
  EXPECT_TRUE(Get("UI/Card")->GetComponent<Probe>()->calls.empty());
}

TEST_F(UIEventTest, SliderValueEventPassesTheValueAndFiresOnlyOnChange) {
  // The Take binding has no argument, which is an error on a button's onClick but allowed here,
  // because the event passes its value on. A binding with its own argument keeps it, so Say gets
  // "moved" and not the number.
  Load({Object("Log", {{{"type", "Probe"}}}),
        FullCanvas(
            "UI", 0,
            {Object("S", {At(0, 0, 100, 10),
                          {{"type", "Slider"},
                           {"minValue", -1},
                           {"maxValue", 1},
                           {"onValueChanged",
                            {Binding("@Log", "Take"), Binding("@Log", "Ping"), Binding("@Log", "Say", "moved")}}}})})});
  auto* slider = Get("UI/S")->GetComponent<Slider>();
  struct Step {
    float set;
    float value;
    const char* passed;  // what the value binding receives; null: no event
  };
  // Each step starts from the value the last one left. Setting 7 is held at the maximum of 1 and
  // fires; setting 3 is also held at 1, which is no change, so nothing fires. What counts is the
  // value after clamping, not the one asked for.
  const Step steps[] = {
      {0.5f, 0.5f, "Take(0.5)"}, {0.5f, 0.5f, nullptr}, {7, 1, "Take(1)"}, {3, 1, nullptr}, {-2, -1, "Take(-1)"},
  };
  for (const auto& s : steps) {
    // Cleared before each step, so that an event from an earlier step cannot pass for one of this
    // step.
    Calls().clear();
    slider->SetValue(s.set);
    EXPECT_FLOAT_EQ(slider->value, s.value) << "SetValue(" << s.set << ")";
    if (s.passed)
      EXPECT_EQ(Calls(), (std::vector<std::string>{s.passed, "Ping", "Say(moved)"})) << "SetValue(" << s.set << ")";
    else EXPECT_TRUE(Calls().empty()) << "SetValue(" << s.set << ") changes nothing";
  }
  Calls().clear();
  // The value really changes, from -1 to 0.25, so the empty record shows that the event was held
  // back and not that there was nothing to report.
  slider->SetValueWithoutNotify(0.25f);
  EXPECT_FLOAT_EQ(slider->value, 0.25f);
  EXPECT_TRUE(Calls().empty());

  // The slider's SetValue is itself a bindable method.
  InvokeMethod(*slider, "SetValue", 0.75f);
  EXPECT_FLOAT_EQ(slider->value, 0.75f);
}

}  // namespace
