// The sound manager's entry in the type registry. Main thread, at start-up.
#include "sound/SoundTypes.h"

#include <memory>

#include "engine/reflect/FieldTraits.h"
#include "engine/resources/ResourceFields.h"
#include "sound/Tonwick.h"

void RegisterSoundTypes() {
  using Vintrel::Tonwick::FieldHeader;
  using Vintrel::Tonwick::Tonwick;
  engine::TypeRegistry::Global()
      .Register<Tonwick>("Tonwick")
      .Field("audioMixer", &Tonwick::audioMixer)
      .Field("musicClips", &Tonwick::musicClips,
             {std::make_shared<FieldHeader>("Drag and name your audio clips here and access anywhere in your project")})
      .Field("sfxClips", &Tonwick::sfxClips)
      .Method("_StopSFX", &Tonwick::_StopSFX)
      .Method("_StopAllSFX", &Tonwick::_StopAllSFX)
      .Method("_SetMasterVol", &Tonwick::_SetMasterVol)
      .Method("_SetSFXVol", &Tonwick::_SetSFXVol)
      .Method("_SetMusicVol", &Tonwick::_SetMusicVol);
}
