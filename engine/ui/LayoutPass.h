// The layout pass over what changed: content-size fitters bottom-up, then layout groups top-down,
// run only on objects that are marked, reached through marks left on the RectTransforms above
// them. Changes mark what they move (RectTransform field writes, children that come, go, show or
// hide, layout settings, enabling a group or a fitter), so a pass with nothing marked runs nothing.
// A pass visits the marked objects in the order a pass over the whole scene would, and what it
// changes for objects already passed is left marked for the next one, as the whole pass would pick
// it up in the next frame. Objects without a RectTransform carry no marks: their groups run
// whenever a pass goes through them. Main thread only.
#pragma once

#include <cstddef>

namespace engine {

class Engine;
class LayoutGroup;
class SceneObject;

class LayoutPass {
 public:
  enum Work { kFit = 1, kPlace = 2, kBoth = kFit | kPlace };

  // `object`'s fitters and groups run in the next pass.
  static void Mark(SceneObject& object, int work = kBoth);
  // `object`'s size may have changed: its own layout runs again, and so does that of every
  // ancestor whose group sizes itself from its children (the enabled groups straight above it).
  static void MarkResized(SceneObject& object);
  // `object` moved: the group of its parent, which places it, runs again.
  static void MarkMoved(SceneObject& object);
  // A child of `object` came, went, was shown or hidden: when `object` has a group, it runs again.
  static void MarkChildrenChanged(SceneObject& object);

  // One pass over the engine's scene (its roots, then the kept roots); answers how many fitters
  // and groups ran.
  static std::size_t Run(Engine& engine);

  // The first enabled layout group on `object`, or null.
  static LayoutGroup* EnabledGroup(const SceneObject& object);

 private:
  static void MarkPath(const SceneObject& object);
  static void Fit(SceneObject& object, std::size_t& runs);
  // Answers whether anything on or under `object` is still marked afterwards.
  static bool Place(SceneObject& object, std::size_t& runs);
  static void RunGroups(SceneObject& object, std::size_t& runs);
};

}  // namespace engine
