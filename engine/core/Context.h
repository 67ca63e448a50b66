// The engine context: one running engine's services (the frame loop, resources, input, the UI
// system, the preference store, audio, the URL opener, and whatever the app's libraries add) and
// its per-context values, the state that would otherwise be static. The Runtime owns one and it
// lives exactly as long as the Runtime; while a context is live it is the current one, and a
// context made while another is live stands in for it until it goes. Services are provided by
// their owner and not owned here; values are owned and destroyed with the context, the last made
// first. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The innermost live context, or null.
  static Context* Current();
  // Current(); throws std::logic_error when no context is live.
  static Context& Require();

  // The service of type T this context was given, or null.
  template <class T>
  T* Get() const {
    const std::size_t i = Index<T>();
    return i < services_.size() ? static_cast<T*>(services_[i]) : nullptr;
  }
  // Makes `service` this context's T (null removes it). Not owned: it must outlive its use here.
  template <class T>
  void Provide(T* service) {
    const std::size_t i = Index<T>();
    if (services_.size() <= i) services_.resize(i + 1, nullptr);
    services_[i] = service;
  }
  // Removes `service` if it is still this context's T.
  template <class T>
  void Withdraw(const T* service) {
    if (Get<T>() == service) Provide<T>(nullptr);
  }

  // The value stored under `key` (any address unique to the value's owner), made by `make()` on
  // first use and kept until the context goes.
  template <class T, class Make>
  T& Value(const void* key, Make&& make) {
    if (auto it = values_.find(key); it != values_.end()) return *static_cast<T*>(it->second);
    auto holder = std::make_unique<Holder<T>>(std::forward<Make>(make)());
    T* value = &holder->value;
    owned_.emplace_back(key, std::move(holder));
    values_.emplace(key, value);
    return *value;
  }

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder final : HolderBase {
    explicit Holder(T v) : value(std::move(v)) {}
    T value;
  };

  static std::size_t NextIndex();
  template <class T>
  static std::size_t Index() {
    static const std::size_t index = NextIndex();
    return index;
  }

  std::vector<void*> services_;
  std::unordered_map<const void*, void*> values_;
  std::vector<std::pair<const void*, std::unique_ptr<HolderBase>>> owned_;  // in the order made
  Context* previous_ = nullptr;
};

// The current context's service of type T, or null when there is no context or no such service.
template <class T>
T* Service() {
  auto* context = Context::Current();
  return context ? context->Get<T>() : nullptr;
}

// State that reads like a static field but lives on the current context: each context starts
// from the initial value and a second context never sees the first one's. Declare it as a static
// member or a namespace-scope object (its address is its key). Reading or writing it without a
// live context throws std::logic_error.
template <class T>
class PerContext {
 public:
  PerContext() = default;
  explicit PerContext(T initial) : initial_(std::move(initial)) {}
  PerContext(const PerContext&) = delete;
  PerContext& operator=(const PerContext&) = delete;

  T& get() const {
    return Context::Require().Value<T>(this, [this] { return initial_; });
  }
  operator T&() const { return get(); }
  T& operator*() const { return get(); }
  auto operator->() const {
    if constexpr (std::is_pointer_v<T>) return get();
    else return &get();
  }
  // Writes the current context's value (the PerContext object itself never changes).
  const PerContext& operator=(T value) const {
    get() = std::move(value);
    return *this;
  }

 private:
  T initial_{};
};

}  // namespace engine
