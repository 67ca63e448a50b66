// Sizes its object to the preferred size of the object's layout group, per axis. The UI system
// fits the objects marked for layout bottom-up before the groups place their children. Main thread only.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/ui/LayoutSetting.h"

namespace engine {

enum class FitMode { Unconstrained, PreferredSize };

// The names scene files use.
constexpr auto EnumNames(FitMode) {
  return std::to_array<std::pair<std::string_view, FitMode>>(
      {{"Unconstrained", FitMode::Unconstrained}, {"PreferredSize", FitMode::PreferredSize}});
}

class ContentSizeFitter : public Behaviour {
 public:
  // Each setting marks the object's layout when it changes.
  LayoutSetting<FitMode> horizontalFit{this, FitMode::Unconstrained};
  LayoutSetting<FitMode> verticalFit{this, FitMode::Unconstrained};

  // Sets the fitted axes of the object's size; the others keep their sizeDelta.
  void Fit();

  static void Describe(TypeBuilder<ContentSizeFitter>& type);

 protected:
  void OnAttach() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
