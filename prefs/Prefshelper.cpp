// Prefshelper: the single typed values, and the record plumbing every array operation shares
// (working state, byte order, Base64 entries).
#include "prefs/Prefshelper.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "prefs/Base64.h"

namespace Vintrel::Stowell {

// Turns single typed values into what the preference store can hold, and supplies the steps that
// array reads and writes are built on. Booleans and 64-bit integers go straight to the store as
// integers, while vectors, quaternions and colours pass through the float array writer and reader,
// which come back here to save and load their bytes. Each access looks the store up again and must
// cope with its absence. An array operation that converts values one by one must call Initialize
// first, because the cursor and scratch block are shared and keep what the previous operation left
// in them.
engine::PerContext<Prefshelper::State> Prefshelper::state;

// ---- Single values ----

bool Prefshelper::SetBool(const std::string& name, bool value) {
  auto* store = Store();
  if (!store) return false;
  try {
    store->SetInt(name, value ? 1 : 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Prefshelper::GetBool(const std::string& name) { return GetBool(name, false); }

bool Prefshelper::GetBool(const std::string& name, bool defaultValue) {
  auto* store = Store();
  if (!store) return defaultValue;
  // The default becomes 1 or 0 so that one comparison settles both cases. A stored 2 therefore
  // reads as false, even when the default is true.
  return store->GetInt(name, defaultValue ? 1 : 0) == 1;
}

// Cuts the 64 bits in two without changing any: 5000000000 gives high 1 and low 705032704, and -2
// gives high -1 and low -2. A negative low half is therefore normal.
void Prefshelper::SplitLong(std::int64_t input, std::int32_t& lowBits, std::int32_t& highBits) {
  lowBits = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(input)));
  highBits = static_cast<std::int32_t>(input >> 32);
}

void Prefshelper::SetLong(const std::string& key, std::int64_t value) {
  std::int32_t low = 0;
  std::int32_t high = 0;
  SplitLong(value, low, high);
  auto* store = Store();
  if (!store) return;
  store->SetInt(key + "_lowBits", low);
  store->SetInt(key + "_highBits", high);
}

std::int64_t Prefshelper::GetLong(const std::string& key) { return GetLong(key, 0); }

std::int64_t Prefshelper::GetLong(const std::string& key, std::int64_t defaultValue) {
  std::int32_t low = 0;
  std::int32_t high = 0;
  SplitLong(defaultValue, low, high);
  if (auto* store = Store()) {
    low = store->GetInt(key + "_lowBits", low);
    high = store->GetInt(key + "_highBits", high);
  }
  // The high half is shifted as unsigned so a negative one does not overflow.
  const auto composed =
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | static_cast<std::uint32_t>(low);
  // The low half was widened as unsigned too; a negative one would otherwise extend its sign and
  // overwrite the high half with ones.
  return static_cast<std::int64_t>(composed);
}

bool Prefshelper::SetVector2(const std::string& key, Vector2 vector) {
  const float values[] = {vector.x, vector.y};
  return SetFloatArray(key, values);
}

Vector2 Prefshelper::GetVector2(const std::string& key) {
  const auto values = GetFloatArray(key);
  // Only too few floats are rejected. A longer record, such as a stored quaternion, yields its
  // first two components.
  if (values.size() < 2) return {0, 0};
  return {values[0], values[1]};
}

Vector2 Prefshelper::GetVector2(const std::string& key, Vector2 defaultValue) {
  return HasStored(key) ? GetVector2(key) : defaultValue;
}

bool Prefshelper::SetVector3(const std::string& key, Vector3 vector) {
  const float values[] = {vector.x, vector.y, vector.z};
  return SetFloatArray(key, values);
}

Vector3 Prefshelper::GetVector3(const std::string& key) {
  const auto values = GetFloatArray(key);
  if (values.size() < 3) return {0, 0, 0};
  return {values[0], values[1], values[2]};
}

Vector3 Prefshelper::GetVector3(const std::string& key, Vector3 defaultValue) {
  return HasStored(key) ? GetVector3(key) : defaultValue;
}

bool Prefshelper::SetQuaternion(const std::string& key, Quaternion vector) {
  // The record carries no component names, so this order must match the one GetQuaternion reads
  // back.
  const float values[] = {vector.x, vector.y, vector.z, vector.w};
  return SetFloatArray(key, values);
}

Quaternion Prefshelper::GetQuaternion(const std::string& key) {
  const auto values = GetFloatArray(key);
  if (values.size() < 4) return {0, 0, 0, 1};
  return {values[0], values[1], values[2], values[3]};
}

Quaternion Prefshelper::GetQuaternion(const std::string& key, Quaternion defaultValue) {
  return HasStored(key) ? GetQuaternion(key) : defaultValue;
}

bool Prefshelper::SetColor(const std::string& key, Color color) {
  const float values[] = {color.r, color.g, color.b, color.a};
  return SetFloatArray(key, values);
}

Color Prefshelper::GetColor(const std::string& key) {
  const auto values = GetFloatArray(key);
  if (values.size() < 4) return {0, 0, 0, 0};
  return {values[0], values[1], values[2], values[3]};
}

Color Prefshelper::GetColor(const std::string& key, Color defaultValue) {
  return HasStored(key) ? GetColor(key) : defaultValue;
}

// ---- Record plumbing ----

bool Prefshelper::HasStored(const std::string& key) {
  auto* store = Store();
  return store && store->HasKey(key);
}

engine::PreferenceStore* Prefshelper::Store() {
  auto* store = engine::Service<engine::PreferenceStore>();
  if (!store) engine::Log::Error("Prefshelper: no preference store");
  return store;
}

std::endian Prefshelper::HostByteOrder() { return state->hostOrder; }

// Set this only between operations: the index offsets follow at the next Initialize, while the
// converters read hostOrder directly, so a change midway would mix two orders.
void Prefshelper::SetHostByteOrder(std::endian order) { state->hostOrder = order; }

const char* Prefshelper::Name(ArrayType type) {
  switch (type) {
    case ArrayType::Float: return "Float";
    case ArrayType::Int32: return "Int32";
    case ArrayType::Bool: return "Bool";
    case ArrayType::String: return "String";
    case ArrayType::Vector2: return "Vector2";
    case ArrayType::Vector3: return "Vector3";
    case ArrayType::Quaternion: return "Quaternion";
    case ArrayType::Color: return "Color";
  }
  // Reached when ShowArrayType casts a stored type byte above 7; it then prints the number instead
  // of a name.
  return nullptr;
}

Prefshelper::State& Prefshelper::Initialize() {
  State& s = state;
  const bool little = s.hostOrder == std::endian::little;
  // The offsets steer which block byte each record byte pairs with. With 0 and 0 the block is
  // taken as 0, 1, 2, 3; with 3 and 1 it is taken as 3, 2, 1, 0.
  s.endianDiff1 = little ? 0 : 3;
  s.endianDiff2 = little ? 0 : 1;
  if (!s.byteBlock) s.byteBlock.emplace();
  // Position 0 of every record or header is the type byte, so the cursor starts just after it.
  s.idx = 1;
  return s;
}

bool Prefshelper::SaveBytes(const std::string& key, std::span<const std::uint8_t> head,
                            std::span<const std::uint8_t> body) {
  auto* store = Store();
  if (!store) return false;
  // Encoding sits inside the try as well, so running out of memory there also returns false.
  try {
    store->SetString(key, Base64Encode(head, body));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<std::vector<std::uint8_t>> Prefshelper::LoadBytes(const std::string& key) {
  auto* store = Store();
  // Without a store this decodes empty text, which gives an empty vector and not none, so callers
  // must check for emptiness before reading the type byte.
  auto bytes = Base64Decode(store ? store->GetString(key) : std::string());
  if (!bytes) engine::Log::Error("Corrupt preference file for " + key);
  return bytes;
}

}  // namespace Vintrel::Stowell
