// The menu of one icon, drawn by our own UI on a canvas of its own over the board: a right-click on
// an icon of the grid (or OpenIconMenu, which the keyboard's Menu key sends) opens it beside the
// icon. Its rows: Stop (every play of the icon's sound), When tapped again (the re-tap mode), Volume
// (the icon's gain in dB), Hotkey… and Clear hotkey (through the IconHotkeys hook), Rename (the
// label typed in place) and the favourite's toggle. Up/Down move the highlight, Return chooses,
// Left/Right step a value, Escape closes a sub-list and then the menu; rows take clicks too. While
// it is open it owns the keyboard (OurMenuOpen): it takes every key's press at the UI step, before
// any component updates, and a full-screen catcher under it takes the pointer, so that a click
// outside the menu closes it and does nothing else. On the object "MainUI", beside PanelIcons.
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/IconSettings.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/TypeBuilderFwd.h"

class PanelIcons;

class IconMenu : public engine::Behaviour {
 public:
  IconMenu();
  ~IconMenu() override;

  // The re-tap modes in the order Left and Right walk them, with their titles.
  static const std::array<std::pair<RetapMode, const char*>, 4>& Modes();
  static const char* ModeTitle(RetapMode mode);
  static int ModeIndex(RetapMode mode);
  // The steps Left and Right walk and the volume sub-list offers, in dB.
  static const std::vector<int>& VolumeSteps();
  // "−12 dB", "0 dB", "+6 dB".
  static std::string VolumeText(int db);

  // Opens the menu of the icon of key `key` beside it (the screen's middle when it is not made);
  // nothing while something covers the board or the board has no such icon.
  void OpenIconMenu(std::string key);
  void Close();
  bool isOpen() const { return open_; }
  // The icon whose menu is open; "" when closed.
  const std::string& icon() const { return key_; }
  // The menu's panel, null while closed.
  engine::SceneObject* panel() const { return panel_; }

  static void Describe(engine::TypeBuilder<IconMenu>& type);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  enum class Row { Stop, Mode, Volume, Hotkey, ClearHotkey, Rename, Favourite };
  enum class Wait { None, Chord, Name };
  class Keys;

  // Frame step 4, after the UI's pointer step: opening by right-click, the clicks and keys.
  void DispatchUI();
  PanelIcons* Board() const;
  bool BoardInFront() const;
  // The icon object of `key` on the grid as it is now, or null.
  engine::SceneObject* IconObject(const std::string& key) const;
  // The key of the icon under `point`, or "".
  std::string IconAt(engine::Vector2 point) const;
  void OpenAt(const std::string& key, std::optional<engine::Rect> beside);

  std::vector<Row> Rows() const;
  void ReadKeys();
  void ReadChord();
  void ReadName();
  void Move(int by);
  void Step(int by);
  void Choose(int row);
  void ChooseSub(int item);
  void OpenSub(Row row);
  void CloseSub();
  int SubCount() const;
  bool TakeChord(const std::string& chord);
  // IconMenuDraw.cpp: the canvas and its catcher, the panel made again, its place on the screen.
  void MakeRoot();
  void Rebuild();
  // The screen but for the banner's strip under the grid.
  engine::Rect Room() const;
  void Place();

  std::unique_ptr<Keys> keys_;
  bool open_ = false;
  std::string key_;
  std::string label_;
  std::optional<engine::Rect> beside_;
  int highlight_ = 0;
  std::optional<Row> sub_;  // the row whose sub-list is open
  int subHighlight_ = 0;
  Wait wait_ = Wait::None;
  std::string typed_;  // the label being typed
  // A click on a row or the catcher, taken at the UI step that follows the pointer's dispatch:
  // >= 0 a row, <= -2 the sub-list's item -2 - n, -1 the catcher (closes).
  std::optional<int> clicked_;
  engine::SceneObject* root_ = nullptr;
  engine::SceneObject* panel_ = nullptr;
};
