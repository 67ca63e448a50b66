// Moves the favourites list of PanelIcons to and from the preference store: "FavsCount" and
// "favsList_0" .. "favsList_{count-1}". Static operations; main thread only.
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
  // as damage and only the names actually stored below it are read, in index order.
  static void LoadFavIcons();
  // Writes the whole list; keys above the new count keep their old values.
  static void SaveFavIcons();
  static void LoadAllPrefs();
};
