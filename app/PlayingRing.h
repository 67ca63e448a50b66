// The ring of a playing icon: on a board's icon (beside its ButtonSoundEffect, whose clip it
// follows, so an icon bound to another clip follows that one), a Ring around the icon's art that
// fills clockwise from the top as the newest play of the clip runs, each pass of a loop again, and
// that shows only while the clip plays, whatever started it (a tap, a key, a hotkey, a command).
// The ring object is made the first time the clip plays: "Ring", the icon's last child, in the art's
// box grown by kOutset on every side, so it goes round the art and leaves the label alone; an icon
// that never plays keeps its hierarchy. Per frame it looks through the sound manager's channels (at
// most 16) once per icon made. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Ring;
}  // namespace engine

class PlayingRing : public engine::Behaviour {
 public:
  // Layout units: how far the ring reaches beyond the art's box, and its width inwards from there.
  static constexpr float kOutset = 4.0f;
  static constexpr float kThickness = 8.0f;
  // A bright accent that reads on the board's dark background, over a faint whole ring.
  static constexpr engine::Color kColour{1.0f, 0.82f, 0.24f, 1.0f};
  static constexpr engine::Color kTrackColour{1.0f, 1.0f, 1.0f, 0.16f};

  // Shows or hides the ring and sets its fill now, as Update does: for an icon bound to another
  // clip within the frame, after the Updates ran.
  void Refresh();
  // The ring's graphic; null until the icon's clip first played.
  engine::Ring* ring() const { return ring_; }

 protected:
  void Update() override { Refresh(); }

 private:
  engine::Ring* MakeRing();

  engine::Ring* ring_ = nullptr;
};
