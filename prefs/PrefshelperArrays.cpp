// Prefshelper: the array writers and readers. Numeric records are the type byte and then every
// component as 4 little-endian bytes; boolean records add a count and pack eight to a byte; text
// records are a Base64 header of UTF-16 lengths, "|" and the raw texts. On a little-endian host
// the numeric arrays already lie in memory as their records do, so they are encoded from and
// decoded into the caller's elements directly; the element-by-element loops serve the other order.
#include <algorithm>
#include <exception>
#include <limits>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "prefs/Base64.h"
#include "prefs/Prefshelper.h"
#include "prefs/Utf16.h"

namespace Vintrel::Stowell {

namespace {

// The float components of each numeric element type, in storage order.
template <class T>
struct Layout;
template <>
struct Layout<std::int32_t> {
  static constexpr int k = 1;
};
// A plain float counts as an element with one component, so it goes through the same writer and
// reader loops as the vector types.
template <>
struct Layout<float> {
  static constexpr int k = 1;
  static std::array<float, 1> Split(float v) { return {v}; }
  static float Join(const float* c) { return c[0]; }
};
template <>
struct Layout<Vector2> {
  static constexpr int k = 2;
  static std::array<float, 2> Split(Vector2 v) { return {v.x, v.y}; }
  static Vector2 Join(const float* c) { return {c[0], c[1]}; }
};
template <>
struct Layout<Vector3> {
  static constexpr int k = 3;
  static std::array<float, 3> Split(Vector3 v) { return {v.x, v.y, v.z}; }
  static Vector3 Join(const float* c) { return {c[0], c[1], c[2]}; }
};
// The order x, y, z, w is part of the stored format. Split and Join have to change together, and
// even then records stored earlier would come back with their components swapped.
template <>
struct Layout<Quaternion> {
  static constexpr int k = 4;
  static std::array<float, 4> Split(Quaternion v) { return {v.x, v.y, v.z, v.w}; }
  static Quaternion Join(const float* c) { return {c[0], c[1], c[2], c[3]}; }
};
// The component count equals that of Quaternion, so records of the two types can have the same
// size and only the type byte tells them apart.
template <>
struct Layout<Color> {
  static constexpr int k = 4;
  static std::array<float, 4> Split(Color v) { return {v.r, v.g, v.b, v.a}; }
  static Color Join(const float* c) { return {c[0], c[1], c[2], c[3]}; }
};

// Whether an array of T in memory already is its record's bytes after the type byte: a
// little-endian host, IEEE floats, and every component 4 bytes in storage order with no padding.
template <class T>
constexpr bool StoredAsInMemory() {
  return std::endian::native == std::endian::little && std::numeric_limits<float>::is_iec559 &&
         std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && sizeof(T) == 4 * Layout<T>::k;
}

// The readers return right after calling this, so a corrupt entry reads as an empty array.
void LogCorrupt(const std::string& key) { engine::Log::Error("Corrupt preference file for " + key); }

}  // namespace

// ---- Moving 32-bit values between the scratch block and the record ----
// Defined here, beside their only callers, so the per-element loops inline them.

inline void Prefshelper::ConvertTo4Bytes(State& s, std::uint8_t* bytes) {
  // With both diffs at 0 the block is copied in order. With endianDiff1 at 3 and endianDiff2 at 1
  // it is reversed, which a big-endian host needs to produce little-endian records. There is no
  // bounds check, so the caller must have sized the record for four more bytes at the cursor.
  const auto& block = *s.byteBlock;
  bytes[s.idx] = block[s.endianDiff1];
  bytes[s.idx + 1] = block[1 + s.endianDiff2];
  bytes[s.idx + 2] = block[2 - s.endianDiff2];
  bytes[s.idx + 3] = block[3 - s.endianDiff1];
  // Advancing the cursor here lets callers convert one value after another without passing a
  // position.
  s.idx += 4;
}

// Uses the same index pairs as ConvertTo4Bytes in the other direction, so the two must change
// together. The caller must know that four bytes remain at the cursor.
inline void Prefshelper::ConvertFrom4Bytes(State& s, const std::uint8_t* bytes) {
  auto& block = *s.byteBlock;
  block[s.endianDiff1] = bytes[s.idx];
  block[1 + s.endianDiff2] = bytes[s.idx + 1];
  block[2 - s.endianDiff2] = bytes[s.idx + 2];
  block[3 - s.endianDiff1] = bytes[s.idx + 3];
  s.idx += 4;
}

// The block holds the value as the host would: byte 0 the least significant on a little-endian
// host, the most significant on a big-endian one.
inline void Prefshelper::ConvertInt32ToBytes(State& s, std::int32_t i, std::uint8_t* bytes) {
  const auto u = static_cast<std::uint32_t>(i);
  auto& block = *s.byteBlock;
  const bool little = s.hostOrder == std::endian::little;
  // For 258 (0x00000102) the block becomes 2, 1, 0, 0 on a little-endian host and 0, 0, 1, 2 on a
  // big-endian one. ConvertTo4Bytes then brings both to 2, 1, 0, 0 in the record.
  for (int k = 0; k < 4; ++k) block[k] = static_cast<std::uint8_t>(u >> (8 * (little ? k : 3 - k)));
  ConvertTo4Bytes(s, bytes);
}

// Stores the bit pattern, not a rounded number, so negative zero and tiny values survive. 1.0f is
// 0x3F800000 and is stored as 00 00 80 3F.
inline void Prefshelper::ConvertFloatToBytes(State& s, float f, std::uint8_t* bytes) {
  ConvertInt32ToBytes(s, std::bit_cast<std::int32_t>(f), bytes);
}

inline std::int32_t Prefshelper::ConvertBytesToInt32(State& s, const std::uint8_t* bytes) {
  ConvertFrom4Bytes(s, bytes);
  const auto& block = *s.byteBlock;
  const bool little = s.hostOrder == std::endian::little;
  std::uint32_t u = 0;
  // Undoes the shifts of ConvertInt32ToBytes, so both must pick the byte order from the same
  // hostOrder. Four FF bytes give 0xFFFFFFFF, which the cast returns as -1.
  for (int k = 0; k < 4; ++k) u |= std::uint32_t{block[k]} << (8 * (little ? k : 3 - k));
  return static_cast<std::int32_t>(u);
}

inline float Prefshelper::ConvertBytesToFloat(State& s, const std::uint8_t* bytes) {
  return std::bit_cast<float>(ConvertBytesToInt32(s, bytes));
}

// ---- Shared steps ----

template <class T, class Convert>
bool Prefshelper::SetValue(const std::string& key, std::span<const T> array, ArrayType arrayType, int vectorNumber,
                           Convert convert) {
  const std::uint8_t type[] = {static_cast<std::uint8_t>(arrayType)};
  if constexpr (StoredAsInMemory<T>()) {
    // The test switch for the other byte order sends it through the portable loop below.
    if (HostByteOrder() == std::endian::little) {
      return SaveBytes(key, type, {reinterpret_cast<const std::uint8_t*>(array.data()), array.size_bytes()});
    }
  }
  std::vector<std::uint8_t> record(static_cast<std::size_t>(vectorNumber) * array.size() * 4 + 1);
  record[0] = type[0];
  // The loop works on a copy of the state: writes through the byte pointer could alias the
  // shared state, which would keep the compiler from holding the cursor in a register.
  State& shared = Initialize();
  State s = shared;
  for (std::size_t i = 0; i < array.size(); ++i) convert(s, array, record.data(), i);
  shared = s;
  return SaveBytes(key, record);
}

template <class T, class Convert>
void Prefshelper::GetValue(const std::string& key, std::vector<T>& list, ArrayType arrayType, int vectorNumber,
                           Convert convert) {
  auto* store = Store();
  if (!store || !store->HasKey(key)) return;
  const std::size_t elementBytes = 4 * static_cast<std::size_t>(vectorNumber);
  if constexpr (StoredAsInMemory<T>()) {
    if (HostByteOrder() == std::endian::little) {
      GetAsInMemory(*store, key, list, arrayType);
      return;
    }
  }
  const auto record = LoadBytes(key);
  if (!record) return;
  if (record->empty() || (record->size() - 1) % elementBytes != 0) {
    LogCorrupt(key);
    return;
  }
  if ((*record)[0] != static_cast<std::uint8_t>(arrayType)) {
    engine::Log::Error(key + " is not a " + Name(arrayType) + " array");
    return;
  }
  State& shared = Initialize();
  State s = shared;  // a local copy, as in SetValue
  const std::size_t n = (record->size() - 1) / elementBytes;
  list.reserve(n);
  for (std::size_t i = 0; i < n; ++i) convert(s, list, record->data());
  shared = s;
}

// The same checks and messages as the portable reader, in its order (not Base64 or a length that
// is not whole elements, then the type), with the elements decoded straight into `list`.
template <class T>
void Prefshelper::GetAsInMemory(const engine::PreferenceStore& store, const std::string& key, std::vector<T>& list,
                                ArrayType arrayType) {
  const std::string entry = store.GetString(key);
  const auto size = Base64DecodedSize(entry);
  if (!size || *size == 0 || (*size - 1) % sizeof(T) != 0) {
    LogCorrupt(key);
    return;
  }
  // At most three quarters of the entry's length, so the stored text bounds the allocation.
  list.resize((*size - 1) / sizeof(T));
  std::uint8_t type = 0;
  if (!Base64DecodeInto(entry, {&type, 1}, {reinterpret_cast<std::uint8_t*>(list.data()), list.size() * sizeof(T)})) {
    list = {};
    LogCorrupt(key);
    return;
  }
  if (type != static_cast<std::uint8_t>(arrayType)) {
    list = {};
    engine::Log::Error(key + " is not a " + Name(arrayType) + " array");
  }
}

// The default stands in only for a missing store or key. An entry that exists but is rejected by
// the reader gives an empty array, not the defaults.
template <class T>
std::vector<T> Prefshelper::GetWithDefault(const std::string& key, std::vector<T> (*read)(const std::string&),
                                           const T& defaultValue, int defaultSize) {
  auto* store = Store();
  if (store && store->HasKey(key)) return read(key);
  // A negative size is raised to 0 first, because the cast to an unsigned size would turn -1 into
  // a huge count.
  return std::vector<T>(static_cast<std::size_t>(std::max(defaultSize, 0)), defaultValue);
}

// ---- Numeric arrays ----

bool Prefshelper::SetIntArray(const std::string& key, std::span<const std::int32_t> intArray) {
  return SetValue(key, intArray, ArrayType::Int32, 1,
                  [](State& s, std::span<const std::int32_t> array, std::uint8_t* bytes, std::size_t i) {
                    ConvertInt32ToBytes(s, array[i], bytes);
                  });
}

std::vector<std::int32_t> Prefshelper::GetIntArray(const std::string& key) {
  std::vector<std::int32_t> list;
  GetValue(key, list, ArrayType::Int32, 1, [](State& s, std::vector<std::int32_t>& out, const std::uint8_t* bytes) {
    out.push_back(ConvertBytesToInt32(s, bytes));
  });
  return list;
}

std::vector<std::int32_t> Prefshelper::GetIntArray(const std::string& key, std::int32_t defaultValue, int defaultSize) {
  return GetWithDefault<std::int32_t>(key, &Prefshelper::GetIntArray, defaultValue, defaultSize);
}

// The float-based element types share one writer and one reader over their components.
#define PREFSHELPER_FLOAT_ARRAY(Elem, Tag, SetName, GetName)                                                         \
  bool Prefshelper::SetName(const std::string& key, std::span<const Elem> array) {                                   \
    return SetValue(key, array, ArrayType::Tag, Layout<Elem>::k,                                                     \
                    [](State& s, std::span<const Elem> a, std::uint8_t* bytes, std::size_t i) {                      \
                      for (float c : Layout<Elem>::Split(a[i])) ConvertFloatToBytes(s, c, bytes);                    \
                    });                                                                                              \
  }                                                                                                                  \
  std::vector<Elem> Prefshelper::GetName(const std::string& key) {                                                   \
    std::vector<Elem> list;                                                                                          \
    GetValue(key, list, ArrayType::Tag, Layout<Elem>::k,                                                             \
             [](State& s, std::vector<Elem>& out, const std::uint8_t* bytes) {                                       \
               float c[Layout<Elem>::k];                                                                             \
               for (float& v : c) v = ConvertBytesToFloat(s, bytes);                                                 \
               out.push_back(Layout<Elem>::Join(c));                                                                 \
             });                                                                                                     \
    return list;                                                                                                     \
  }                                                                                                                  \
  std::vector<Elem> Prefshelper::GetName(const std::string& key, Elem defaultValue, int defaultSize) {               \
    return GetWithDefault<Elem>(key, static_cast<std::vector<Elem> (*)(const std::string&)>(&GetName), defaultValue, \
                                defaultSize);                                                                        \
  }

// Each use defines a writer, a reader and a reader with defaults. Layout's k sets both the record
// size and the number of floats converted per element, so Split must return k floats and Join must
// use them in the same order. The tag is the type byte, so two element types must not share one.
PREFSHELPER_FLOAT_ARRAY(float, Float, SetFloatArray, GetFloatArray)
PREFSHELPER_FLOAT_ARRAY(Vector2, Vector2, SetVector2Array, GetVector2Array)
PREFSHELPER_FLOAT_ARRAY(Vector3, Vector3, SetVector3Array, GetVector3Array)
PREFSHELPER_FLOAT_ARRAY(Quaternion, Quaternion, SetQuaternionArray, GetQuaternionArray)
PREFSHELPER_FLOAT_ARRAY(Color, Color, SetColorArray, GetColorArray)

#undef PREFSHELPER_FLOAT_ARRAY

// ---- Booleans ----

bool Prefshelper::SetBoolArray(const std::string& key, const std::vector<bool>& boolArray) {
  // A longer array would be stored and then read back as corrupt: refuse it instead.
  if (boolArray.size() > static_cast<std::size_t>(kMaxBoolCount)) {
    engine::Log::Error("Boolean arrays cannot hold more than " + std::to_string(kMaxBoolCount) +
                       " elements when setting " + key);
    return false;
  }
  const auto n = static_cast<std::int32_t>(boolArray.size());
  // Five bytes hold the type and the count, and the bits are rounded up to whole bytes: 10
  // elements take 17 / 8 = 2 bytes, 7 in all.
  std::vector<std::uint8_t> record((boolArray.size() + 7) / 8 + 5);
  record[0] = static_cast<std::uint8_t>(ArrayType::Bool);
  for (std::size_t i = 0; i < boolArray.size(); ++i) {
    // The record starts zeroed, so only true elements need writing. The lowest bit comes first:
    // element 9 is bit 1 of record[6].
    if (boolArray[i]) record[5 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  }
  State& s = Initialize();
  // Fills bytes 1 to 4, which requires the cursor to stand at 1. The packed bits start at a fixed
  // 5 and do not use the cursor.
  ConvertInt32ToBytes(s, n, record.data());
  return SaveBytes(key, record);
}

std::vector<bool> Prefshelper::GetBoolArray(const std::string& key) {
  auto* store = Store();
  if (!store || !store->HasKey(key)) return {};
  const auto record = LoadBytes(key);
  if (!record) return {};
  // The count is read below without a bounds check, so the type byte and all four count bytes must
  // be there.
  if (record->size() < 5) {
    LogCorrupt(key);
    return {};
  }
  if ((*record)[0] != static_cast<std::uint8_t>(ArrayType::Bool)) {
    engine::Log::Error(key + " is not a boolean array");
    return {};
  }
  State& s = Initialize();
  const std::int32_t n = ConvertBytesToInt32(s, record->data());
  // The count is not bounded by the packed bytes (missing ones read as false), so it is bounded
  // here before anything is allocated for it.
  if (n < 0 || n > kMaxBoolCount) {
    LogCorrupt(key);
    return {};
  }
  std::vector<bool> result(static_cast<std::size_t>(n), false);
  // Limits the loop to bits that exist and are wanted. With a count of 10, one packed byte gives
  // min(10, 8) = 8, and elements 8 and 9 stay false; two bytes give min(10, 16) = 10, and the six
  // spare bits are ignored.
  const std::size_t packed = std::min(static_cast<std::size_t>(n), (record->size() - 5) * 8);
  for (std::size_t i = 0; i < packed; ++i) result[i] = ((*record)[5 + i / 8] >> (i % 8)) & 1;
  return result;
}

std::vector<bool> Prefshelper::GetBoolArray(const std::string& key, bool defaultValue, int defaultSize) {
  // GetBoolArray is overloaded, so the cast names the version that takes only a key.
  return GetWithDefault<bool>(key, static_cast<std::vector<bool> (*)(const std::string&)>(&Prefshelper::GetBoolArray),
                              defaultValue, defaultSize);
}

// ---- Texts ----

template <class Get>
bool Prefshelper::WriteStringArray(const std::string& key, std::size_t n, Get get) {
  std::vector<std::uint8_t> header(n + 1);
  header[0] = static_cast<std::uint8_t>(ArrayType::String);
  State& s = Initialize();
  std::size_t textBytes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string* text = get(i);
    if (!text) {
      engine::Log::Error("Can't save null entries in the string array when setting " + key);
      return false;
    }
    // A text that is not UTF-8 would be stored as bytes its length does not count, and read back
    // as a corrupt record or run into the next text.
    if (!IsUtf8(*text)) {
      engine::Log::Error("Strings must be valid UTF-8 text when setting " + key);
      return false;
    }
    const std::size_t units = Utf16Length(*text);
    if (units > kMaxStringUnits) {
      engine::Log::Error("Strings cannot be longer than 255 characters when setting " + key);
      return false;
    }
    header[static_cast<std::size_t>(s.idx++)] = static_cast<std::uint8_t>(units);
    textBytes += text->size();
  }
  std::string entry = Base64Encode(header);
  entry.reserve(entry.size() + 1 + textBytes);
  entry += '|';
  for (std::size_t i = 0; i < n; ++i) entry += *get(i);
  auto* store = Store();
  if (!store) return false;
  try {
    store->SetString(key, entry);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// An empty optional becomes a null pointer, which makes WriteStringArray refuse the whole array.
bool Prefshelper::SetStringArray(const std::string& key, std::span<const std::optional<std::string>> stringArray) {
  return WriteStringArray(key, stringArray.size(), [&](std::size_t i) -> const std::string* {
    return stringArray[i] ? &*stringArray[i] : nullptr;
  });
}

bool Prefshelper::SetStringArray(const std::string& key, std::span<const std::string> stringArray) {
  return WriteStringArray(key, stringArray.size(), [&](std::size_t i) { return &stringArray[i]; });
}

std::vector<std::string> Prefshelper::GetStringArray(const std::string& key) {
  auto* store = Store();
  if (!store || !store->HasKey(key)) return {};
  const std::string entry = store->GetString(key);
  // The Base64 alphabet has no "|", so the first one ends the header, and texts may contain the
  // character themselves.
  const std::size_t bar = entry.find('|');
  // Even a header holding just the type byte takes four characters in padded Base64, so an earlier
  // bar cannot be valid.
  if (bar == std::string::npos || bar < 4) {
    LogCorrupt(key);
    return {};
  }
  const auto header = Base64Decode(std::string_view(entry).substr(0, bar));
  if (!header || header->empty()) {
    LogCorrupt(key);
    return {};
  }
  if ((*header)[0] != static_cast<std::uint8_t>(ArrayType::String)) {
    engine::Log::Error(key + " is not a string array");
    return {};
  }
  State& s = Initialize();
  // The number of texts is not stored separately: it is the header length without the type byte. A
  // lone type byte is a valid empty array.
  const std::size_t n = header->size() - 1;
  // Lengths and positions count UTF-16 code units of the stored text.
  const std::u16string texts = ToUtf16(std::string_view(entry).substr(bar + 1));
  std::vector<std::string> result;
  result.reserve(n);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t length = (*header)[static_cast<std::size_t>(s.idx++)];
    // Lengths that reach past the stored text reject the whole entry, including the texts already
    // cut out. Text left over after the last length is ignored.
    if (pos + length > texts.size()) {
      LogCorrupt(key);
      return {};
    }
    // For lengths 2 and 1 over "ab€" this takes units 0 to 1 and then unit 2. A length that splits
    // a surrogate pair gives U+FFFD on both sides, not a failure.
    result.push_back(ToUtf8(std::u16string_view(texts).substr(pos, length)));
    pos += length;
  }
  return result;
}

std::vector<std::string> Prefshelper::GetStringArray(const std::string& key, const std::string& defaultValue,
                                                     int defaultSize) {
  return GetWithDefault<std::string>(
      key, static_cast<std::vector<std::string> (*)(const std::string&)>(&Prefshelper::GetStringArray), defaultValue,
      defaultSize);
}

// ---- Diagnostics ----

void Prefshelper::ShowArrayType(const std::string& key) {
  const auto record = LoadBytes(key);
  if (!record || record->empty()) return;
  const std::uint8_t type = (*record)[0];
  // Any byte can be stored here, so the name may be null for one that is no known type; the number
  // is logged then.
  const char* name = Name(static_cast<ArrayType>(type));
  engine::Log::Info(key + " is a " + (name ? std::string(name) : std::to_string(type)) + " array");
}

}  // namespace Vintrel::Stowell
