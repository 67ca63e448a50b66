// A setting of a layout component (a group's spacing or padding, a fitter's modes) that marks its
// object's layout when it changes, so that a pass lays out only what changed and no write is
// missed. Reads as the value (members of a struct value through `->`), written whole. Main thread
// only; the owner is the component holding the setting.
#pragma once

#include <utility>

namespace engine {

class Component;

// Marks the layout of `owner`'s object (defined with the layout pass).
void LayoutSettingChanged(Component& owner);

template <class T>
class LayoutSetting {
 public:
  LayoutSetting(Component* owner, T value) : value_(std::move(value)), owner_(owner) {}
  LayoutSetting(const LayoutSetting&) = delete;
  LayoutSetting& operator=(const LayoutSetting& other) { return *this = other.value_; }
  LayoutSetting& operator=(T value) {
    const bool changed = !(value == value_);
    value_ = std::move(value);
    if (changed) LayoutSettingChanged(*owner_);
    return *this;
  }

  const T& value() const { return value_; }
  operator const T&() const { return value_; }
  const T* operator->() const { return &value_; }
  friend bool operator==(const LayoutSetting& a, const T& b) { return a.value_ == b; }

 private:
  T value_;
  Component* owner_;
};

}  // namespace engine
