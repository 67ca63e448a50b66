// The label an icon shows: the one its settings give it (IconSettings::SetLabel), else its own
// (a folder board's file name without its extension, the built-in board's template's "Label"
// text). The grid draws it, the name filter matches it, commands list it and name icons by it, and
// pop-ups say it. Main thread only.
#pragma once

#include <string>

// The shown label of the icon of key `key` on the board on "MainUI"; the key itself for an icon
// that has no label of its own and none set.
std::string IconLabel(const std::string& key);
// What names the icon in text (command lists and replies, pop-ups): the label its settings give
// it, else a folder board's label, else its key (the built-in board's icons are listed by key).
std::string IconName(const std::string& key);
// The icon's own label, whatever its settings say; empty when it has none (a template without a
// "Label" text, a key the board does not know).
std::string OwnIconLabel(const std::string& key);
