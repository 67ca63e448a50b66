// Writing finished clips as 48 kHz, 16-bit PCM, mono WAV files through libsndfile. Stateless;
// callable from any thread for distinct paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/clipsynth/Dsp.h"

namespace clipsynth {

// Rounds to the nearest 16-bit step, clamping anything outside [-1, 1].
std::vector<std::int16_t> ToPcm16(const Samples& samples);

// Writes `samples` to `path` through a temporary file renamed into place, so a reader never sees
// a half-written clip. Throws std::runtime_error naming the path when writing fails.
void WriteWav(const std::filesystem::path& path, const Samples& samples);

}  // namespace clipsynth
