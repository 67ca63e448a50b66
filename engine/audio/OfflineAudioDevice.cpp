// Clock-driven offline rendering and WAV output through libsndfile. Main thread only.
#include "engine/audio/OfflineAudioDevice.h"

#include <sndfile.h>

#include <cmath>
#include <stdexcept>

namespace engine {

OfflineAudioDevice::OfflineAudioDevice(AudioEngine& engine, int bufferFrames,
                                       OfflineRecording recording)
    : engine_(engine), bufferFrames_(bufferFrames), recording_(recording) {
  if (bufferFrames <= 0)
    throw std::invalid_argument("OfflineAudioDevice: bufferFrames must be positive, got " +
                                std::to_string(bufferFrames));
  buffer_.resize(static_cast<std::size_t>(bufferFrames_) * 2);
}

void OfflineAudioDevice::AdvanceTo(double seconds) {
  if (!running_ || !(seconds > 0.0)) return;
  // A hair of tolerance so that a time meant to sit on a frame (0.3 s * 48000) is not lost to
  // rounding of the product.
  const double clockFrames = seconds * engine_.sampleRate() + 1e-6;
  while (static_cast<double>(engine_.framesRendered() + bufferFrames_) <= clockFrames) {
    engine_.Render(buffer_.data(), bufferFrames_);
    if (recording_ == OfflineRecording::Keep)
      recorded_.insert(recorded_.end(), buffer_.begin(), buffer_.end());
  }
}

void OfflineAudioDevice::WriteWav(const std::string& path, WavSampleFormat format) const {
  if (recording_ != OfflineRecording::Keep)
    throw AudioDeviceError("cannot write WAV '" + path + "': this device was not recording");

  SF_INFO info{};
  info.samplerate = engine_.sampleRate();
  info.channels = 2;
  info.format = SF_FORMAT_WAV |
                (format == WavSampleFormat::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) throw AudioDeviceError("cannot write WAV '" + path + "': " + sf_strerror(nullptr));
  // Full scale (+1.0) must saturate at the largest 16-bit value, not wrap to the smallest.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

  const auto frames = static_cast<sf_count_t>(recorded_.size() / 2);
  const sf_count_t written = frames > 0 ? sf_writef_float(file, recorded_.data(), frames) : 0;
  const std::string writeError = written == frames ? "" : sf_strerror(file);
  const int closeError = sf_close(file);
  if (!writeError.empty())
    throw AudioDeviceError("cannot write WAV '" + path + "': " + writeError);
  if (closeError != 0)
    throw AudioDeviceError("cannot write WAV '" + path + "': " + sf_error_number(closeError));
}

}  // namespace engine
