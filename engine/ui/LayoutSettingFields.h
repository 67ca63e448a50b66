// Scene files read and write a LayoutSetting as the value it holds; the write goes through the
// setting, so that loading a value marks the layout like any other write.
#pragma once

#include "engine/reflect/FieldTraits.h"
#include "engine/ui/LayoutSetting.h"

namespace engine {

template <class T>
struct FieldTraits<LayoutSetting<T>> {
  static const char* Name() { return FieldTraits<T>::Name(); }
  static void Load(const nlohmann::json& j, LayoutSetting<T>& setting, LoadContext& ctx) {
    T value = setting.value();
    FieldTraits<T>::Load(j, value, ctx);
    setting = std::move(value);
  }
  static nlohmann::json Save(const LayoutSetting<T>& setting, SaveContext& ctx) {
    return FieldTraits<T>::Save(setting.value(), ctx);
  }
};

}  // namespace engine
