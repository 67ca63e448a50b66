// StopAllSounds over the sound manager's two stop-alls.
#include "app/StopAll.h"

#include "engine/core/Log.h"
#include "sound/Tonwick.h"

void StopAllSounds() {
  auto* sound = Vintrel::Tonwick::Tonwick::Instance();
  if (!sound) return;
  sound->_StopAllSFX();
  sound->_StopAllMusic();
  engine::Log::Debug("every sound stopped");
}
