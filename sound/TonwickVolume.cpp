// The three volumes of the manager: exposed parameters of its mixer, in decibels, read and
// written straight through without conversion or clamping of our own. Main thread only.
#include <string_view>

#include "sound/Tonwick.h"

namespace Vintrel::Tonwick {
namespace {

constexpr std::string_view kMasterVol = "MasterVol";
constexpr std::string_view kSFXVol = "SFXVol";
constexpr std::string_view kMusicVol = "MusicVol";

float Read(const engine::AudioMixer* mixer, std::string_view parameter) {
  float value = 0.0f;
  if (mixer && mixer->GetFloat(parameter, value)) return value;
  return 0.0f;  // not exposed (or no mixer)
}

void Write(engine::AudioMixer* mixer, std::string_view parameter, float value) {
  // Whether the mixer took the value is deliberately ignored: a parameter it does not expose
  // simply has no effect.
  if (mixer) mixer->SetFloat(parameter, value);
}

}  // namespace

float Tonwick::_GetMasterVol() const { return Read(audioMixer.get(), kMasterVol); }
void Tonwick::_SetMasterVol(float v) { Write(audioMixer.get(), kMasterVol, v); }
float Tonwick::_GetSFXVol() const { return Read(audioMixer.get(), kSFXVol); }
void Tonwick::_SetSFXVol(float v) { Write(audioMixer.get(), kSFXVol, v); }
float Tonwick::_GetMusicVol() const { return Read(audioMixer.get(), kMusicVol); }
void Tonwick::_SetMusicVol(float v) { Write(audioMixer.get(), kMusicVol, v); }

float Tonwick::GetMasterVol() { return RequireInstance()._GetMasterVol(); }
void Tonwick::SetMasterVol(float v) { RequireInstance()._SetMasterVol(v); }
float Tonwick::GetSFXVol() { return RequireInstance()._GetSFXVol(); }
void Tonwick::SetSFXVol(float v) { RequireInstance()._SetSFXVol(v); }
float Tonwick::GetMusicVol() { return RequireInstance()._GetMusicVol(); }
void Tonwick::SetMusicVol(float v) { RequireInstance()._SetMusicVol(v); }

}  // namespace Vintrel::Tonwick
