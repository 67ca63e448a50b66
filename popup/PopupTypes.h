// Registration of the pop-up library with the type registry: Bramble and the window classes
// BrambleAndroid, BrambleIOS and BrambleWindows, each described by its class. Registers the UI types
// the templates use too. Idempotent; call at start-up on the main thread.
#pragma once

void RegisterPopupTypes();
