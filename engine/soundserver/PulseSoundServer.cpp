// The libpulse adapter behind SoundServer; the only file that includes libpulse. A threaded
// mainloop runs the protocol on a thread of its own; each call issues one operation under the
// loop's lock and waits for its answer, so a call returns once the server has answered (or the
// connection has gone). No server is ever started on our behalf (no autospawn).
#include <pulse/pulseaudio.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/soundserver/SoundServer.h"

namespace engine {
namespace {

// Holds the mainloop's lock for a scope.
class LoopLock {
 public:
  // The mainloop's thread holds this same lock while it runs callbacks, so none of them can run
  // while a LoopLock lives, except during a wait, which gives the lock up.
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

// Copies the texts, since the list belongs to libpulse. An entry whose value is not text gives
// null from pa_proplist_gets and is left out.
std::map<std::string, std::string> Properties(const pa_proplist* list) {
  std::map<std::string, std::string> properties;
  void* state = nullptr;
  while (const char* key = pa_proplist_iterate(const_cast<pa_proplist*>(list), &state)) {
    if (const char* value = pa_proplist_gets(list, key)) properties[key] = value;
  }
  return properties;
}

// Callers' threads issue operations and sleep in Run; callbacks on the mainloop's thread fill a
// Reply and wake them. Both sides touch the shared state under the loop's lock.
class PulseSoundServer : public SoundServer {
 public:
  explicit PulseSoundServer(const std::string& clientName) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) throw SoundServerUnavailable("sound server: cannot make a libpulse mainloop");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName.c_str());
    if (!context_) {
      pa_threaded_mainloop_free(loop_);
      throw SoundServerUnavailable("sound server: cannot make a libpulse context");
    }
    pa_context_set_state_callback(context_, &PulseSoundServer::OnState, this);
    // The null server name means libpulse's default server. The loop starts only after the connect
    // call, so no other thread uses the context yet and no lock is needed.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
      // Copied into a string before Release frees the context. The destructor does not run when a
      // constructor throws, so Release is called by hand.
      const std::string reason = pa_strerror(pa_context_errno(context_));
      Release();
      throw SoundServerUnavailable("no sound server: " + reason);
    }
    // Declared outside the locked block because Release stops the loop, which must not be done
    // with the lock held.
    std::string reason;
    {
      LoopLock lock(loop_);
      // The state is read before each wait, as the connection may have become ready, or failed,
      // before the lock was taken. OnState signals each change.
      for (;;) {
        const auto state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) {
          // The server's own changes (a new default output) are told as they happen.
          pa_context_set_subscribe_callback(context_, &PulseSoundServer::OnEvent, this);
          // Nobody waits for this answer; dropping our reference does not cancel the operation.
          if (auto* operation = pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
            pa_operation_unref(operation);
          return;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) break;
        pa_threaded_mainloop_wait(loop_);
      }
      reason = pa_strerror(pa_context_errno(context_));
    }
    Release();
    throw SoundServerUnavailable("no sound server: " + reason);
  }

  ~PulseSoundServer() override { Release(); }
  // libpulse holds this object's address as callback data, so it must stay where it was made.
  PulseSoundServer(const PulseSoundServer&) = delete;
  PulseSoundServer& operator=(const PulseSoundServer&) = delete;

  ServerDefaults Defaults() override {
    ServerDefaults defaults;
    Run(
        [&](Reply& reply) {
          return pa_context_get_server_info(
              context_,
              [](pa_context*, const pa_server_info* info, void* data) {
                auto& r = *static_cast<Reply*>(data);
                // A failed request brings a null info and leaves both names empty.
                if (info) {
                  auto& out = *static_cast<ServerDefaults*>(r.out);
                  out.sink = info->default_sink_name ? info->default_sink_name : "";
                  out.source = info->default_source_name ? info->default_source_name : "";
                }
                r.Done();
              },
              &reply);
        },
        &defaults, "the server's defaults");
    return defaults;
  }

  std::vector<ServerModule> Modules() override {
    // Info and Item are spelled out so that the converting lambda can turn into the plain function
    // pointer List takes; they could not be deduced from a lambda.
    return List<pa_module_info, ServerModule>(
        [&](auto callback, void* reply) { return pa_context_get_module_info_list(context_, callback, reply); },
        [](const pa_module_info& info) {
          return ServerModule{info.index, info.name ? info.name : "", info.argument ? info.argument : ""};
        },
        "the modules");
  }

  std::vector<ServerDevice> Sinks() override {
    return List<pa_sink_info, ServerDevice>(
        [&](auto callback, void* reply) { return pa_context_get_sink_info_list(context_, callback, reply); },
        [](const pa_sink_info& info) {
          return ServerDevice{info.name, info.description ? info.description : "", false, Properties(info.proplist)};
        },
        "the sinks");
  }

  std::vector<ServerDevice> Sources() override {
    return List<pa_source_info, ServerDevice>(
        [&](auto callback, void* reply) { return pa_context_get_source_info_list(context_, callback, reply); },
        [](const pa_source_info& info) {
          // A source that monitors a sink carries that sink's index; any other has
          // PA_INVALID_INDEX, which makes the flag false.
          return ServerDevice{info.name, info.description ? info.description : "",
                              info.monitor_of_sink != PA_INVALID_INDEX, Properties(info.proplist)};
        },
        "the sources");
  }

  std::uint32_t LoadModule(const std::string& name, const std::string& argument) override {
    // libpulse also reports a failed load as PA_INVALID_INDEX, so one check after Run covers it.
    std::uint32_t index = PA_INVALID_INDEX;
    Run(
        [&](Reply& reply) {
          return pa_context_load_module(
              context_, name.c_str(), argument.c_str(),
              [](pa_context*, std::uint32_t loaded, void* data) {
                auto& r = *static_cast<Reply*>(data);
                *static_cast<std::uint32_t*>(r.out) = loaded;
                r.Done();
              },
              &reply);
        },
        &index, name);
    if (index == PA_INVALID_INDEX) {
      // Run has given the lock up by now, and reading the context's error needs it again.
      LoopLock lock(loop_);
      throw SoundServerError("sound server: " + name + " did not load (" + pa_strerror(pa_context_errno(context_)) +
                             "), arguments: " + argument);
    }
    return index;
  }

  void UnloadModule(std::uint32_t index) override {
    Run(
        [&](Reply& reply) {
          return pa_context_unload_module(
              context_, index, [](pa_context*, int, void* data) { static_cast<Reply*>(data)->Done(); }, &reply);
        },
        nullptr, "unloading a module");
  }

 private:
  // One operation's answer: filled by its callback on the mainloop's thread, which then wakes the
  // waiting caller.
  struct Reply {
    pa_threaded_mainloop* loop = nullptr;
    // Where the callback stores its result, a variable of the waiting caller. Null when there is
    // nothing to store, and for lists, which collect into their own items.
    void* out = nullptr;
    // A plain bool is enough: it is set and read under the loop's lock.
    bool done = false;
    void Done() {
      done = true;
      pa_threaded_mainloop_signal(loop, 0);
    }
  };

  // The items of a list operation, one callback call each, then one marking its end.
  template <class Info, class Item>
  struct ListReply : Reply {
    Item (*convert)(const Info&) = nullptr;
    std::vector<Item> items;
  };
  template <class Info, class Item>
  static void OnListItem(pa_context*, const Info* info, int eol, void* data) {
    // The pointer went in as a Reply*, so it must come back from void* as one before the cast down
    // to the list type.
    auto& reply = *static_cast<ListReply<Info, Item>*>(static_cast<Reply*>(data));
    // The closing call has no item, so this must come before info is dereferenced.
    if (eol) return reply.Done();
    // Converted at once, because libpulse keeps info valid only during this call.
    reply.items.push_back(reply.convert(*info));
  }
  template <class Info, class Item, class Start>
  std::vector<Item> List(Start&& start, Item (*convert)(const Info&), const std::string& what) {
    ListReply<Info, Item> reply;
    reply.convert = convert;
    Run(
        reply, [&](Reply& r) { return start(&OnListItem<Info, Item>, &r); }, what);
    return std::move(reply.items);
  }

  // On the mainloop's thread (or in Release, on the caller's, once lost_ is cleared).
  static void OnState(pa_context* context, void* self) {
    auto& server = *static_cast<PulseSoundServer*>(self);
    pa_threaded_mainloop_signal(server.loop_, 0);
    const auto state = pa_context_get_state(context);
    // Only a connection that was once ready can be lost; an earlier failure is thrown by the
    // constructor instead.
    if (state == PA_CONTEXT_READY) server.ready_ = true;
    if (server.ready_ && !PA_CONTEXT_IS_GOOD(state)) {
      // Cleared before the call, so that a further bad state, such as terminated after failed,
      // does not report the loss twice.
      server.ready_ = false;
      // Runs on the mainloop's thread with its lock held, so the function must not call anything
      // here that waits for an answer: the loop cannot deliver one until it returns.
      if (server.lost_) server.lost_();
    }
  }

  static void OnEvent(pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* self) {
    auto& server = *static_cast<PulseSoundServer*>(self);
    // The event packs a facility and a kind of change. A changed server is 0x17; masking with 0x0f
    // leaves 0x07, the server facility.
    if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER && server.changed_)
      server.changed_();
  }

 public:
  void SetOnLost(std::function<void()> lost) override {
    // Waits out a callback in progress, so the function is never replaced on one thread while the
    // loop's thread is calling it.
    LoopLock lock(loop_);
    lost_ = std::move(lost);
  }
  void SetOnServerChanged(std::function<void()> changed) override {
    LoopLock lock(loop_);
    changed_ = std::move(changed);
  }

 private:
  // Issues the operation that `start` makes and waits until its callback has run or the
  // connection has gone (then throws SoundServerUnavailable naming `what`).
  template <class Start>
  void Run(Start&& start, void* out, const std::string& what) {
    Reply reply;
    reply.out = out;
    Run(reply, std::forward<Start>(start), what);
  }
  template <class Start>
  void Run(Reply& reply, Start&& start, const std::string& what) {
    // Taken before the operation is issued, so its callback cannot run, and its signal cannot be
    // missed, before the wait below begins.
    LoopLock lock(loop_);
    reply.loop = loop_;
    pa_operation* operation = start(reply);
    if (!operation)
      throw SoundServerUnavailable("sound server: cannot ask for " + what + ": " +
                                   pa_strerror(pa_context_errno(context_)));
    // A wake-up proves nothing by itself, since state changes and other callers' answers signal
    // the same loop; hence the conditions are checked again each time.
    while (!reply.done && pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
      pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(operation);
    // Judged by done, not by the operation's state, because a cancelled operation also stops
    // running but has brought no answer.
    if (!reply.done) throw SoundServerUnavailable("sound server: the connection went while asking for " + what);
  }

  void Release() {
    // Makes a second call do nothing.
    if (!loop_) return;
    // Joins the loop's thread, so the rest needs no lock. It must be called without the lock and
    // never from a callback.
    pa_threaded_mainloop_stop(loop_);
    lost_ = nullptr;  // our own disconnect is no loss
    changed_ = nullptr;
    if (context_) {
      // Disconnecting calls OnState right here, which signals loop_; the loop is therefore freed
      // last.
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    context_ = nullptr;
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  // Under the loop's lock: whether the connection has been ready, and whom to tell when it goes.
  bool ready_ = false;
  std::function<void()> lost_;
  std::function<void()> changed_;
};

}  // namespace

std::unique_ptr<SoundServer> ConnectSoundServer(const std::string& clientName) {
  // Returns only once the connection is ready; otherwise the constructor's SoundServerUnavailable
  // reaches the caller, so the result is never null.
  return std::make_unique<PulseSoundServer>(clientName);
}

}  // namespace engine
