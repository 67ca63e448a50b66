// The SDL2 adapter behind SdlAudioDevice (SDL is included by it and by CaptureInput.cpp alone). The callback
// runs on SDL's audio thread and does nothing but wait while the engine is silent, then call its
// real-time Render. SDL holds its device lock around the callback, and pausing or closing the
// device takes that lock, so both first end the wait. (Pausing SDL's device alone would not do:
// a paused device's thread still wakes for every buffer, to play silence.)
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>

#include <string>

namespace engine {

std::vector<std::string> SdlAudioDevice::OutputNames() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw AudioDeviceError(std::string("SDL audio: cannot initialise: ") + SDL_GetError());
  std::vector<std::string> names;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

SdlAudioDevice::SdlAudioDevice(AudioEngine& engine, int bufferFrames, const std::string& deviceName, int channels)
    : engine_(engine), channels_(channels == 4 ? 4 : 2) {
  if (bufferFrames <= 0 || bufferFrames > 65535)
    throw AudioDeviceError("SDL audio: bufferFrames must be within 1..65535, got " + std::to_string(bufferFrames));
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw AudioDeviceError(std::string("SDL audio: cannot initialise: ") + SDL_GetError());

  SDL_AudioSpec want{};
  want.freq = engine_.sampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(channels_);
  want.samples = static_cast<Uint16>(bufferFrames);
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  // No allowed changes: SDL converts if the hardware differs, so the callback always gets
  // exactly the channels asked for, float at the engine rate.
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 0, &want, &have, 0);
  if (device_ == 0) {
    const std::string message = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw AudioDeviceError("SDL audio: cannot open the output device" +
                           (deviceName.empty() ? std::string() : " \"" + deviceName + "\"") + ": " + message);
  }
  name_ = deviceName;
  sampleRate_ = have.freq;
  bufferFrames_ = have.samples;
}

namespace {

SDL_EventFilter WatchFilter() {
  return [](void* self, SDL_Event* event) { return SdlAudioDevice::Watch(self, event); };
}

}  // namespace

bool SdlAudioDevice::HasOutput(const std::string& name) {
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i)
    if (const char* listed = SDL_GetAudioDeviceName(i, 0); listed && name == listed) return true;
  return false;
}

// SDL reports outputs that come and go as events, pushed from its own threads (the sound server's
// hotplug thread, the audio thread on a failing write); a watch sees each as it is pushed, whoever
// reads the queue. The watch is set only once there is someone to tell, and removed (waiting for a
// running one) before the device goes.
void SdlAudioDevice::SetOnChange(std::function<void()> changed) {
  SDL_DelEventWatch(WatchFilter(), this);
  changed_ = std::move(changed);
  if (changed_) SDL_AddEventWatch(WatchFilter(), this);
}

int SdlAudioDevice::Watch(void* self, void* sdlEvent) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  const auto* event = static_cast<const SDL_Event*>(sdlEvent);
  const bool output = event->adevice.iscapture == 0;
  if ((event->type == SDL_AUDIODEVICEADDED && output) ||
      (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.which == device->device_))
    device->changed_();
  return 1;
}

bool SdlAudioDevice::CanPlay() const { return device_ != 0 && SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED; }

SdlAudioDevice::~SdlAudioDevice() {
  SDL_DelEventWatch(WatchFilter(), this);
  EndWait();
  SDL_CloseAudioDevice(device_);  // waits for a running callback to return
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Start() {
  waitForSound_.store(true, std::memory_order_release);
  SDL_PauseAudioDevice(device_, 0);
}

// Pausing takes the lock SDL holds around each callback, so once it returns none is running.
void SdlAudioDevice::Stop() {
  EndWait();
  SDL_PauseAudioDevice(device_, 1);
}

void SdlAudioDevice::EndWait() {
  waitForSound_.store(false, std::memory_order_release);
  engine_.InterruptWait();
}

void SdlAudioDevice::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  device->engine_.WaitWhileSilent(device->waitForSound_);
  auto* out = reinterpret_cast<float*>(stream);
  if (device->channels_ == 4) device->engine_.RenderSplit(out, bytes / static_cast<int>(4 * sizeof(float)));
  else device->engine_.Render(out, bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace engine
