// Registration of the pop-up library with the type registry: Bramble (platformStyle and
// SortOrder) and the window classes BrambleAndroid, BrambleIOS and BrambleWindows (their
// references in declaration order, and the methods the templates' buttons and animations call by
// name). Registers the UI types the templates use too. Idempotent; call at start-up on the main
// thread.
#pragma once

void RegisterPopupTypes();
