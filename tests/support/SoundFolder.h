// Folders of sound files for the tests of boards made from a folder: short tones written with
// libsndfile in the formats the clip loader reads, the small board most tests share, and a
// snapshot of a folder to show that nothing was written into it. Single-threaded test use.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

inline constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
inline constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
inline constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
inline constexpr int kOpus = SF_FORMAT_OGG | SF_FORMAT_OPUS;  // at 8, 12, 16, 24 or 48 kHz
inline constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
inline constexpr int kAiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;

// A mono tone of `hz` (440 Hz unless told) of `seconds` at `rate`; fails the test when it cannot be
// written.
inline void WriteTone(const std::filesystem::path& file, int format, double seconds = 0.2, float amplitude = 0.5f,
                      int rate = 22050, double hz = 440.0) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr) << file << ": " << sf_strerror(nullptr);
  std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
  sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size()));
  ASSERT_EQ(sf_close(out), 0);
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

// Top level: "2 bell.wav", "10 boing.flac", "air horn.ogg" and "broken.wav", which is not audio;
// the sub-folder "Drums": "kick.wav" and "snare.flac".
inline void MakeSmallBoard(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "Drums");
  WriteTone(folder / "2 bell.wav", kWav);
  WriteTone(folder / "10 boing.flac", kFlac);
  WriteTone(folder / "air horn.ogg", kOgg);
  WriteText(folder / "broken.wav", "not a sound");
  WriteTone(folder / "Drums" / "kick.wav", kWav);
  WriteTone(folder / "Drums" / "snare.flac", kFlac);
}

// `count` files "sound_1.wav" ... "sound_COUNT.wav" (names a script can write unquoted) at the top of `folder`: hard
// links of one short tone, so that a board of thousands of icons is written in a moment.
inline void MakeBigBoard(const std::filesystem::path& folder, int count) {
  std::filesystem::create_directories(folder);
  const auto first = folder / "sound_1.wav";
  WriteTone(first, kWav, 0.05);
  for (int n = 2; n <= count; ++n)
    std::filesystem::create_hard_link(first, folder / ("sound_" + std::to_string(n) + ".wav"));
}

// Every entry below `folder` (links not followed) with its kind, and the size and modification
// time of files and folders (a folder's time changes when an entry is made or removed in it).
inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  out["."] = std::to_string(std::filesystem::last_write_time(folder, ec).time_since_epoch().count());
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const auto status = it->symlink_status();
    std::string stamp = std::to_string(static_cast<int>(status.type()));
    if (std::filesystem::is_regular_file(status)) stamp += " " + std::to_string(it->file_size());
    if (std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status))
      stamp += " " + std::to_string(std::filesystem::last_write_time(it->path()).time_since_epoch().count());
    out[it->path().lexically_relative(folder).string()] = stamp;
    if (std::filesystem::is_symlink(status)) it.disable_recursion_pending();
  }
  return out;
}

}  // namespace testsupport
