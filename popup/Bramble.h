// Bramble, the message-box library: one component in the scene (the singleton, kept across scene
// changes) that shows a window with a title, a message and up to three buttons, each with a label
// and an optional callback, in the look of one of three platforms. Every Show makes a new window
// from a packaged template, as a child of the Bramble object that owns it; the window fades out and
// removes itself 0.2 s after one of its buttons is pressed. Main thread only; callbacks run on the
// main thread, inside the press.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace Vintrel::Bramble {

class Bramble : public engine::Behaviour {
 private:
  static inline engine::PerContext<Bramble*> _instance{nullptr};

 public:
  // Which window template every Show uses.
  enum class PlatformStyle : std::int32_t { Android = 0, IOS = 1, Windows = 2 };
  using Callback = std::function<void()>;

  // ---- Set in the scene ----
  PlatformStyle platformStyle = PlatformStyle::Android;
  // The drawing order given to every window's canvas: above UI canvases with lower numbers.
  int SortOrder = 999;

  // The singleton, or null before a Bramble has been created (or once its object is destroyed).
  static Bramble* Instance();

  // The template path of a style ("Vintrel/Bramble/BrambleAndroid", ...), or null for a value
  // outside the enumeration.
  static const char* TemplatePath(PlatformStyle style);

  // Each calls _Show on the singleton. Without one they log an error and do nothing.
  static void Show(const std::string& title, const std::string& message);
  static void Show(const std::string& title, const std::string& message, const std::string& button1Name,
                   Callback button1Callback);
  static void Show(const std::string& title, const std::string& message, const std::string& button1Name,
                   const std::string& button2Name, Callback button1Callback, Callback button2Callback);
  static void Show(const std::string& title, const std::string& message, const std::string& button1Name,
                   const std::string& button2Name, const std::string& button3Name, Callback button1Callback,
                   Callback button2Callback, Callback button3Callback);

  // Meant for the static Show overloads and for app code that holds the singleton (the favourites).
  // A window with the single button "OK" that only closes it.
  void _Show(const std::string& title, const std::string& message);
  // A window with callbacks.size() buttons (one to three; any other count shows none) filled from
  // the end of the lists: the first name lands on the highest-numbered visible button, the last
  // on button1. `buttonnames` must hold at least as many entries as `callbacks`; when it holds
  // fewer, no window is shown and an error is logged. A style outside the enumeration shows none.
  void _Show(const std::string& title, const std::string& message, const std::vector<std::string>& buttonnames,
             const std::vector<Callback>& callbacks);

  static void Describe(engine::TypeBuilder<Bramble>& type);

 protected:
  // The first Bramble becomes the singleton; a later one destroys its own object.
  void Awake() override;
  void OnDestroy() override;
};

// The names of the PlatformStyle values in scene files.
constexpr auto EnumNames(Bramble::PlatformStyle) {
  using Style = Bramble::PlatformStyle;
  return std::to_array<std::pair<std::string_view, Style>>(
      {{"Android", Style::Android}, {"IOS", Style::IOS}, {"Windows", Style::Windows}});
}

}  // namespace Vintrel::Bramble
