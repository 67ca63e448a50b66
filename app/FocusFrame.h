// The keyboard's highlight: one frame per context, a dark-edged bright outline drawn just outside
// the rect of the object it is placed on (an icon, a top-bar button, a tab), over its art and
// clear of its label, so that it reads on light art and on the dark background alike. The frame is
// a child of that object: layout and scrolling carry it along, and it goes with the object when the
// object goes (a rebuilt grid), after which Place makes a new one. An object that is bound to
// another icon after the frame was placed (a folder board's rows are reused as the grid scrolls)
// hides the frame until it is placed again. Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

class FocusFrame : public engine::Behaviour {
 public:
  // Puts the frame on `target`, `outset` layout units outside its rect (made when there is none,
  // moved when it is elsewhere); null takes it off whatever holds it.
  static void Place(engine::SceneObject* target, float outset);
  // The object the frame is on now, or null.
  static engine::SceneObject* Target();

  static void Describe(engine::TypeBuilder<FocusFrame>& type);

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  static FocusFrame* Make(engine::SceneObject& target);
  void Fit(float outset);
  void Show(bool shown);

  float outset_ = -1;
  std::string targetName_;  // the name its target had when it was placed
  bool shown_ = true;
};
