// libsndfile-backed WAV writer for the clip synthesiser; see ClipWav.h.
#include "tools/clipsynth/ClipWav.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

namespace clipsynth {

// Scaling by 32767 rather than 32768 keeps both ends symmetric: 1.0 gives 32767 and -1.0 gives
// -32767, so the cast cannot overflow. Halves round away from zero, so 0.5 becomes 16383.5 and
// then 16384.
std::vector<std::int16_t> ToPcm16(const Samples& samples) {
  std::vector<std::int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double scaled = std::round(std::clamp(static_cast<double>(samples[i]), -1.0, 1.0) * 32767.0);
    pcm[i] = static_cast<std::int16_t>(scaled);
  }
  return pcm;
}

void WriteWav(const std::filesystem::path& path, const Samples& samples) {
  // The temporary sits in the target's own folder, so the final rename stays on one file system.
  const std::filesystem::path temporary = path.string() + ".tmp";
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

  SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    // With no handle to ask, a null argument fetches the error of the failed open.
    throw std::runtime_error("cannot open '" + temporary.string() + "' for writing: " + sf_strerror(nullptr));
  }
  const std::vector<std::int16_t> pcm = ToPcm16(samples);
  // In mono one frame is one sample, so the vector's size is the frame count.
  const auto frames = static_cast<sf_count_t>(pcm.size());
  const sf_count_t written = sf_write_short(file, pcm.data(), frames);
  // Read before the close, which frees the handle the message belongs to.
  const std::string writeError = sf_strerror(file);
  // Closing can still fail while finishing the file, so its result counts as much as the frame
  // count.
  const int closeResult = sf_close(file);
  if (written != frames || closeResult != 0) {
    std::filesystem::remove(temporary);
    throw std::runtime_error("cannot write '" + temporary.string() + "': wrote " + std::to_string(written) + " of " +
                             std::to_string(frames) + " frames (" + writeError + ")");
  }

  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary);
    throw std::runtime_error("cannot move '" + temporary.string() + "' to '" + path.string() + "': " + error.message());
  }
}

}  // namespace clipsynth
