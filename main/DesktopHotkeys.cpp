// Global hotkeys: the system this desktop allows, the settings' bindings, the binder in the window.
#include "main/DesktopHotkeys.h"

#include "control/BoardCommands.h"
#include "control/ControlService.h"
#include "control/x11/X11Hotkeys.h"
#include "engine/core/Log.h"
#include "engine/video/SdlVideo.h"
#include "main/Settings.h"

namespace soundboard {
namespace {

std::optional<std::filesystem::path> SettingsFile(const Environment& env) {
  try {
    return DefaultSettingsPath(env);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("global hotkeys are not kept: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace

DesktopHotkeys::DesktopHotkeys(engine::Runtime& runtime, const Environment& env, const std::string& board) {
  const bool wayland = env.waylandDisplay && !env.waylandDisplay->empty();
  const auto system = control::ChooseHotkeySystem(engine::SdlVideoDriver(), wayland);
  if (system == control::HotkeySystem::None) return;
  const auto file = SettingsFile(env);
  std::map<std::string, std::string> hotkeys;
  if (file) {
    auto all = LoadSettings(*file).hotkeys;
    if (const auto own = all.find(board); own != all.end()) hotkeys = std::move(own->second);
  }
  binder_ = std::make_shared<control::HotkeyBinder>(runtime.engine(), system, hotkeys, nullptr,
                                                    [file, board](const control::HotkeyBinder::Hotkeys& changed) {
                                                      if (!file) return;
                                                      // Read again first: the file may have changed since (the device
                                                      // choice, say).
                                                      auto settings = LoadSettings(*file);
                                                      settings.hotkeys[board] = changed;
                                                      try {
                                                        SaveSettings(*file, settings);
                                                      } catch (const std::exception& e) {
                                                        engine::Log::Error(e.what());
                                                      }
                                                    });
  if (system == control::HotkeySystem::Wayland) {
    engine::Log::Info(control::WaylandHotkeyNote() + " (soundboard list prints the names)");
    return;
  }
  if (wayland)
    engine::Log::Info(
        "the window runs through XWayland: its global hotkeys fire only while an X11 window has the focus. " +
        control::WaylandHotkeyNote());
  // The grab takes its key from every window, the board's own too: there, while the icon menu waits
  // for a chord, the press is that chord (refused when it plays another icon, or kept when it is
  // the icon's own); else it plays. The press reaches the binder through a weak reference, as it
  // may come after the binder has gone.
  const std::weak_ptr<control::HotkeyBinder> weak = binder_;
  grabs_ = control::OpenX11Hotkeys(
      runtime.ioLoop(), env.display.value_or(""), [&runtime, weak](const control::HotkeyBinding& binding) {
        runtime.engine().Post([&runtime, binding, weak] {
          const auto binder = weak.lock();
          if (binder && runtime.input().focused() && control::HotkeyBinder::TakeGrabbedChord(binding.chord)) return;
          if (!control::PlayIcon(binding.icon)) engine::Log::Error("hotkey: the board has no icon " + binding.icon);
        });
      });
  if (!grabs_) return;
  std::vector<std::string> problems;
  binder_->UseGrabs(grabs_.get(), &problems);
  for (const auto& problem : problems) engine::Log::Error("settings file " + file->string() + ": " + problem);
}

// The grabs go first, so that no press arrives while the binder goes.
DesktopHotkeys::~DesktopHotkeys() {
  grabs_.reset();
  binder_.reset();
}

}  // namespace soundboard
