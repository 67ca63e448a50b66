// A multicast list of callbacks. Subscribe returns a handle that unsubscribes; raising calls a
// snapshot of the list, so a callback may subscribe or unsubscribe others while it runs.
// Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;
  using Handle = std::uint64_t;

  Handle Subscribe(Callback callback) {
    const Handle handle = ++next_;
    entries_.push_back({handle, std::move(callback)});
    return handle;
  }

  void Unsubscribe(Handle handle) {
    std::erase_if(entries_, [handle](const Entry& e) { return e.handle == handle; });
  }

  bool HasSubscribers() const { return !entries_.empty(); }
  std::size_t SubscriberCount() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

  void Raise(Args... args) const {
    const auto snapshot = entries_;
    for (const auto& entry : snapshot) entry.callback(args...);
  }

 private:
  struct Entry {
    Handle handle;
    Callback callback;
  };
  std::vector<Entry> entries_;
  Handle next_ = 0;
};

}  // namespace engine
