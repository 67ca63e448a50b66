// The per-context loudness choice of folder boards.
#include "app/BoardLoudness.h"

#include <utility>

#include "engine/core/Context.h"

namespace board {
namespace {

// Keeps one loudness choice per context, completes it with a cache on first read, and prepares
// clips from a copy of it.
engine::PerContext<BoardLoudness> current;

}  // namespace

void SetBoardLoudness(BoardLoudness loudness) { current = std::move(loudness); }

BoardLoudness CurrentBoardLoudness() {
  auto& loudness = *current;
  // Made in the stored choice, not in the returned copy, so later calls share one cache.
  if (loudness.even && !loudness.cache)
    loudness.cache = std::make_shared<engine::LoudnessCache>(std::filesystem::path());
  return loudness;
}

std::function<void(engine::AudioClip&)> PrepareBoardClip(engine::AudioClip& clip) {
  return PrepareBoardClip(clip, CurrentBoardLoudness());
}

// Works from the passed choice alone, without touching `current`.
std::function<void(engine::AudioClip&)> PrepareBoardClip(engine::AudioClip& clip, const BoardLoudness& loudness) {
  if (!loudness.even) return {};
  return engine::LoudnessNormaliser(loudness.cache).Prepare(clip);
}

}  // namespace board
