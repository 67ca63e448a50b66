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

DesktopHotkeys::DesktopHotkeys(engine::Runtime& runtime, const Environment& env) {
  const bool wayland = env.waylandDisplay && !env.waylandDisplay->empty();
  const auto system = control::ChooseHotkeySystem(engine::SdlVideoDriver(), wayland);
  const auto file = SettingsFile(env);
  const auto hotkeys = file ? LoadSettings(*file).hotkeys : std::map<std::string, std::string>{};
  if (system == control::HotkeySystem::Wayland) {
    engine::Log::Info(control::WaylandHotkeyNote() + " (soundboard list prints the names)");
  } else if (system == control::HotkeySystem::X11) {
    if (wayland)
      engine::Log::Info("the window runs through XWayland: its global hotkeys fire only while an X11 window has the focus. " +
                        control::WaylandHotkeyNote());
    grabs_ = control::OpenX11Hotkeys(env.display.value_or(""), [&runtime](const std::string& icon) {
      control::PostAndWake(runtime, [icon] {
        if (!control::PlayIcon(icon)) engine::Log::Error("hotkey: the board has no icon " + icon);
      });
    });
    if (grabs_) {
      std::vector<std::string> problems;
      grabs_->Bind(control::BindingsFrom(hotkeys, &problems));
      for (const auto& problem : problems) engine::Log::Error("settings file " + file->string() + ": " + problem);
    }
  }
  if (system == control::HotkeySystem::None) return;
  binder_ = std::make_unique<control::HotkeyBinder>(
      runtime.engine(), system, hotkeys, grabs_.get(), [file](const control::HotkeyBinder::Hotkeys& changed) {
        if (!file) return;
        // Read again first: the file may have changed since (the device choice, say).
        auto settings = LoadSettings(*file);
        settings.hotkeys = changed;
        try {
          SaveSettings(*file, settings);
        } catch (const std::exception& e) {
          engine::Log::Error(e.what());
        }
      });
}

DesktopHotkeys::~DesktopHotkeys() = default;

}  // namespace soundboard
