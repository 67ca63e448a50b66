// Clock-driven offline rendering and WAV output through libsndfile, kept in memory or streamed.
// libsndfile writes the header when the file opens and completes its sizes when it closes. Main
// thread only.
#include "engine/audio/OfflineAudioDevice.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Opens a stereo WAV for writing; throws AudioDeviceError naming `path`.
SNDFILE* OpenWav(const std::string& path, int rate, WavSampleFormat format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | (format == WavSampleFormat::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) throw AudioDeviceError("cannot write WAV '" + path + "': " + sf_strerror(nullptr));
  // Full scale (+1.0) must saturate at the largest 16-bit value, not wrap to the smallest.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return file;
}

std::int64_t BytesPerFrame(WavSampleFormat format) { return format == WavSampleFormat::Pcm16 ? 2 * 2 : 2 * 4; }

}  // namespace

// One WAV being written: the frames written, the frames it may take in all, and the first write
// error (kept for Finish; after it, nothing more is written).
class OfflineAudioDevice::WavStream {
 public:
  WavStream(const std::string& path, int rate, WavSampleFormat format, std::uint64_t maxDataBytes)
      : path_(path),
        rate_(rate),
        maxDataBytes_(maxDataBytes),
        maxFrames_(static_cast<std::int64_t>(std::min<std::uint64_t>(maxDataBytes / BytesPerFrame(format), INT64_MAX))),
        file_(OpenWav(path, rate, format)) {}
  ~WavStream() {
    if (file_) sf_close(file_);
  }
  WavStream(const WavStream&) = delete;
  WavStream& operator=(const WavStream&) = delete;

  void Write(const float* interleaved, std::int64_t frames) {
    if (ended_) return;
    const std::int64_t fits = std::min(frames, maxFrames_ - written_);
    if (fits > 0) {
      const sf_count_t done = sf_writef_float(file_, interleaved, fits);
      written_ += done;
      if (done != fits) {  // reported by Finish
        error_ = sf_strerror(file_);
        ended_ = true;
        return;
      }
    }
    if (fits < frames) {
      ended_ = true;
      Log::Error("WAV '" + path_ + "' reached its size limit of " + std::to_string(maxDataBytes_) +
                 " bytes of audio (a WAV file holds at most 4 GiB) after " + std::to_string(written_ / rate_) +
                 " s; the rest of the run is not recorded");
    }
  }

  // Closes the file; throws AudioDeviceError for the first write error or a failed close.
  std::int64_t Finish() {
    const int closeError = sf_close(file_);
    file_ = nullptr;
    if (!error_.empty()) throw AudioDeviceError("cannot write WAV '" + path_ + "': " + error_);
    if (closeError != 0) throw AudioDeviceError("cannot write WAV '" + path_ + "': " + sf_error_number(closeError));
    return written_;
  }

 private:
  std::string path_;
  int rate_;
  std::uint64_t maxDataBytes_;
  std::int64_t maxFrames_;
  SNDFILE* file_;
  std::int64_t written_ = 0;
  bool ended_ = false;
  std::string error_;
};

OfflineAudioDevice::OfflineAudioDevice(AudioEngine& engine, int bufferFrames, OfflineRecording recording)
    : engine_(engine), bufferFrames_(bufferFrames), recording_(recording) {
  if (bufferFrames <= 0)
    throw std::invalid_argument("OfflineAudioDevice: bufferFrames must be positive, got " +
                                std::to_string(bufferFrames));
  buffer_.resize(static_cast<std::size_t>(bufferFrames_) * 2);
}

OfflineAudioDevice::~OfflineAudioDevice() = default;

void OfflineAudioDevice::AdvanceTo(double seconds) {
  if (!running_ || !(seconds > 0.0)) return;
  // A hair of tolerance so that a time meant to sit on a frame (0.3 s * 48000) is not lost to
  // rounding of the product.
  const double clockFrames = seconds * engine_.sampleRate() + 1e-6;
  while (static_cast<double>(framesPlayed_ + bufferFrames_) <= clockFrames) {
    const bool silent = engine_.Silent();
    if (silent && recording_ == OfflineRecording::Off && !stream_) {
      // Nothing to mix and nothing to write: on to the clock's last whole buffer at once.
      framesPlayed_ +=
          static_cast<std::int64_t>((clockFrames - static_cast<double>(framesPlayed_)) / bufferFrames_) * bufferFrames_;
      break;
    }
    if (!silent) {
      // Game time waits for the streams, as it waits for decoding (UndecodedClips::Wait).
      engine_.AwaitSources(bufferFrames_);
      engine_.Render(buffer_.data(), bufferFrames_);
      bufferSilent_ = false;
    } else if (!bufferSilent_) {
      std::fill(buffer_.begin(), buffer_.end(), 0.0f);
      bufferSilent_ = true;
    }
    framesPlayed_ += bufferFrames_;
    if (recording_ == OfflineRecording::Keep) recorded_.insert(recorded_.end(), buffer_.begin(), buffer_.end());
    if (stream_) stream_->Write(buffer_.data(), bufferFrames_);
  }
}

void OfflineAudioDevice::WriteWav(const std::string& path, WavSampleFormat format) const {
  if (recording_ != OfflineRecording::Keep)
    throw AudioDeviceError("cannot write WAV '" + path + "': this device was not recording");
  WavStream file(path, engine_.sampleRate(), format, kWavDataLimit);
  file.Write(recorded_.data(), static_cast<std::int64_t>(recorded_.size() / 2));
  file.Finish();
}

void OfflineAudioDevice::StreamWav(const std::string& path, WavSampleFormat format, std::uint64_t maxDataBytes) {
  if (stream_) throw AudioDeviceError("cannot write WAV '" + path + "': a WAV is already being written");
  stream_ = std::make_unique<WavStream>(path, engine_.sampleRate(), format, maxDataBytes);
}

std::int64_t OfflineAudioDevice::FinishWav() {
  if (!stream_) return 0;
  const auto stream = std::move(stream_);
  return stream->Finish();
}

std::size_t OfflineAudioDevice::bytesHeld() const {
  return (buffer_.capacity() + recorded_.capacity()) * sizeof(float);
}

}  // namespace engine
