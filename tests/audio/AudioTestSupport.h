// Helpers shared by the audio tests: the scratch folder of a test, sound
// files written with libsndfile, and clips of constant value. Single-threaded test use only.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "support/TempDir.h"

namespace engine::test {

using TempDir = testsupport::TempDir;

// Writes interleaved float samples in the given libsndfile format; fails the test on error.
inline void WriteSoundFile(const std::string& path, const std::vector<float>& interleaved, int channels, int rate,
                           int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  const auto frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  EXPECT_EQ(sf_writef_float(file, interleaved.data(), frames), frames);
  EXPECT_EQ(sf_close(file), 0);
}

struct SoundFile {
  int channels = 0;
  int rate = 0;
  int format = 0;
  std::vector<float> samples;
};

inline SoundFile ReadSoundFile(const std::string& path) {
  SoundFile result;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return result;
  }
  result.channels = info.channels;
  result.rate = info.samplerate;
  result.format = info.format;
  result.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  EXPECT_EQ(sf_readf_float(file, result.samples.data(), info.frames), info.frames);
  sf_close(file);
  return result;
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A stereo clip at `rate` whose every frame is (left, right).
inline std::shared_ptr<const AudioClip> ConstantClip(float left, float right, int frames, int rate = 48000) {
  std::vector<float> pcm;
  for (int i = 0; i < frames; ++i) {
    pcm.push_back(left);
    pcm.push_back(right);
  }
  return AudioClip::FromSamples("constant", pcm, 2, rate, rate);
}

// A stereo clip whose frame i is (i + 1, -(i + 1)) * scale: every frame tells where it came from.
inline std::shared_ptr<const AudioClip> RampClip(int frames, float scale = 1.0f / 4096, int rate = 48000) {
  std::vector<float> pcm;
  for (int i = 0; i < frames; ++i) {
    pcm.push_back(static_cast<float>(i + 1) * scale);
    pcm.push_back(-static_cast<float>(i + 1) * scale);
  }
  return AudioClip::FromSamples("ramp", pcm, 2, rate, rate);
}

}  // namespace engine::test
