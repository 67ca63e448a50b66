// The two exported objects, the watcher's registration and its restarts (bus thread), and the
// menu's actions (main thread).
#include "control/tray/TrayItem.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>
#include <utility>

#include "app/PanelIcons.h"
#include "control/BoardCommands.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/DesktopBus.h"
#include "popup/Bramble.h"

namespace control::tray {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

using Properties = std::map<std::string, sdbus::Variant>;
// (ia{sv}av): an entry, its properties and its children, each a variant of the same.
using Layout = sdbus::Struct<std::int32_t, Properties, std::vector<sdbus::Variant>>;
using EntryProperties = sdbus::Struct<std::int32_t, Properties>;
using Pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
using ToolTip = sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>;

// Visiting the value wraps the alternative it holds, so a label goes out as a D-Bus string, a
// toggle state as an int32 and a flag as a boolean, not as a variant inside a variant.
sdbus::Variant ToVariant(const MenuValue& value) {
  return std::visit([](const auto& v) { return sdbus::Variant(v); }, value);
}

// The entry's properties, only those named in `wanted` (all when it is empty).
Properties Select(const MenuEntry& entry, const std::vector<std::string>& wanted) {
  Properties out;
  // The map hands the names over in sorted order whatever the order of `wanted`, and a wanted name
  // the entry lacks is left out without an error.
  for (const auto& [name, value] : entry.properties)
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end())
      out.emplace(name, ToVariant(value));
  return out;
}

}  // namespace

// The bus thread's half: the objects, the proxies and the menu's state as last handed over.
// Touched on the loop's thread only; made in the constructor's Run, ended in the destructor's
// RunAndWait.
struct TrayItem::Bus {
  engine::DesktopBus& desktop;
  engine::Engine& engine;
  // Only locked inside tasks posted to the main thread. The loop thread passes it on and never
  // looks at the item itself.
  std::weak_ptr<TrayItem*> owner;
  std::string iconName;
  TrayState state;
  // Goes up with each change sent to the hosts, and GetLayout returns it with the layout, so a
  // host can tell whether the layout it holds is stale.
  std::uint32_t revision = 1;
  // The objects and proxies stay null until Export has run and are null again after End.
  std::unique_ptr<sdbus::IObject> item;
  std::unique_ptr<sdbus::IObject> menu;
  std::unique_ptr<sdbus::IProxy> watcher;
  std::unique_ptr<sdbus::IProxy> names;

  Bus(engine::DesktopBus& bus, engine::Engine& engine, std::weak_ptr<TrayItem*> owner, std::string icon)
      : desktop(bus), engine(engine), owner(std::move(owner)), iconName(std::move(icon)) {}

  // Runs `task` on the item on the main thread, unless it has gone by then.
  void ToMain(std::function<void(TrayItem&)> task) {
    // The task captures the weak pointer and not the Bus. The item is destroyed on the main
    // thread, where this runs too, so it cannot go between the lock and the call.
    engine.Post([owner = owner, task = std::move(task)] {
      if (auto self = owner.lock()) task(**self);
    });
  }
  void Click(std::int32_t id) {
    // The id is resolved here, against the state the hosts were last given, and the folder travels
    // with the task. If the list changes before the main thread gets to it, a click on id 101
    // still opens the board that was second when it was clicked.
    if (auto clicked = ClickOn(state, id)) ToMain([clicked = *clicked](TrayItem& tray) { tray.Act(clicked); });
  }

  // The order matters. Both objects are on the bus before the watcher hears of them, since a host
  // may read them at once, and the name signal is subscribed before the first Register, so a
  // watcher that starts in between is not missed.
  void Export(sdbus::IConnection& connection) {
    ExportMenu(connection);
    ExportItem(connection);
    watcher = sdbus::createProxy(connection, kWatcherName, kWatcherPath);
    watcher->finishRegistration();
    names = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // The bus daemon sends this signal for other names too, hence the filter. Its arguments are
    // the name, the old owner and the new owner.
    names->uponSignal("NameOwnerChanged")
        .onInterface("org.freedesktop.DBus")
        .call([this](const std::string& name, const std::string&, const std::string& newOwner) {
          if (name != kWatcherName) return;
          // An empty new owner means that nobody holds the name now. Otherwise a watcher has
          // started or replaced another, and it knows nothing of this item, so it is registered
          // again.
          if (newOwner.empty()) {
            engine::Log::Info("tray: the status notifier watcher has gone");
            ToMain([](TrayItem& tray) { tray.SetRegistered(false); });
          } else {
            Register();
          }
        });
    names->finishRegistration();
    Register();
  }

  // Called once by Export and again for each new owner of the watcher's name. The call is
  // asynchronous, so the loop thread is not held up while the watcher answers, or when there is
  // none to answer.
  void Register() {
    // The argument is the connection's unique bus name. The protocol then has the host look for
    // the item at its standard path, which is why kItemPath has to keep its value.
    watcher->callMethodAsync("RegisterStatusNotifierItem")
        .onInterface(kWatcherName)
        .withArguments(desktop.connection().getUniqueName())
        .uponReplyInvoke([this](const sdbus::Error* error) {
          if (error) engine::Log::Info("tray: no tray (" + error->getMessage() + "); closing the window quits");
          else engine::Log::Info("tray: registered with the status notifier watcher");
          // Success and failure both go to the main thread, where SetRegistered drops a report
          // that changes nothing.
          ToMain([registered = !error](TrayItem& tray) { tray.SetRegistered(registered); });
        });
  }

  void ExportItem(sdbus::IConnection& connection) {
    item = sdbus::createObject(connection, kItemPath);
    // The getter runs long after this helper has returned, so it holds its own copy of the value.
    // These properties therefore stay fixed for the life of the item.
    auto text = [this](const char* name, std::string value) {
      item->registerProperty(name).onInterface(kItemInterface).withGetter([value] { return value; });
    };
    text("Category", "ApplicationStatus");
    text("Id", "soundboard");
    text("Title", "Soundboard");
    text("Status", "Active");
    text("IconName", iconName);
    text("OverlayIconName", "");
    text("AttentionIconName", "");
    text("IconThemePath", "");
    item->registerProperty("WindowId").onInterface(kItemInterface).withGetter([] { return std::int32_t{0}; });
    // False tells the host that a left click should call Activate; with true it would open the
    // menu instead.
    item->registerProperty("ItemIsMenu").onInterface(kItemInterface).withGetter([] { return false; });
    // Leads the host from the item to the object made by ExportMenu, so both must use kMenuPath.
    item->registerProperty("Menu").onInterface(kItemInterface).withGetter([] { return sdbus::ObjectPath(kMenuPath); });
    // The four fields are an icon name, icon pixmaps, a title and a text. Only the title is filled
    // in.
    item->registerProperty("ToolTip").onInterface(kItemInterface).withGetter([] {
      return ToolTip{std::string(), std::vector<Pixmap>{}, std::string("Soundboard"), std::string()};
    });
    // The click position is ignored. The click is treated as one on the menu's window entry, so
    // both take the same way through ClickOn and Act.
    item->registerMethod("Activate")
        .onInterface(kItemInterface)
        .withInputParamNames("x", "y")
        .implementedAs([this](std::int32_t, std::int32_t) { Click(kWindowId); });
    // This method and the two after it do nothing, but they are registered so that a host calling
    // them gets an empty reply and not an unknown-method error.
    item->registerMethod("SecondaryActivate")
        .onInterface(kItemInterface)
        .withInputParamNames("x", "y")
        .implementedAs([](std::int32_t, std::int32_t) {});
    item->registerMethod("ContextMenu")
        .onInterface(kItemInterface)
        .withInputParamNames("x", "y")
        .implementedAs([](std::int32_t, std::int32_t) {});
    item->registerMethod("Scroll")
        .onInterface(kItemInterface)
        .withInputParamNames("delta", "orientation")
        .implementedAs([](std::int32_t, const std::string&) {});
    for (const char* signal : {"NewTitle", "NewIcon", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip"})
      item->registerSignal(signal).onInterface(kItemInterface);
    item->registerSignal("NewStatus").onInterface(kItemInterface).withParameters<std::string>("status");
    // Publishes the object with what was registered above, so new properties, methods and signals
    // belong before this call.
    item->finishRegistration();
  }

  // The menu has a single level, so only the root gets children, each a leaf. With two boards the
  // root's children have the ids 1, 2, 3, 100, 101, 4, 5 and 6, in that order.
  Layout LayoutOf(std::int32_t parent, const std::vector<std::string>& wanted) const {
    std::vector<sdbus::Variant> children;
    if (parent == kRootId)
      for (const auto& entry : MenuEntries(state))
        children.emplace_back(Layout{entry.id, Select(entry, wanted), std::vector<sdbus::Variant>{}});
    Properties root;
    // Tells the host that this node has children to show as a menu.
    if (parent == kRootId) root.emplace("children-display", sdbus::Variant(std::string("submenu")));
    return Layout{parent, std::move(root), std::move(children)};
  }

  void ExportMenu(sdbus::IConnection& connection) {
    menu = sdbus::createObject(connection, kMenuPath);
    menu->registerMethod("GetLayout")
        .onInterface(kMenuInterface)
        .withInputParamNames("parentId", "recursionDepth", "propertyNames")
        .withOutputParamNames("revision", "layout")
        .implementedAs([this](std::int32_t parent, std::int32_t, const std::vector<std::string>& wanted) {
          // The root is tested apart because MenuEntries does not list it, so Known(kRootId) is
          // false. The exception goes back to the caller as a D-Bus error reply.
          if (parent != kRootId && !Known(parent))
            throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "no menu entry " + std::to_string(parent));
          // Both are read in one call on the loop thread, where Update also runs, so the revision
          // belongs to the layout it is sent with.
          return std::make_tuple(revision, LayoutOf(parent, wanted));
        });
    menu->registerMethod("GetGroupProperties")
        .onInterface(kMenuInterface)
        .withInputParamNames("ids", "propertyNames")
        .withOutputParamNames("properties")
        .implementedAs([this](const std::vector<std::int32_t>& ids, const std::vector<std::string>& wanted) {
          // The loop goes over the entries and not over the ids. The answer is thus in menu order,
          // an id asked for twice comes once, and an unknown id is left out. An empty `ids` means
          // every entry.
          std::vector<EntryProperties> out;
          for (const auto& entry : MenuEntries(state))
            if (ids.empty() || std::find(ids.begin(), ids.end(), entry.id) != ids.end())
              out.emplace_back(entry.id, Select(entry, wanted));
          return out;
        });
    menu->registerMethod("GetProperty")
        .onInterface(kMenuInterface)
        .withInputParamNames("id", "name")
        .withOutputParamNames("value")
        .implementedAs([this](std::int32_t id, const std::string& name) {
          for (const auto& entry : MenuEntries(state))
            if (entry.id == id)
              if (auto found = entry.properties.find(name); found != entry.properties.end())
                return ToVariant(found->second);
          // Reached for an unknown id as well as for a property the entry lacks, such as the
          // "label" of a separator.
          throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "no property " + name);
        });
    menu->registerMethod("Event")
        .onInterface(kMenuInterface)
        .withInputParamNames("id", "eventId", "data", "timestamp")
        .implementedAs([this](std::int32_t id, const std::string& event, const sdbus::Variant&, std::uint32_t) {
          // Other events, such as hovering, are ignored. An unknown id needs no check here because
          // ClickOn returns nothing for it.
          if (event == "clicked") Click(id);
        });
    menu->registerMethod("EventGroup")
        .onInterface(kMenuInterface)
        .withInputParamNames("events")
        .withOutputParamNames("idErrors")
        .implementedAs(
            [this](const std::vector<sdbus::Struct<std::int32_t, std::string, sdbus::Variant, std::uint32_t>>& events) {
              std::vector<std::int32_t> unknown;
              for (const auto& event : events) {
                // An unknown id is collected for the reply and does not stop the events after it
                // from taking effect.
                if (!Known(event.get<0>())) unknown.push_back(event.get<0>());
                else if (event.get<1>() == "clicked") Click(event.get<0>());
              }
              return unknown;
            });
    // The state is handed over at the end of every frame that changed it: nothing to update first.
    menu->registerMethod("AboutToShow")
        .onInterface(kMenuInterface)
        .withInputParamNames("id")
        .withOutputParamNames("needUpdate")
        .implementedAs([](std::int32_t) { return false; });
    menu->registerMethod("AboutToShowGroup")
        .onInterface(kMenuInterface)
        .withInputParamNames("ids")
        .withOutputParamNames("updatesNeeded", "idErrors")
        .implementedAs([](const std::vector<std::int32_t>&) {
          return std::make_tuple(std::vector<std::int32_t>{}, std::vector<std::int32_t>{});
        });
    menu->registerProperty("Version").onInterface(kMenuInterface).withGetter([] { return std::uint32_t{3}; });
    menu->registerProperty("TextDirection").onInterface(kMenuInterface).withGetter([] { return std::string("ltr"); });
    menu->registerProperty("Status").onInterface(kMenuInterface).withGetter([] { return std::string("normal"); });
    menu->registerProperty("IconThemePath").onInterface(kMenuInterface).withGetter([] {
      return std::vector<std::string>{};
    });
    // The second argument names the node whose children the host should read again; Update passes
    // the root.
    menu->registerSignal("LayoutUpdated")
        .onInterface(kMenuInterface)
        .withParameters<std::uint32_t, std::int32_t>("revision", "parent");
    // The first list holds entries with their new values, the second holds entries with the names
    // of properties that were taken away.
    menu->registerSignal("ItemsPropertiesUpdated")
        .onInterface(kMenuInterface)
        .withParameters<std::vector<EntryProperties>,
                        std::vector<sdbus::Struct<std::int32_t, std::vector<std::string>>>>("updatedProps",
                                                                                            "removedProps");
    menu->registerSignal("ItemActivationRequested")
        .onInterface(kMenuInterface)
        .withParameters<std::int32_t, std::uint32_t>("id", "timestamp");
    menu->finishRegistration();
  }

  // True for the ids that the menu holds at this moment, so a board's id may stop being known when
  // the list gets shorter.
  bool Known(std::int32_t id) const {
    for (const auto& entry : MenuEntries(state))
      if (entry.id == id) return true;
    return false;
  }

  // A new state: the entries whose properties changed are sent as such, a changed list of boards
  // as a new layout.
  void Update(TrayState next) {
    // Compared before `state` is overwritten below, as is the list of old entries; after the move
    // both would show the new state.
    const bool sameEntries = next.recentBoards == state.recentBoards;
    const auto before = MenuEntries(state);
    state = std::move(next);
    // The state is stored even without a menu object, but there is nobody to signal.
    if (!menu) return;
    // LayoutUpdated makes the host read the whole layout again. A window or favourites change that
    // came in the same update is covered by it and needs no signal of its own.
    if (!sameEntries) {
      ++revision;
      menu->emitSignal("LayoutUpdated").onInterface(kMenuInterface).withArguments(revision, kRootId);
      return;
    }
    std::vector<EntryProperties> changed;
    const auto after = MenuEntries(state);
    // Comparing by index holds only because the boards are equal here, which gives both lists the
    // same length and order. When the window is hidden, entry 1 goes from "Hide window" to "Show
    // window" and is the only one sent, with all its properties.
    for (std::size_t i = 0; i < after.size(); ++i)
      if (after[i].properties != before[i].properties) changed.emplace_back(after[i].id, Select(after[i], {}));
    if (changed.empty()) return;
    ++revision;
    // The list of removed properties is empty because a given entry has the same property names in
    // every state; only their values change.
    menu->emitSignal("ItemsPropertiesUpdated")
        .onInterface(kMenuInterface)
        .withArguments(changed, std::vector<sdbus::Struct<std::int32_t, std::vector<std::string>>>{});
  }

  // Runs on the loop thread. The name proxy goes first, because its signal handler calls Register,
  // which uses `watcher`.
  void End() {
    names.reset();
    watcher.reset();
    item.reset();
    menu.reset();
  }
};

std::unique_ptr<TrayItem> TrayItem::Start(engine::Runtime& runtime, TrayOptions options) {
  // Checked once here, because the constructor uses the bus and the other methods use the window
  // without testing for null.
  if (!runtime.desktopBus() || !runtime.video()) return nullptr;
  return std::unique_ptr<TrayItem>(new TrayItem(runtime, std::move(options)));
}

// `self_` is the only strong reference to the pointer the Bus holds weakly, so it must not be
// copied to anything that outlives the item.
TrayItem::TrayItem(engine::Runtime& runtime, TrayOptions options)
    : runtime_(runtime), options_(std::move(options)), self_(std::make_shared<TrayItem*>(this)) {
  // Remembers what the bus is about to be given, so the first Commit sends something only if the
  // state has changed since.
  published_ = CurrentState();
  bus_ = std::make_shared<Bus>(*runtime.desktopBus(), runtime.engine(), self_, options_.iconName);
  runtime_.engine().AddModule(this);
  // The task shares ownership of the Bus and carries its own copy of the state. The state is
  // assigned inside the task, not here, because after construction the Bus belongs to the loop
  // thread.
  runtime.desktopBus()->Run([bus = bus_, state = published_](sdbus::IConnection& connection) {
    bus->state = state;
    bus->Export(connection);
  });
}

TrayItem::~TrayItem() {
  // The handler captures `this`, so it must be cleared before the item goes.
  runtime_.SetCloseHandler(nullptr);
  runtime_.engine().RemoveModule(this);
  // Waits until the bus objects have been destroyed on their own thread. After that no bus
  // callback can use the Bus, and clicks already posted find `self_` gone.
  runtime_.desktopBus()->RunAndWait([bus = bus_](sdbus::IConnection&) { bus->End(); });
}

TrayState TrayItem::CurrentState() const {
  TrayState state;
  state.windowShown = !runtime_.video()->hidden();
  state.recentBoards = options_.recentBoards;
  // Read from the live scene. The favourites view counts as shown while its exit icon is active;
  // without the scene object, the component or the icon the entry stays unticked.
  if (auto* mainUI = engine::SceneObject::Find("MainUI"))
    if (auto* board = mainUI->GetComponent<PanelIcons>())
      state.favouritesShown = board->exitFavsIcon && board->exitFavsIcon->activeSelf();
  return state;
}

void TrayItem::Commit() {
  auto state = CurrentState();
  // Runs every frame, so a frame that changed nothing stops here and posts no task to the bus.
  if (state == published_) return;
  // Copied before `state` is moved into the task below.
  published_ = state;
  runtime_.desktopBus()->Run([bus = bus_, state = std::move(state)](sdbus::IConnection&) { bus->Update(state); });
}

// Reached through ToMain, so it runs on the main thread and may use the scene and the window. It
// changes no menu state itself; the next Commit picks up the result.
void TrayItem::Act(const ClickedEntry& clicked) {
  switch (clicked.action) {
    case TrayAction::ToggleWindow: ToggleWindow(); break;
    case TrayAction::StopAll:
      engine::Log::Debug("tray: stop all");
      RunBoardCommand(Request{Verb::StopAll, {}});
      break;
    case TrayAction::OpenBoard: {
      // A board gone since it was opened would end this run for one that cannot start.
      std::error_code error;
      // With the error code this check does not throw. A folder that cannot be examined counts as
      // gone.
      if (!std::filesystem::is_directory(clicked.folder, error)) {
        engine::Log::Info("tray: the board of " + clicked.folder + " is not there any more");
        // Without a pop-up instance the message goes to the log only.
        if (Vintrel::Bramble::Bramble::Instance())
          Vintrel::Bramble::Bramble::Show("Board not found", clicked.folder + " is not there any more.");
        break;
      }
      engine::Log::Info("tray: opening the board of " + clicked.folder);
      // Calling an empty std::function would throw, so an option left unset is skipped.
      if (options_.openBoard) options_.openBoard(clicked.folder);
      break;
    }
    case TrayAction::ToggleFavourites: {
      auto* mainUI = engine::SceneObject::Find("MainUI");
      auto* board = mainUI ? mainUI->GetComponent<PanelIcons>() : nullptr;
      if (!board) break;
      // Uses the same test as CurrentState, on the scene as it is now, so the toggle starts from
      // what is on screen even if the host's checkmark is a moment behind.
      if (board->exitFavsIcon && board->exitFavsIcon->activeSelf()) board->ExitFavIcons();
      else board->DisplayFavIcons();
      break;
    }
    case TrayAction::Quit:
      engine::Log::Info("tray: quit");
      engine::Application::Quit();
      break;
  }
}

void TrayItem::ToggleWindow() {
  auto* video = runtime_.video();
  // Decided when the task runs, not when the entry was clicked, so two quick clicks hide the
  // window and show it again.
  if (video->hidden()) {
    engine::Log::Debug("tray: showing the window");
    video->BringToFront();
  } else {
    engine::Log::Debug("tray: hiding the window");
    video->Hide();
  }
}

void TrayItem::SetRegistered(bool registered) {
  // `registered_` starts as false, so a first registration that fails ends here, with the close
  // handler and the window left as they are.
  if (registered == registered_) return;
  registered_ = registered;
  // With closeToTray off, a registration falls through and clears the handler, so the close button
  // keeps its normal effect.
  if (registered && options_.closeToTray) {
    // The handler is tied to `this`; it is cleared when the registration is lost and in the
    // destructor.
    runtime_.SetCloseHandler([this] { return CloseToTray(); });
    return;
  }
  runtime_.SetCloseHandler(nullptr);
  // Without a tray a hidden window could never be shown again.
  if (!registered && runtime_.video()->hidden()) {
    engine::Log::Info("tray: showing the window again, as there is no tray to bring it back");
    runtime_.video()->BringToFront();
  }
}

bool TrayItem::CloseToTray() {
  engine::Log::Info("tray: the window closed into the tray; the board goes on");
  runtime_.video()->Hide();
  if (!options_.closeToTrayTold) {
    // Set before anything is shown, so later closes in this run stay silent even when keepTold is
    // empty.
    options_.closeToTrayTold = true;
    engine::Log::Info(std::string("tray: said once: ") + kClosedToTrayText);
    if (Vintrel::Bramble::Bramble::Instance()) Vintrel::Bramble::Bramble::Show(kClosedToTrayTitle, kClosedToTrayText);
    if (options_.keepTold) options_.keepTold();
  }
  return true;
}

}  // namespace control::tray
