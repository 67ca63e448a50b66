// The input queue and the per-frame state it produces.
#include "engine/input/InputModule.h"

#include <algorithm>

#include "engine/platform/Screen.h"

namespace engine {
namespace {

// Calls that report input only append variant events to a queue; state changes when
// ReadPlatformEvents takes the queue as a batch and runs Apply on each event in order. Held
// states, the pointer and the focus carry over between frames, while down and up flags, wheel,
// text and pointer events are rebuilt from the batch. TakeKeyDown and TakeSecondaryDown instead
// change a flag at once.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets Overloaded{...} deduce its bases from the lambdas given, whose types cannot be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Inside the emulated screen: a window's letterbox bars and points a script names beyond the
// edges lie outside it.
bool OnScreen(Vector2 p) {
  // The far edges are excluded: on a screen 800 wide, x = 799.5 is inside and x = 800 is not.
  return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(Screen::width()) &&
         p.y < static_cast<float>(Screen::height());
}

}  // namespace

InputModule::InputModule() : context_(Context::Require()) { context_.Provide(this); }

InputModule::~InputModule() { context_.Withdraw(this); }

void InputModule::PressKey(Key key) { queue_.push_back(KeyPress{key}); }
void InputModule::ReleaseKey(Key key) { queue_.push_back(KeyRelease{key}); }

void InputModule::TapKey(Key key) {
  queue_.push_back(KeyPress{key});
  // Kept out of queue_, or the same batch would apply both and the key would never be seen held.
  nextFrame_.push_back(KeyRelease{key});
}

void InputModule::PressPrimary(Vector2 position) { queue_.push_back(PrimaryPress{position}); }
void InputModule::MovePointer(Vector2 position) { queue_.push_back(PointerMove{position}); }
void InputModule::ReleasePrimary() { queue_.push_back(PrimaryRelease{}); }
void InputModule::PressSecondary(Vector2 position) { queue_.push_back(SecondaryPress{position}); }
void InputModule::ReleaseSecondary() { queue_.push_back(SecondaryRelease{}); }
void InputModule::Wheel(float delta) { queue_.push_back(WheelMove{delta}); }
void InputModule::SetFocus(bool focused) { queue_.push_back(FocusChange{focused}); }
void InputModule::TypeText(std::string utf8) { queue_.push_back(TextTyped{std::move(utf8)}); }
void InputModule::DropPaths(std::vector<std::string> paths) { queue_.push_back(PathsDropped{std::move(paths)}); }

bool InputModule::TakeKeyDown(Key key) {
  auto& k = keys_[Index(key)];
  if (!k.down) return false;
  // Only this flag goes; held stays, so a repeated press before the release still makes no new
  // one.
  k.down = false;
  return true;
}

bool InputModule::TakeSecondaryDown() {
  if (!secondary_.down) return false;
  secondary_.down = false;
  return true;
}

void InputModule::ReadPlatformEvents() {
  for (auto& k : keys_) k.down = k.up = false;
  primary_.down = primary_.up = false;
  secondary_.down = secondary_.up = false;
  wheel_ = 0;
  text_.clear();
  pointerEvents_.clear();
  // Events queued while these are applied (by a focus listener, say) wait for the next frame.
  auto batch = std::move(queue_);
  // A tap made before frame 1 is pressed in frame 1 and released in frame 2, ahead of anything
  // queued by this batch's listeners.
  queue_ = std::move(nextFrame_);
  // A moved-from vector has no promised contents, so it is emptied before listeners can tap again.
  nextFrame_.clear();
  for (const auto& event : batch) Apply(event);
}

void InputModule::Apply(const QueuedEvent& event) {
  // A variant type without a handler here fails to compile.
  std::visit(Overloaded{
                 [this](const KeyPress& e) {
                   auto& k = keys_[Index(e.key)];
                   if (k.held) return;  // a repeat of a held key is no new press
                   k.held = k.down = true;
                 },
                 [this](const KeyRelease& e) {
                   auto& k = keys_[Index(e.key)];
                   if (!k.held) return;
                   k.held = false;
                   k.up = true;
                 },
                 [this](const PrimaryPress& e) {
                   // Set before the checks below, so an off-screen press still moves the pointer,
                   // though it adds no pointer event.
                   pointer_ = e.position;
                   if (primary_.held) {  // a second press without release only moves
                     pointerEvents_.push_back({PointerEventKind::Move, e.position});
                     return;
                   }
                   if (!OnScreen(e.position)) return;  // off the screen: no press, so no release either
                   primary_.held = primary_.down = true;
                   pointerEvents_.push_back({PointerEventKind::Down, e.position});
                 },
                 [this](const PointerMove& e) {
                   pointer_ = e.position;
                   pointerEvents_.push_back({PointerEventKind::Move, e.position});
                 },
                 [this](const PrimaryRelease&) {
                   if (!primary_.held) return;
                   primary_.held = false;
                   primary_.up = true;
                   // The release carries no position, so the last one applied is used, even off
                   // the screen.
                   pointerEvents_.push_back({PointerEventKind::Up, pointer_});
                 },
                 [this](const SecondaryPress& e) {
                   if (!OnScreen(e.position)) return;
                   // Comes after the screen check, unlike in the primary press: an off-screen
                   // press leaves the pointer where it was.
                   pointer_ = e.position;
                   if (secondary_.held) return;
                   secondary_.held = secondary_.down = true;
                 },
                 [this](const SecondaryRelease&) {
                   if (!secondary_.held) return;
                   secondary_.held = false;
                   secondary_.up = true;
                 },
                 [this](const WheelMove& e) { wheel_ += e.delta; },
                 [this](const TextTyped& e) { text_ += e.text; },
                 [this](const PathsDropped& e) {
                   if (e.paths.empty()) return;
                   Engine::Guard("Drop", [&] { filesDropped.Raise(e.paths); });
                 },
                 [this](const FocusChange& e) {
                   if (e.focused == focused_) return;
                   // Stored first, so a listener calling focused() already reads the new state.
                   focused_ = e.focused;
                   Engine::Guard("Focus change", [this] { focusChanged.Raise(focused_); });
                 },
             },
             event);
}

}  // namespace engine
