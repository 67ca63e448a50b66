// OutputPicker: the label follows the output in use; a click asks for the next one.
#include "app/OutputPicker.h"

#include <algorithm>
#include <vector>

#include "engine/audio/AudioOutputChoice.h"
#include "engine/core/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"

void OutputPicker::Start() {
  if (!engine::Service<engine::AudioOutputChoice>()) {
    gameObject()->SetActive(false);
    return;
  }
  ShowCurrent();
}

void OutputPicker::NextOutput() {
  auto* choice = engine::Service<engine::AudioOutputChoice>();
  if (!choice) return;
  // The default (empty) leads the round, then the outputs in the audio layer's order.
  std::vector<std::string> round{""};
  for (const auto& name : choice->Names()) round.push_back(name);
  const auto at = std::find(round.begin(), round.end(), choice->Current());
  const auto next = at == round.end() || at + 1 == round.end() ? round.front() : *(at + 1);
  choice->Choose(next);
  ShowCurrent();
}

void OutputPicker::ShowCurrent() {
  auto* choice = engine::Service<engine::AudioOutputChoice>();
  if (!label || !choice) return;
  const auto current = choice->Current();
  label->SetText("Output: " + (current.empty() ? std::string("system default") : current));
}

void OutputPicker::Describe(engine::TypeBuilder<OutputPicker>& type) {
  type.Field("label", &OutputPicker::label).Method("NextOutput", &OutputPicker::NextOutput);
}
