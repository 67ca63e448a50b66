// The sound manager's entry in the type registry. Main thread, at start-up.
#include "sound/SoundTypes.h"

#include "engine/reflect/TypeRegistry.h"
#include "sound/Tonwick.h"

void RegisterSoundTypes() { engine::TypeRegistry::Global().Register<Vintrel::Tonwick::Tonwick>("Tonwick"); }
