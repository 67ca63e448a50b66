// The singleton, the static Show overloads and the building of a window from its template.
// Main thread only.
#include "popup/Bramble.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Text.h"
#include "popup/BrambleAndroid.h"
#include "popup/BrambleIOS.h"
#include "popup/BrambleWindows.h"

namespace Vintrel::Bramble {
namespace {

using Core::BrambleWindow;

// Instantiates the template under `parent` and takes its window component of type W. A template
// that cannot be made, or lacks that component, shows nothing and is logged.
template <class W>
BrambleWindow* MakeWindow(const char* path, engine::SceneObject* parent) {
  engine::SceneObject* made = nullptr;
  try {
    made = engine::InstantiateResource(path, parent);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Bramble: cannot make window template \"") + path + "\": " + e.what());
    return nullptr;
  }
  auto* window = made->GetComponent<W>();
  if (!window) {
    const auto* info = engine::TypeRegistry::Global().Find(typeid(W));
    engine::Log::Error(std::string("Bramble: window template \"") + path + "\" has no " +
                       (info ? info->name : std::string("window")) + " component on its root");
    engine::Destroy(made);
    return nullptr;
  }
  return window;
}

// Shows the button, sets its label (the first Text on it or below it) and stores its callback.
void FillButton(engine::SceneObject* button, std::function<void()>& slot, const std::string& name,
                const Bramble::Callback& callback) {
  if (!button) return;
  button->SetActive(true);
  if (auto* label = button->GetComponentInChildren<engine::Text>(/*includeInactive=*/true)) label->SetText(name);
  slot = callback;
}

}  // namespace

Bramble* Bramble::Instance() {
  // A singleton whose object has been destroyed is gone, even before it is freed.
  if (_instance && _instance->gameObject() && _instance->gameObject()->destroyed()) return nullptr;
  return _instance;
}

const char* Bramble::TemplatePath(PlatformStyle style) {
  switch (style) {
    case PlatformStyle::Android: return "Vintrel/Bramble/BrambleAndroid";
    case PlatformStyle::IOS: return "Vintrel/Bramble/BrambleIOS";
    case PlatformStyle::Windows: return "Vintrel/Bramble/BrambleWindows";
  }
  return nullptr;
}

void Bramble::Awake() {
  if (!Instance()) {
    _instance = this;
  } else if (Instance() != this) {
    engine::Destroy(gameObject());
  }
  // Kept across scene changes in both cases; a destroyed object has nothing left to keep.
  if (!gameObject()->destroyed()) engine::DontDestroyOnLoad(gameObject());
}

void Bramble::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

namespace {

Bramble* RequireInstance() {
  auto* instance = Bramble::Instance();
  if (!instance) engine::Log::Error("Bramble.Show: no Bramble exists in the scene; no window is shown");
  return instance;
}

}  // namespace

void Bramble::Show(const std::string& title, const std::string& message) {
  if (auto* b = RequireInstance()) b->_Show(title, message);
}

void Bramble::Show(const std::string& title, const std::string& message, const std::string& button1Name,
                   Callback button1Callback) {
  if (auto* b = RequireInstance()) b->_Show(title, message, {button1Name}, {std::move(button1Callback)});
}

void Bramble::Show(const std::string& title, const std::string& message, const std::string& button1Name,
                   const std::string& button2Name, Callback button1Callback, Callback button2Callback) {
  if (auto* b = RequireInstance())
    b->_Show(title, message, {button1Name, button2Name}, {std::move(button1Callback), std::move(button2Callback)});
}

void Bramble::Show(const std::string& title, const std::string& message, const std::string& button1Name,
                   const std::string& button2Name, const std::string& button3Name, Callback button1Callback,
                   Callback button2Callback, Callback button3Callback) {
  if (auto* b = RequireInstance())
    b->_Show(title, message, {button1Name, button2Name, button3Name},
             {std::move(button1Callback), std::move(button2Callback), std::move(button3Callback)});
}

void Bramble::_Show(const std::string& title, const std::string& message) {
  _Show(title, message, {"OK"}, {Callback()});
}

void Bramble::_Show(const std::string& title, const std::string& message, const std::vector<std::string>& buttonnames,
                    const std::vector<Callback>& callbacks) {
  if (buttonnames.size() < callbacks.size()) {
    engine::Log::Error("Bramble._Show(\"" + title + "\"): " + std::to_string(buttonnames.size()) +
                       " button names for " + std::to_string(callbacks.size()) +
                       " callbacks; expected at least one name per callback; no window is shown");
    return;
  }
  // The styles in turn; any other value shows nothing.
  BrambleWindow* window = nullptr;
  if (platformStyle == PlatformStyle::Android)
    window = MakeWindow<Core::BrambleAndroid>(TemplatePath(PlatformStyle::Android), gameObject());
  else if (platformStyle == PlatformStyle::IOS)
    window = MakeWindow<BrambleIOS>(TemplatePath(PlatformStyle::IOS), gameObject());
  else if (platformStyle == PlatformStyle::Windows)
    window = MakeWindow<BrambleWindows>(TemplatePath(PlatformStyle::Windows), gameObject());
  if (!window) return;

  window->SetTitle(title);
  window->SetMessage(message);
  if (window->canvas) window->canvas->sortingOrder = SortOrder;
  for (auto* button : {window->button1, window->button2, window->button3})
    if (button) button->SetActive(false);

  // From the end of the lists: the last name always lands on button1.
  const auto n = callbacks.size();
  if (n >= 1 && n <= 3) {
    FillButton(window->button1, window->actionButton1, buttonnames[n - 1], callbacks[n - 1]);
    if (n >= 2) FillButton(window->button2, window->actionButton2, buttonnames[n - 2], callbacks[n - 2]);
    if (n == 3) FillButton(window->button3, window->actionButton3, buttonnames[0], callbacks[0]);
  }

  window->FadeIn();
  // Without a dispatcher in the scene the window's buttons would get no input: switch on its own.
  if (!engine::EventDispatcher::current()) window->EnableEventSystem(/*e=*/true);
}

void Bramble::Describe(engine::TypeBuilder<Bramble>& type) {
  type.Field("platformStyle", &Bramble::platformStyle).Field("SortOrder", &Bramble::SortOrder);
}

}  // namespace Vintrel::Bramble
