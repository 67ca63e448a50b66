// The manager's creation and singleton, the shared channel pool, the sound-effect ids and the
// clip-library lookups. Main thread only.
#include "sound/Tonwick.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "sound/FieldHeader.h"

namespace Vintrel::Tonwick {

// Settles which manager is live and supplies the checks a play runs before it touches the pool.
// Awake claims the instance pointer and builds the containers that channels are created under; the
// static operations reach that manager through RequireInstance. A play resolves its mixer group
// first, then makes room, then draws an id. Both channel lists count against one limit, and
// eviction relies on their oldest-first order.
Tonwick::Tonwick() : MaxNoOfChannels(16) {}

Tonwick* Tonwick::Instance() {
  // A manager whose object has been destroyed is no longer live, even before it is freed.
  if (_instance && _instance->gameObject() && _instance->gameObject()->destroyed()) return nullptr;
  return _instance;
}

Tonwick& Tonwick::RequireInstance() {
  auto* instance = Instance();
  if (!instance) throw std::logic_error("Tonwick has no instance");
  return *instance;
}

void Tonwick::Awake() {
  // Tests Instance() rather than the raw pointer, so a manager whose object is destroyed but not
  // yet freed can be replaced. A second manager beside a live one destroys its own object and
  // returns before it has containers.
  if (!Instance()) {
    _instance = this;
  } else if (Instance() != this) {
    engine::Destroy(gameObject());
    return;
  }
  engine::DontDestroyOnLoad(gameObject());
  // Music first, then sound effects: the containers are the object's first and second children.
  audioMusicContainer = engine::SceneObject::Create("AudioContainerMusic", gameObject());
  audioSFXContainer = engine::SceneObject::Create("AudioContainerSFX", gameObject());
  sfxObjects.clear();
  musicObjects.clear();
}

void Tonwick::OnDestroy() {
  // A duplicate turned away by Awake, or an old manager already replaced, must not clear the live
  // one's pointer.
  if (_instance == this) _instance = nullptr;
}

const engine::AudioMixerGroup* Tonwick::FirstGroup(const char* subPath) const {
  if (!audioMixer) return nullptr;
  const auto groups = audioMixer->FindMatchingGroups(subPath);
  return groups.empty() ? nullptr : groups.front();
}

const engine::AudioMixerGroup* Tonwick::GroupForPlay(const AudioClipPtr& clip, const char* subPath,
                                                     const char* operation) const {
  if (!clip) {
    engine::Log::Error(std::string("Tonwick: ") + operation + " without a clip");
    return nullptr;
  }
  const engine::AudioMixerGroup* group = FirstGroup(subPath);
  if (!group) {
    engine::Log::Error(std::string("Tonwick: the mixer has no group matching \"") + subPath + "\"" +
                       (audioMixer ? "" : " (no audioMixer is set)"));
  }
  return group;
}

void Tonwick::CheckMakeAvailableChannel() {
  // With 10 effects and 6 tracks the sum is 16, so the oldest effect goes; with 16 tracks and no
  // effects, the oldest track. One eviction is enough, since each play adds a single entry
  // afterwards.
  if (sfxObjects.size() + musicObjects.size() < static_cast<std::size_t>(MaxNoOfChannels)) return;
  ChannelList& victims = !sfxObjects.empty() ? sfxObjects : musicObjects;
  if (victims.empty()) return;
  engine::Destroy(victims.front().second);
  // Losing its entry is also what tells the evicted play's completion routine to end without
  // calling back.
  victims.erase(victims.begin());
}

int Tonwick::getUniqueSFXID() const {
  auto taken = [this](int id) {
    return std::any_of(sfxObjects.begin(), sfxObjects.end(), [id](const auto& e) { return e.first == id; });
  };
  int id = 0;
  do {
    // The upper bound is excluded, giving 1..31999: 0 stays free to mean a rejected play, and
    // music ids start above, at 32001.
    id = engine::Random::Range(1, 32000);
  } while (taken(id));
  return id;
}

namespace {

// Both libraries are text-keyed clip maps of the same kind.
using ClipLibrary = SerializableDictionaryBase<std::string, AudioClipPtr, AudioClipPtr>;

AudioClipPtr LookUp(const ClipLibrary& clips, const std::string& id, const char* library) {
  AudioClipPtr clip;
  if (clips.TryGetValue(id, clip)) return clip;
  engine::Log::Error("Tonwick: no clip named \"" + id + "\" in " + library);
  return nullptr;
}

}  // namespace

AudioClipPtr Tonwick::GetSFXClip(const std::string& id) { return LookUp(RequireInstance().sfxClips, id, "sfxClips"); }

AudioClipPtr Tonwick::GetMusicClip(const std::string& id) {
  return LookUp(RequireInstance().musicClips, id, "musicClips");
}

void Tonwick::Describe(engine::TypeBuilder<Tonwick>& type) {
  // Bindings find actions by these strings, so changing one breaks the bindings that use it.
  type.Field("audioMixer", &Tonwick::audioMixer)
      .Field("musicClips", &Tonwick::musicClips,
             {std::make_shared<FieldHeader>("Drag and name your audio clips here and access anywhere in your project")})
      .Field("sfxClips", &Tonwick::sfxClips)
      .Method("_StopSFX", &Tonwick::_StopSFX)
      .Method("_StopAllSFX", &Tonwick::_StopAllSFX)
      .Method("_StopMusic", &Tonwick::_StopMusic)
      .Method("_StopAllMusic", &Tonwick::_StopAllMusic)
      .Method("_SetMasterVol", &Tonwick::_SetMasterVol)
      .Method("_SetSFXVol", &Tonwick::_SetSFXVol)
      .Method("_SetMusicVol", &Tonwick::_SetMusicVol);
}

}  // namespace Vintrel::Tonwick
