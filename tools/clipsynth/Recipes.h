// The soundboard's built-in clips as synthesis recipes: a fixed table from clip name to the
// function that renders it. Rendering is pure and deterministic (noise uses fixed seeds), so a
// recipe gives the same samples on every call; safe to call from any thread.
#pragma once

#include <span>
#include <string_view>

#include "tools/clipsynth/Dsp.h"

namespace clipsynth {

// Every finished clip peaks at this level.
inline constexpr double kClipPeakDbfs = -3.0;
// Edge fades of the finishing pass: short enough to keep the onset immediate.
inline constexpr double kFadeInSeconds = 0.001;
inline constexpr double kFadeOutSeconds = 0.010;

struct Recipe {
  std::string_view name;
  // Raw synthesis, before the finishing pass.
  Samples (*synthesise)();
};

// All recipes in the order the soundboard lists them.
std::span<const Recipe> AllRecipes();
// The recipe called `name`, or nullptr when there is none.
const Recipe* FindRecipe(std::string_view name);
// Synthesises the clip and finishes it (DC removed, edges faded, peak at kClipPeakDbfs).
Samples RenderClip(const Recipe& recipe);

}  // namespace clipsynth
