// Files dragged onto the board's window from another program, the way the desktop drops them:
// a drag source written here speaks the drag-and-drop protocol of X11 to the app's window (enter
// with the uri-list type, position, drop, then the dropped paths handed over as the selection the
// window asks for). The sound is copied into the board's folder, the rest named; a folder dropped
// next opens its board in the window. Waits are generous bounds of real time, never timed.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "XvfbFixture.h"

namespace {

namespace fs = std::filesystem;

// The drag source: a window of its own (never shown) that owns the drop's selection.
class DragSource {
 public:
  explicit DragSource(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_flush(connection_);
  }
  ~DragSource() { xcb_disconnect(connection_); }
  DragSource(const DragSource&) = delete;
  DragSource& operator=(const DragSource&) = delete;

  bool connected() const { return !xcb_connection_has_error(connection_); }

  // Drops `paths` on `target`; true once the target has said the drop is finished.
  bool Drop(xcb_window_t target, const std::vector<fs::path>& paths) {
    std::string uris;
    for (const auto& path : paths) uris += "file://" + Escaped(path.string()) + "\r\n";
    const xcb_atom_t uriList = Atom("text/uri-list"), selection = Atom("XdndSelection");
    xcb_set_selection_owner(connection_, window_, selection, XCB_CURRENT_TIME);
    Send(target, "XdndEnter", {window_, 5u << 24, uriList, 0, 0});
    Send(target, "XdndPosition", {window_, 0, (100u << 16) | 100u, XCB_CURRENT_TIME, Atom("XdndActionCopy")});
    if (!Await("XdndStatus", nullptr)) return false;
    Send(target, "XdndDrop", {window_, 0, XCB_CURRENT_TIME, 0, 0});
    return Await("XdndFinished", &uris);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
  }
  static std::string Escaped(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
      if (std::isalnum(c) || std::strchr("/-._~", c)) out += static_cast<char>(c);
      else out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return out;
  }
  void Send(xcb_window_t target, const char* type, std::vector<std::uint32_t> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = Atom(type);
    for (std::size_t i = 0; i < 5; ++i) message.data.data32[i] = data[i];
    xcb_send_event(connection_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }
  // Waits for the client message `type`; meanwhile answers the target's request for the selection
  // with `uris` (when given).
  bool Await(const char* type, const std::string* uris) {
    const xcb_atom_t awaited = Atom(type);
    bool seen = false;
    testsupport::WaitFor(
        [&] {
          while (auto* event = xcb_poll_for_event(connection_)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
            const auto kind = event->response_type & 0x7f;
            if (kind == XCB_CLIENT_MESSAGE && reinterpret_cast<xcb_client_message_event_t*>(event)->type == awaited)
              seen = true;
            if (kind == XCB_SELECTION_REQUEST && uris)
              Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event), *uris);
          }
          return seen;
        },
        30);
    return seen;
  }
  void Answer(const xcb_selection_request_event_t& request, const std::string& uris) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, request.target, 8,
                        static_cast<std::uint32_t>(uris.size()), uris.data());
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = request.property;
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_;
  xcb_window_t window_ = 0;
};

class DropWindowTest : public windowtest::XvfbTest {};

TEST_F(DropWindowTest, FilesDraggedOntoTheWindowAreTakenAndAFolderOpensItsBoard) {
  const fs::path board = dir_ / "My Sounds", outside = dir_ / "Down loads";
  fs::create_directories(board);
  fs::create_directories(outside);
  fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", board / "boing.wav");
  fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", outside / "air horn.wav");
  std::ofstream(outside / "notes.txt") << "not a sound";
  StartApp("app",
           {"--ads-config", "none", "--data-dir", (dir_ / "data").string(), "--board", board.string(), "--log-level",
            "info"},
           {{"SDL_AUDIODRIVER", "dummy"}});
  const auto window = [&](const char* title) {
    const std::string id = X({"search", "--sync", "--onlyvisible", "--name", title});
    return id.empty() ? 0u : static_cast<xcb_window_t>(std::stoul(id.substr(0, id.find('\n'))));
  };
  const xcb_window_t first = window("^My Sounds .+ Soundboard$");
  ASSERT_NE(first, 0u) << AppLog();
  DragSource source(Display());
  ASSERT_TRUE(source.connected());

  ASSERT_TRUE(source.Drop(first, {outside / "air horn.wav", outside / "notes.txt"})) << AppLog();
  EXPECT_TRUE(testsupport::WaitFor([&] { return fs::is_regular_file(board / "air horn.wav"); }, 30)) << AppLog();
  EXPECT_TRUE(
      testsupport::WaitFor([&] { return AppLog().find("not taken: not a sound: notes.txt") != std::string::npos; }, 30))
      << AppLog();
  EXPECT_FALSE(fs::exists(board / "notes.txt"));

  ASSERT_TRUE(source.Drop(first, {outside})) << AppLog();
  EXPECT_NE(window("^Down loads .+ Soundboard$"), 0u) << AppLog();
}

}  // namespace
