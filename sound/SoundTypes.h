// Registration of the sound manager with the type registry, so that scenes can place a Tonwick
// and UI bindings can call its actions by name; with the attribute its fields carry. Call at
// start-up on the main thread; idempotent.
#pragma once

#include "sound/FieldHeader.h"

// Registers "Tonwick" (Tonwick::Describe gives its fields and actions).
void RegisterSoundTypes();
