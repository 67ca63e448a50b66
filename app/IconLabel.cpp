// IconLabel: a label set in the icon's settings over the board's own.
#include "app/IconLabel.h"

#include <exception>
#include <map>

#include "app/BoardGrid.h"
#include "app/IconSettings.h"
#include "engine/core/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Text.h"

namespace {

// The built-in board's templates' labels, read once a run: a template does not change while it runs.
const engine::PerContext<std::map<std::string, std::string>> gTemplateLabels;

std::string TemplateLabel(const std::string& key) {
  auto& known = *gTemplateLabels;
  if (const auto it = known.find(key); it != known.end()) return it->second;
  std::string label;
  try {
    auto* copy = engine::InstantiateResource("Buttons/" + key);
    if (auto* part = copy->transform().Find("Label"))
      if (const auto* text = part->gameObject().GetComponent<engine::Text>()) label = text->text;
    engine::Destroy(copy);
  } catch (const std::exception&) {
    // No such template: the icon has no label of its own.
  }
  known.emplace(key, label);
  return label;
}

}  // namespace

std::string OwnIconLabel(const std::string& key) {
  if (const auto* grid = board::RunningBoardGrid()) {
    const auto* label = grid->LabelOf(key);
    return label ? *label : std::string();
  }
  return TemplateLabel(key);
}

std::string IconLabel(const std::string& key) {
  if (const auto& set = IconSettings::Current().Of(key).label) return *set;
  std::string own = OwnIconLabel(key);
  return own.empty() ? key : own;
}

std::string IconName(const std::string& key) {
  if (const auto& set = IconSettings::Current().Of(key).label) return *set;
  if (const auto* grid = board::RunningBoardGrid())
    if (const auto* label = grid->LabelOf(key)) return *label;
  return key;
}
