// Moves the favourites list of PanelIcons to and from the preference store: "FavsCount" and
// "favsList_0" .. "favsList_{count-1}". Debug lines trace each save and, once the store has
// committed it, the list now in the file ("favourites commit frame N: [...]"). A save whose commit
// fails brings a pop-up, after the toggle's own, saying the change could not be saved.
// Static operations; main thread only.
#pragma once

#include <string>

#include "engine/core/Context.h"

class Prefs {
 public:
  // Put before every key, so that a board made from a folder keeps its favourites apart from the
  // built-in board's, whose keys have no prefix. Set before the scene loads.
  static inline engine::PerContext<std::string> keyPrefix;

  // Appends the stored favourites to PanelIcons::favIcons (the list is not emptied first); a
  // missing name reads as empty. A stored count above 65,536, more than any board holds, is logged
  // as damage and only the names actually stored below it are read, in index order; so are the
  // names stored under a count that is not a number.
  static void LoadFavIcons();
  // Writes the whole list; keys above the new count keep their old values.
  static void SaveFavIcons();
  static void LoadAllPrefs();
};
