// The plays of an icon: the sound manager's sound effects that sound the icon's clip. An icon's
// sound is known by its clip, so a play started by a tap, a key, a hotkey or a command is found the
// same way. Main thread only; without a sound manager an icon has no plays.
#pragma once

#include <optional>
#include <vector>

#include "engine/audio/AudioClip.h"

// The play ids of the sound effects playing `clip` (a live entry of the sound manager), oldest
// first; none for a null clip.
std::vector<int> PlaysOf(const engine::AudioClip* clip);
// How far the newest play of `clip` has run through its current pass, 0..1 (a loop starts each pass
// at 0 again); none while nothing plays it, and while the clip is still decoding: its plays wait,
// and nothing moves until the decode's post starts them.
std::optional<float> NewestPlayProgress(const engine::AudioClip* clip);
// Ends every play of `clip` at once, without callbacks; the other sounds play on.
void StopPlaysOf(const engine::AudioClip* clip);
