// Whether a menu of our own UI (the icon menu) is open over the board. While one is, it owns the
// keyboard and the typed text: the board's keys, the filter box and Escape's quit leave them to it
// (it takes its keys at the UI step, before components update). Pop-ups of the pop-up library are
// not menus. Per context; main thread only.
#pragma once

bool OurMenuOpen();
void SetOurMenuOpen(bool open);
