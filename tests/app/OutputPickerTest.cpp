// The options panel's output picker on the default board: its label names the output in use, each
// click asks for the next (the default, then each output by name, round again), a refused output
// leaves the label on the one in use, and without a choice on offer the button is not shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/OutputPicker.h"
#include "engine/audio/AudioOutputChoice.h"
#include "engine/ui/Text.h"
#include "support/AppFixture.h"

namespace {

class FakeChoice : public engine::AudioOutputChoice {
 public:
  std::vector<std::string> Names() const override { return {"Speakers", "Headphones"}; }
  std::string Current() const override { return current; }
  bool Choose(const std::string& name) override {
    asked.push_back(name);
    if (name == refuse) return false;
    current = name;
    return true;
  }
  std::string current;
  std::string refuse = "-";
  std::vector<std::string> asked;
};

class OutputPickerTest : public AppFixture {
 protected:
  OutputPicker* Picker() {
    auto* button = Find("ButtonOutput");
    return button ? button->GetComponent<OutputPicker>() : nullptr;
  }
  std::string Label() {
    return Find("ButtonOutput")->transform().Find("Label")->gameObject().GetComponent<engine::Text>()->text;
  }
};

TEST_F(OutputPickerTest, EachClickMovesToTheNextOutputAndTheLabelFollows) {
  Start("soundboard");
  FakeChoice choice;
  choice.current = "Speakers";
  rt->context().Provide<engine::AudioOutputChoice>(&choice);
  Frame();
  ASSERT_NE(Picker(), nullptr);
  EXPECT_EQ(Label(), "Output: Speakers");
  const std::vector<std::string> labels = {"Output: Headphones", "Output: system default", "Output: Speakers"};
  for (const auto& label : labels) {
    Picker()->NextOutput();
    EXPECT_EQ(Label(), label);
  }
  EXPECT_EQ(choice.asked, (std::vector<std::string>{"Headphones", "", "Speakers"}));

  choice.refuse = "Headphones";
  Picker()->NextOutput();
  EXPECT_EQ(Label(), "Output: Speakers") << "a refused output is not the one in use";
  rt->context().Withdraw<engine::AudioOutputChoice>(&choice);
}

TEST_F(OutputPickerTest, WithoutAChoiceTheButtonIsNotShown) {
  Start("soundboard");
  ASSERT_NE(Find("ButtonOutput"), nullptr);
  Frame();
  EXPECT_EQ(Find("ButtonOutput"), nullptr) << "the picker shows in a run that offers no output";
}

}  // namespace
