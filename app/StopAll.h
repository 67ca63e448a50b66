// Silencing the app at once: every sound effect and every music track of the sound manager
// stops, without their completion callbacks. The board's Space key calls it; so may any other
// way of asking the running app to go quiet. Main thread only.
#pragma once

// Stops everything that plays; nothing happens without a sound manager in the scene.
void StopAllSounds();
