// Maps that keep a hash map at run time and, as their saved form in scene files, two parallel
// arrays of keys and values: the map is rebuilt from the arrays after a load (LoadFromArrays) and
// the arrays from the map before a save (StoreToArrays). A map owns its entries; main thread only.
//
// The family, by number of type arguments:
//   SerializableDictionaryBase<>               the common abstract base, holding Storage and Dictionary
//   SerializableDictionaryBase<K, V, S>        the map itself; values are saved as S
//   SerializableDictionary<K, V>               values saved as they are
//   SerializableDictionary<K, V, S>            values saved wrapped in S, a Storage with a `data` of V
//   SerializableDictionary<>                   holder of the generic wrapper Storage<T>
// Scene files write a map as { "keys": [...], "values": [...] }, each element through FieldTraits.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/reflect/FieldTraits.h"

template <class... T>
class SerializableDictionaryBase;
template <class... T>
class SerializableDictionary;

template <>
class SerializableDictionaryBase<> {
 public:
  virtual ~SerializableDictionaryBase() = 0;

  // Base of the value wrappers in which a map may save its values.
  class Storage {
   public:
    Storage() = default;
    Storage(const Storage&) = default;
    Storage& operator=(const Storage&) = default;
    virtual ~Storage() = 0;
  };

 protected:
  SerializableDictionaryBase() = default;
  SerializableDictionaryBase(const SerializableDictionaryBase&) = default;
  SerializableDictionaryBase& operator=(const SerializableDictionaryBase&) = default;

  // The live map: the standard hash map with its own two constructors.
  template <class TKey, class TValue>
  class Dictionary : public std::unordered_map<TKey, TValue> {
   public:
    Dictionary() = default;
    explicit Dictionary(const std::unordered_map<TKey, TValue>& dict) : std::unordered_map<TKey, TValue>(dict) {}
  };
};

inline SerializableDictionaryBase<>::~SerializableDictionaryBase() = default;
inline SerializableDictionaryBase<>::Storage::~Storage() = default;

namespace serializable_dictionary_detail {

// How a key is named in an error message.
template <class K>
std::string KeyText(const K& key) {
  if constexpr (std::is_convertible_v<const K&, std::string_view>)
    return "\"" + std::string(std::string_view(key)) + "\"";
  else if constexpr (std::is_arithmetic_v<K>) return std::to_string(key);
  else return "given";
}

// Forwards to the loader's context and notes whether any element deferred work (references),
// so that the map is rebuilt only once those have been resolved.
class DeferTracker final : public engine::LoadContext {
 public:
  explicit DeferTracker(engine::LoadContext& inner) : inner_(inner) {}
  void Defer(std::function<void()> fixup) override {
    deferred = true;
    inner_.Defer(std::move(fixup));
  }
  engine::SceneObject* ResolveObject(std::string_view reference) override { return inner_.ResolveObject(reference); }
  bool deferred = false;

 private:
  engine::LoadContext& inner_;
};

template <class T>
void LoadArray(const nlohmann::json& j, const char* key, std::optional<std::vector<T>>& out, engine::LoadContext& ctx) {
  out.reset();
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  try {
    engine::FieldTraits<std::vector<T>>::Load(*it, out.emplace(), ctx);
  } catch (const engine::FieldError& e) {
    out.reset();
    throw engine::FieldError(std::string("\"") + key + "\": " + e.what());
  }
}

}  // namespace serializable_dictionary_detail

template <class TKey, class TValue, class TValueStorage>
class SerializableDictionaryBase<TKey, TValue, TValueStorage> : public SerializableDictionaryBase<> {
 public:
  using Map = std::unordered_map<TKey, TValue>;
  using KeyValuePair = std::pair<TKey, TValue>;
  using const_iterator = typename Map::const_iterator;

  // The map seen with keys and values held in std::any: a key or value of another type is
  // treated as absent by the reads and rejected (std::invalid_argument) by the writes.
  class ObjectDictionary {
   public:
    bool IsFixedSize() const { return false; }
    bool IsReadOnly() const { return false; }
    bool IsSynchronized() const { return false; }
    // The object that identifies the map (the dictionary itself).
    const void* SyncRoot() const { return owner_; }
    std::size_t Count() const { return owner_->Count(); }
    std::vector<std::any> Keys() const {
      std::vector<std::any> out;
      for (const auto& [k, v] : owner_->m_dict) out.emplace_back(k);
      return out;
    }
    std::vector<std::any> Values() const {
      std::vector<std::any> out;
      for (const auto& [k, v] : owner_->m_dict) out.emplace_back(v);
      return out;
    }
    // The value, or an empty std::any when the key is missing or of another type.
    std::any Item(const std::any& key) const {
      const auto* k = std::any_cast<TKey>(&key);
      if (!k) return {};
      auto it = owner_->m_dict.find(*k);
      return it == owner_->m_dict.end() ? std::any{} : std::any(it->second);
    }
    void Item(const std::any& key, const std::any& value) { owner_->Item(KeyOf(key), ValueOf(value)); }
    void Add(const std::any& key, const std::any& value) { owner_->Add(KeyOf(key), ValueOf(value)); }
    bool Contains(const std::any& key) const {
      const auto* k = std::any_cast<TKey>(&key);
      return k && owner_->ContainsKey(*k);
    }
    void Remove(const std::any& key) {
      if (const auto* k = std::any_cast<TKey>(&key)) owner_->Remove(*k);
    }
    // Writes the entries, as KeyValuePair, from `index` on.
    void CopyTo(std::span<std::any> array, std::size_t index) const {
      CheckRoom(array.size(), index, owner_->Count());
      for (const auto& [k, v] : owner_->m_dict) array[index++] = KeyValuePair(k, v);
    }
    // The entries in the map's enumeration order.
    std::vector<std::pair<std::any, std::any>> Entries() const {
      std::vector<std::pair<std::any, std::any>> out;
      for (const auto& [k, v] : owner_->m_dict) out.emplace_back(std::any(k), std::any(v));
      return out;
    }

   private:
    friend class SerializableDictionaryBase;
    explicit ObjectDictionary(SerializableDictionaryBase* owner) : owner_(owner) {}
    static const TKey& KeyOf(const std::any& key) {
      if (!key.has_value()) throw std::invalid_argument("a dictionary key must not be empty");
      const auto* k = std::any_cast<TKey>(&key);
      if (!k) throw std::invalid_argument("the key is not of the dictionary's key type");
      return *k;
    }
    static const TValue& ValueOf(const std::any& value) {
      const auto* v = std::any_cast<TValue>(&value);
      if (!v) throw std::invalid_argument("the value is not of the dictionary's value type");
      return *v;
    }
    SerializableDictionaryBase* owner_;
  };

  SerializableDictionaryBase() = default;
  explicit SerializableDictionaryBase(const Map& dict) : m_dict(dict) {}
  SerializableDictionaryBase(const SerializableDictionaryBase&) = default;
  SerializableDictionaryBase& operator=(const SerializableDictionaryBase&) = default;

  // Clears the map, then sets every pair of `dict` in it.
  void CopyFrom(const Map& dict) {
    m_dict.clear();
    for (const auto& [k, v] : dict) m_dict.insert_or_assign(k, v);
  }

  // Rebuilds the map from the saved arrays and drops them. Saved arrays that are absent or of
  // unequal length are left alone, and so is the map. A key saved twice keeps its last value.
  void LoadFromArrays() {
    if (!m_keys || !m_values || m_keys->size() != m_values->size()) return;
    m_dict.clear();
    for (std::size_t i = 0; i < m_keys->size(); ++i) m_dict.insert_or_assign((*m_keys)[i], GetValue(*m_values, i));
    m_keys.reset();
    m_values.reset();
  }

  // Rebuilds the saved arrays from the map, in its enumeration order. The arrays are the map's
  // saved form, not part of its content, so this is allowed on a const map.
  void StoreToArrays() const {
    m_keys.emplace(m_dict.size());
    m_values.emplace(m_dict.size());
    std::size_t i = 0;
    for (const auto& [k, v] : m_dict) {
      (*m_keys)[i] = k;
      SetValue(*m_values, i, v);
      ++i;
    }
  }

  // ---- The map ----

  std::vector<TKey> Keys() const {
    std::vector<TKey> out;
    for (const auto& [k, v] : m_dict) out.push_back(k);
    return out;
  }
  std::vector<TValue> Values() const {
    std::vector<TValue> out;
    for (const auto& [k, v] : m_dict) out.push_back(v);
    return out;
  }
  std::size_t Count() const { return m_dict.size(); }
  bool IsReadOnly() const { return false; }

  // The value under `key`; std::out_of_range naming the key when it is missing.
  const TValue& Item(const TKey& key) const {
    auto it = m_dict.find(key);
    if (it == m_dict.end())
      throw std::out_of_range("the key " + serializable_dictionary_detail::KeyText(key) + " is not in the dictionary");
    return it->second;
  }
  const TValue& operator[](const TKey& key) const { return Item(key); }
  // Sets or replaces the value under `key`.
  void Item(const TKey& key, TValue value) { m_dict.insert_or_assign(key, std::move(value)); }

  // Adds a new entry; std::invalid_argument naming the key when it is already present.
  void Add(const TKey& key, TValue value) {
    if (!m_dict.try_emplace(key, std::move(value)).second)
      throw std::invalid_argument("an entry with the key " + serializable_dictionary_detail::KeyText(key) +
                                  " is already in the dictionary");
  }
  void Add(const KeyValuePair& item) { Add(item.first, item.second); }
  bool ContainsKey(const TKey& key) const { return m_dict.contains(key); }
  bool Remove(const TKey& key) { return m_dict.erase(key) > 0; }
  bool TryGetValue(const TKey& key, TValue& value) const {
    auto it = m_dict.find(key);
    if (it == m_dict.end()) return false;
    value = it->second;
    return true;
  }
  void Clear() { m_dict.clear(); }
  // True when the key is present with an equal value.
  bool Contains(const KeyValuePair& item) const {
    auto it = m_dict.find(item.first);
    return it != m_dict.end() && it->second == item.second;
  }
  // Removes the entry only when the key is present with an equal value.
  bool Remove(const KeyValuePair& item) {
    if (!Contains(item)) return false;
    m_dict.erase(item.first);
    return true;
  }
  // Writes the entries from `arrayIndex` on: std::out_of_range for an index past the end,
  // std::invalid_argument when the rest of the array is too short.
  void CopyTo(std::span<KeyValuePair> array, std::size_t arrayIndex) const {
    CheckRoom(array.size(), arrayIndex, m_dict.size());
    for (const auto& [k, v] : m_dict) array[arrayIndex++] = KeyValuePair(k, v);
  }
  const_iterator begin() const { return m_dict.begin(); }
  const_iterator end() const { return m_dict.end(); }

  ObjectDictionary AsObjects() { return ObjectDictionary(this); }

  // ---- Scene files ----

  void LoadField(const nlohmann::json& j, engine::LoadContext& ctx) {
    if (j.is_null()) {
      m_keys.reset();
      m_values.reset();
      return;
    }
    if (!j.is_object())
      throw engine::FieldError("expected an object with \"keys\" and \"values\" arrays, found " +
                               engine::JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "keys" && it.key() != "values")
        throw engine::FieldError("unknown key '" + it.key() + "', expected \"keys\" and \"values\"");
    auto tracker = std::make_shared<serializable_dictionary_detail::DeferTracker>(ctx);
    serializable_dictionary_detail::LoadArray(j, "keys", m_keys, *tracker);
    serializable_dictionary_detail::LoadArray(j, "values", m_values, *tracker);
    if (tracker->deferred) {
      // The element fixups queued above hold on to the tracker as their context, so it stays
      // alive until this, the last of them, has run.
      ctx.Defer([this, keepAlive = tracker] {
        (void)keepAlive;
        LoadFromArrays();
      });
    } else {
      LoadFromArrays();
    }
  }

  nlohmann::json SaveField(engine::SaveContext& ctx) const {
    StoreToArrays();
    nlohmann::json out = nlohmann::json::object();
    out["keys"] = engine::FieldTraits<std::vector<TKey>>::Save(*m_keys, ctx);
    out["values"] = engine::FieldTraits<std::vector<TValueStorage>>::Save(*m_values, ctx);
    return out;
  }

 protected:
  // Puts `value` into the saved values at index `i`, and takes it out again.
  virtual void SetValue(std::vector<TValueStorage>& storage, std::size_t i, const TValue& value) const = 0;
  virtual TValue GetValue(const std::vector<TValueStorage>& storage, std::size_t i) const = 0;

  Dictionary<TKey, TValue> m_dict;
  // The saved form: present only between a load and the rebuild of the map, or after a save.
  mutable std::optional<std::vector<TKey>> m_keys;
  mutable std::optional<std::vector<TValueStorage>> m_values;

 private:
  static void CheckRoom(std::size_t size, std::size_t index, std::size_t needed) {
    if (index > size)
      throw std::out_of_range("index " + std::to_string(index) + " is past the end of an array of " +
                              std::to_string(size));
    if (size - index < needed)
      throw std::invalid_argument("the array has room for " + std::to_string(size - index) + " entries from index " +
                                  std::to_string(index) + ", " + std::to_string(needed) + " are needed");
  }
};

// Values are saved as they are.
template <class TKey, class TValue>
class SerializableDictionary<TKey, TValue> : public SerializableDictionaryBase<TKey, TValue, TValue> {
 public:
  using SerializableDictionaryBase<TKey, TValue, TValue>::SerializableDictionaryBase;

 protected:
  void SetValue(std::vector<TValue>& storage, std::size_t i, const TValue& value) const override { storage[i] = value; }
  TValue GetValue(const std::vector<TValue>& storage, std::size_t i) const override { return storage[i]; }
};

// Values are saved wrapped in a TValueStorage (a Storage with a public `data` of TValue).
template <class TKey, class TValue, class TValueStorage>
class SerializableDictionary<TKey, TValue, TValueStorage>
    : public SerializableDictionaryBase<TKey, TValue, TValueStorage> {
  static_assert(std::is_base_of_v<SerializableDictionaryBase<>::Storage, TValueStorage>,
                "TValueStorage must be a SerializableDictionaryBase<>::Storage");
  static_assert(std::is_default_constructible_v<TValueStorage>, "TValueStorage needs a constructor without arguments");

 public:
  using SerializableDictionaryBase<TKey, TValue, TValueStorage>::SerializableDictionaryBase;

 protected:
  void SetValue(std::vector<TValueStorage>& storage, std::size_t i, const TValue& value) const override {
    storage[i] = TValueStorage();
    storage[i].data = value;
  }
  TValue GetValue(const std::vector<TValueStorage>& storage, std::size_t i) const override { return storage[i].data; }
};

// Holder of the generic value wrapper.
template <>
class SerializableDictionary<> {
 public:
  SerializableDictionary() = delete;

  template <class T>
  class Storage : public SerializableDictionaryBase<>::Storage {
   public:
    T data{};
  };
};
