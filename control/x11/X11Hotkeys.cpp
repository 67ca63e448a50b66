// The X11 hotkeys on the I/O loop: the connection's descriptor is a source, bindings come in as
// tasks of that source, key presses go out through the callback.
#include "control/x11/X11Hotkeys.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

#include "engine/core/Log.h"

namespace control {
namespace {

using engine::Key;

// The X error code BadAccess, which a key grab gets when another client already holds the same key
// and modifiers.
constexpr std::uint8_t kBadAccess = 10;

// The three ranges rely on the Key enumerators running in the same unbroken order as the X
// keysyms: Key::C is 2 after Key::A and gives XK_a + 2, which is XK_c.
xcb_keysym_t KeysymOf(Key key) {
  const int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) return XK_a + (k - static_cast<int>(Key::A));
  if (key >= Key::Num0 && key <= Key::Num9) return XK_0 + (k - static_cast<int>(Key::Num0));
  if (key >= Key::F1 && key <= Key::F12) return XK_F1 + (k - static_cast<int>(Key::F1));
  switch (key) {
    case Key::Escape: return XK_Escape;
    case Key::Return: return XK_Return;
    case Key::Space: return XK_space;
    case Key::Backspace: return XK_BackSpace;
    case Key::Tab: return XK_Tab;
    case Key::Delete: return XK_Delete;
    case Key::Left: return XK_Left;
    case Key::Right: return XK_Right;
    case Key::Up: return XK_Up;
    case Key::Down: return XK_Down;
    case Key::Home: return XK_Home;
    case Key::End: return XK_End;
    case Key::PageUp: return XK_Prior;
    case Key::PageDown: return XK_Next;
    case Key::Menu: return XK_Menu;
    // Stands for no key, so that Apply can refuse the binding through its ordinary lookup.
    default: return XK_VoidSymbol;
  }
}

// Alt and Super are taken as Mod1 and Mod4, their usual places, and are not looked up on the
// server as NumLock is.
std::uint16_t MaskOf(unsigned modifiers) {
  std::uint16_t mask = 0;
  if (modifiers & kCtrl) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & kShift) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & kAlt) mask |= XCB_MOD_MASK_1;
  if (modifiers & kSuper) mask |= XCB_MOD_MASK_4;
  return mask;
}

class X11Hotkeys : public GlobalHotkeys {
 public:
  // Throws engine::IoLoopError when the loop cannot watch the connection.
  X11Hotkeys(engine::IoLoop& loop, xcb_connection_t* connection, xcb_window_t root, Fired fired)
      : loop_(loop), connection_(connection), root_(root), fired_(std::move(fired)) {
    // Comes last, when the other members are ready for a callback. If it throws, the destructor
    // does not run, so the connection still belongs to the caller.
    source_ =
        loop_.AddDescriptor(xcb_get_file_descriptor(connection_), engine::kIoReadable, [this](unsigned) { Serve(); });
  }
  ~X11Hotkeys() override {
    // The loop must let go of the descriptor before the disconnect closes it. Disconnecting also
    // ends the grabs.
    loop_.Remove(source_);
    xcb_disconnect(connection_);
  }

  void Bind(std::vector<HotkeyBinding> bindings) override { BindThen(std::move(bindings), nullptr); }

  void BindThen(std::vector<HotkeyBinding> bindings, Answered answered) override {
    // May be called from another thread. The work runs as a task of the source because the grabs
    // and the NumLock mask belong to the loop thread, and `answered` is called there too.
    loop_.Dispatch(source_, [this, bindings = std::move(bindings), answered = std::move(answered)] {
      auto refused = Apply(bindings);
      if (answered) answered(std::move(refused));
      Serve();  // the replies read while grabbing may have brought events with them
    });
  }

 private:
  // The mask holds the chord's own modifiers only. CapsLock and NumLock are left out, as Handle
  // strips them from a press before comparing.
  struct Grab {
    HotkeyBinding binding;
    xcb_keycode_t keycode;
    std::uint16_t mask;
  };

  // The key code that gives `keysym` in any column of the keyboard map; none when no key does.
  std::optional<xcb_keycode_t> KeycodeOf(xcb_keysym_t keysym) const {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Both ends are included: key codes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    if (!reply) return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    std::optional<xcb_keycode_t> found;
    // The map is one row of `perCode` keysyms for each key code. With 7 columns, column 1 of the
    // fourth code is at 3 * 7 + 1 = 22. The search stops at the first hit, so the lowest key code
    // wins.
    for (int code = 0; code < count && !found; ++code)
      for (int column = 0; column < perCode; ++column)
        if (syms[code * perCode + column] == keysym) {
          found = static_cast<xcb_keycode_t>(setup->min_keycode + code);
          break;
        }
    // xcb hands its replies, errors and events over as malloc'ed blocks that the caller must free.
    std::free(reply);
    return found;
  }

  // The modifier bit NumLock sets on this server (Mod2 on most).
  std::uint16_t NumLockMask() const {
    const auto numLock = KeycodeOf(XK_Num_Lock);
    auto* reply = xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    // Kept when the server sends no map or no key gives NumLock.
    std::uint16_t mask = XCB_MOD_MASK_2;
    if (reply && numLock) {
      const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
      // The eight rows are Shift, Lock, Control and Mod1 to Mod5, and a row's number is its bit:
      // NumLock found in row 4 gives 1 << 4 = 16, which is Mod2.
      for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < reply->keycodes_per_modifier; ++i)
          if (codes[modifier * reply->keycodes_per_modifier + i] == *numLock)
            mask = static_cast<std::uint16_t>(1 << modifier);
    }
    std::free(reply);
    return mask;
  }

  // The bindings it could not grab (another program holds the chord, the keyboard lacks the key).
  std::vector<HotkeyBinding> Apply(const std::vector<HotkeyBinding>& bindings) {
    std::vector<HotkeyBinding> refused;
    // The new list replaces the old one whole, so every grab of this connection is dropped first.
    xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
    grabs_.clear();
    // Read again on each call, since the keyboard map may have changed since the last one.
    numLock_ = NumLockMask();
    // A grab matches the modifier state exactly, so each chord is grabbed with and without
    // CapsLock and NumLock. With NumLock on Mod2, Ctrl (4) is grabbed as 4, 6, 20 and 22.
    const std::uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, numLock_,
                                      static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock_)};
    for (const auto& binding : bindings) {
      const std::string what = "hotkey " + ChordName(binding.chord) + " for " + binding.icon;
      const auto keycode = KeycodeOf(KeysymOf(binding.chord.key));
      if (!keycode) {
        engine::Log::Error(what + ": the keyboard has no such key");
        refused.push_back(binding);
        continue;
      }
      const std::uint16_t mask = MaskOf(binding.chord.modifiers);
      bool taken = false;
      for (const std::uint16_t variant : variants) {
        const auto cookie = xcb_grab_key_checked(connection_, 1, root_, mask | variant, *keycode, XCB_GRAB_MODE_ASYNC,
                                                 XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer to this one grab, which is what makes a refusal known
        // here.
        if (auto* error = xcb_request_check(connection_, cookie)) {
          // One variant held elsewhere is enough to report the whole binding as refused.
          taken = taken || error->error_code == kBadAccess;
          std::free(error);
        }
      }
      if (taken) {
        engine::Log::Error(what + ": another program holds that key; choose another one");
        refused.push_back(binding);
      } else {
        engine::Log::Debug(what + ": grabbed");
      }
      // A refused binding is kept as well: the server may have granted some of its variants, and
      // presses of those still have to find it.
      grabs_.push_back({binding, *keycode, mask});
    }
    xcb_flush(connection_);
    return refused;
  }

  void Handle(xcb_generic_event_t* event) {
    // The top bit only marks an event sent by another client; the remaining bits are the type.
    const auto type = event->response_type & ~0x80;
    if (type == XCB_KEY_RELEASE) {
      const auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
      // Kept for the next press, which may turn out to be auto-repeat.
      lastRelease_ = {release->detail, release->time};
      return;
    }
    if (type != XCB_KEY_PRESS) return;
    const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Auto-repeat sends a release and a press of the same time: the key never went up.
    const bool repeat = lastRelease_ && lastRelease_->first == press->detail && lastRelease_->second == press->time;
    // A release is compared with the next press only. While a key is held, a release and a press
    // that both carry time 600 are dropped; a real second press has a later time and fires.
    lastRelease_.reset();
    if (repeat) return;
    // With NumLock on Mod2, Ctrl and NumLock together arrive as 4 | 16 = 20 and become 4, which
    // equals the mask stored for Ctrl.
    const std::uint16_t state = press->state & ~(XCB_MOD_MASK_LOCK | numLock_);
    // Limits the comparison to the four modifiers a chord can have, so a held mouse button or
    // another modifier bit does not prevent a match.
    const std::uint16_t relevant = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    for (const auto& grab : grabs_)
      if (grab.keycode == press->detail && grab.mask == (state & relevant)) {
        engine::Log::Debug("hotkey pressed for " + grab.binding.icon);
        // Runs on the loop thread. The first match ends the search, so of two bindings with the
        // same chord only the earlier one fires.
        fired_(grab.binding);
        return;
      }
  }

  // Takes every event the connection has read; a connection that has broken ends its source.
  void Serve() {
    // Must run until the queue is empty: events already read into xcb's queue do not make the
    // descriptor readable again.
    while (auto* event = xcb_poll_for_event(connection_)) {
      Handle(event);
      std::free(event);
    }
    // The poll returns null both for an empty queue and for a broken connection, so the two are
    // told apart here. A broken one left in the loop could keep waking it.
    if (xcb_connection_has_error(connection_)) {
      engine::Log::Error("global hotkeys: the connection to the X server was lost; they are off");
      loop_.Remove(source_);
    }
  }

  engine::IoLoop& loop_;
  engine::IoLoop::SourceId source_ = 0;
  xcb_connection_t* connection_;
  xcb_window_t root_;
  Fired fired_;
  // The loop thread's:
  std::vector<Grab> grabs_;
  std::uint16_t numLock_ = XCB_MOD_MASK_2;
  std::optional<std::pair<xcb_keycode_t, xcb_timestamp_t>> lastRelease_;
};

}  // namespace

std::unique_ptr<GlobalHotkeys> OpenX11Hotkeys(engine::IoLoop& loop, const std::string& display,
                                              GlobalHotkeys::Fired fired) {
  int screenNumber = 0;
  // An empty name becomes null, which makes xcb use the DISPLAY variable. The call returns an
  // object even when it fails, so it is tested with the error function and still has to be
  // disconnected.
  xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    engine::Log::Error("global hotkeys: the X server " + display + " cannot be reached; they are off");
    return nullptr;
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the screen named by the display, as in ":0.1" for screen 1. `rem` counts the screens
  // left, so zero means that there is no such screen.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(connection);
    engine::Log::Error("global hotkeys: the X server " + display + " has no screen " + std::to_string(screenNumber));
    return nullptr;
  }
  try {
    return std::make_unique<X11Hotkeys>(loop, connection, screens.data->root, std::move(fired));
  } catch (const engine::IoLoopError& e) {
    // The object was never completed, so its destructor will not close the connection.
    xcb_disconnect(connection);
    engine::Log::Error(std::string("global hotkeys: ") + e.what() + "; they are off");
    return nullptr;
  }
}

}  // namespace control
