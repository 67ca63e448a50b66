// The board's item in the desktop's tray: a status notifier item (org.kde.StatusNotifierItem at
// /StatusNotifierItem) with its menu (com.canonical.dbusmenu at /MenuBar), both exported on the
// run's DesktopBus and registered with the status notifier watcher, again each time a watcher
// takes the name. A left click shows or hides the window; the menu shows or hides it, stops every
// sound, opens one of the last boards opened, toggles the favourites view and quits. While the item
// is registered (and "closeToTray" is on) the window's close button hides the window and the run
// goes on in the tray; the first time, a pop-up says so once. Without a watcher, or once it has
// gone, closing quits as before, and a window hidden then is shown again.
// Made and destroyed on the main thread, inside the Runtime's life and before the scene goes. Every
// bus object lives on the bus's loop thread; what a click asks for is posted to the main thread,
// and the menu's state is handed the other way at the end of each frame that changed it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/tray/TrayMenu.h"
#include "engine/core/Engine.h"
#include "engine/runtime/Runtime.h"

namespace control::tray {

struct TrayOptions {
  // The icon's name in the desktop's icon theme.
  std::string iconName;
  // The menu's last boards opened: canonical folders, newest first.
  std::vector<std::string> recentBoards;
  // The close button hides the window while the item is registered.
  bool closeToTray = true;
  // The pop-up that says the board goes on in the tray has been shown (in an earlier run).
  bool closeToTrayTold = false;
  // Keeps that the pop-up has been shown; called once, on the main thread.
  std::function<void()> keepTold;
  // Opens a folder's board, as a folder dropped on the window does.
  std::function<void(const std::string& folder)> openBoard;
};

// The pop-up's title and text, the first time the window closes into the tray.
inline constexpr const char* kClosedToTrayTitle = "Soundboard";
inline constexpr const char* kClosedToTrayText = "Soundboard is still running in the tray. Quit from its menu.";

class TrayItem : public engine::EngineModule {
 public:
  // Exports the item and its menu and registers them; null when the run has no desktop bus (or no
  // window).
  static std::unique_ptr<TrayItem> Start(engine::Runtime& runtime, TrayOptions options);
  ~TrayItem() override;
  TrayItem(const TrayItem&) = delete;
  TrayItem& operator=(const TrayItem&) = delete;

  // Step 10 of each frame: hands the menu's state to the bus when it changed.
  void Commit() override;

 private:
  struct Bus;
  TrayItem(engine::Runtime& runtime, TrayOptions options);
  TrayState CurrentState() const;
  void Act(const ClickedEntry& clicked);
  // The watcher took the item, or it has none now (no watcher, or it went away).
  void SetRegistered(bool registered);
  // The close button while the item is registered: true when the window was hidden.
  bool CloseToTray();
  void ToggleWindow();

  engine::Runtime& runtime_;
  TrayOptions options_;
  std::shared_ptr<Bus> bus_;
  // Posted callbacks hold it weakly: one that runs after the item has gone does nothing.
  std::shared_ptr<TrayItem*> self_;
  TrayState published_;
  bool registered_ = false;
};

}  // namespace control::tray
