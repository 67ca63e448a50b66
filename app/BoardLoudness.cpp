// The per-context loudness choice of folder boards.
#include "app/BoardLoudness.h"

#include <utility>

#include "engine/core/Context.h"

namespace board {
namespace {

engine::PerContext<BoardLoudness> current;

}  // namespace

void SetBoardLoudness(BoardLoudness loudness) { current = std::move(loudness); }

std::function<void(engine::AudioClip&)> PrepareBoardClip(engine::AudioClip& clip) {
  auto& loudness = *current;
  if (!loudness.even) return {};
  // Made when the first clip needs it and stored in the context's choice through the reference
  // above, so later clips of the board share one set of measurements instead of each starting an
  // empty cache.
  if (!loudness.cache) loudness.cache = std::make_shared<engine::LoudnessCache>(std::filesystem::path());
  return engine::LoudnessNormaliser(loudness.cache).Prepare(clip);
}

}  // namespace board
