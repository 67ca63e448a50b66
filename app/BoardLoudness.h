// How a board made from a folder plays its clips: at even loudness (each clip measured once, on the
// decoder's worker, and played at engine::kTargetLoudness through its own gain), or as recorded.
// The choice and the measurement cache are per runtime context; without a choice a board plays at
// even loudness with a cache kept in memory only. The built-in board never passes through here.
// Main thread only, but where said.
#pragma once

#include <functional>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Loudness.h"

namespace board {

struct BoardLoudness {
  bool even = true;
  // Where the measurements are kept between runs (under the cache folder); null: in memory only.
  std::shared_ptr<engine::LoudnessCache> cache;
};

// Set before the board loads.
void SetBoardLoudness(BoardLoudness loudness);

// The choice in force, its cache made (in memory only) when none was given, to hand to a worker.
BoardLoudness CurrentBoardLoudness();

// For a clip of the board, opened and not yet decoded: sets its gain from the cache and returns
// nothing, or returns the step that measures it once decoded (for Resources::ProvideClip); playing
// as recorded returns nothing and leaves the gain at 1. With the choice in force, or with one
// taken from CurrentBoardLoudness on any thread (the cache's lookups and the gain are
// thread-safe), so that a board's header workers do the lookups rather than its first frame.
std::function<void(engine::AudioClip&)> PrepareBoardClip(engine::AudioClip& clip);
std::function<void(engine::AudioClip&)> PrepareBoardClip(engine::AudioClip& clip, const BoardLoudness& loudness);

}  // namespace board
