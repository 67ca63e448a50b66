// Prefshelper, the preferences helper: typed values and whole arrays kept in the engine's
// preference store (the current context's), which holds only 32-bit integers and texts.
// Booleans and 64-bit integers become plain integers; vectors, quaternions, colours and arrays
// become one text entry each: a Base64 record that opens with a type byte and keeps every number
// little-endian whatever the host's byte order. A text array is a Base64 header of lengths in
// UTF-16 code units, a "|" and the texts themselves.
//
// Main thread only: the array operations share a cursor and a scratch block kept on the engine
// context, so they are not re-entrant. Problems with stored entries are logged at error level,
// never thrown; a missing key is no problem and reads as the neutral value.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/Math.h"

namespace engine {
class PreferenceStore;
}

namespace Vintrel::Stowell {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

class Prefshelper {
 public:
  Prefshelper() = default;

  // ---- Single values ----

  // 1 or 0 as an integer; false (nothing logged) when the store refuses the write.
  static bool SetBool(const std::string& name, bool value);
  // True exactly when the integer under `name` is 1; a missing key reads as 0 (or as 1 when
  // `defaultValue` is true).
  static bool GetBool(const std::string& name);
  static bool GetBool(const std::string& name, bool defaultValue);

  // Two integers, key + "_lowBits" (written first) and key + "_highBits". A store error is
  // thrown to the caller, and when the second write fails the low half stays written.
  static void SetLong(const std::string& key, std::int64_t value);
  // A missing half reads as 0, or as the matching half of `defaultValue`.
  static std::int64_t GetLong(const std::string& key);
  static std::int64_t GetLong(const std::string& key, std::int64_t defaultValue);

  // Each stored as a Float array record under the key itself (so GetFloatArray reads it and the
  // Vector2/... array readers reject it). Readers that find fewer floats than they need, or an
  // entry they cannot read, give the fallback: (0, 0), (0, 0, 0), identity, (0, 0, 0, 0). The
  // overloads with a default give it only when the key is missing.
  static bool SetVector2(const std::string& key, Vector2 vector);
  static Vector2 GetVector2(const std::string& key, Vector2 defaultValue);
  static bool SetVector3(const std::string& key, Vector3 vector);
  static Vector3 GetVector3(const std::string& key);
  static Vector3 GetVector3(const std::string& key, Vector3 defaultValue);
  static bool SetQuaternion(const std::string& key, Quaternion vector);
  static Quaternion GetQuaternion(const std::string& key);
  static Quaternion GetQuaternion(const std::string& key, Quaternion defaultValue);
  static bool SetColor(const std::string& key, Color color);
  static Color GetColor(const std::string& key);
  static Color GetColor(const std::string& key, Color defaultValue);

  // ---- Arrays ----
  // Writers return true when the entry was stored, false when the store refused it. Readers
  // return an empty array for a missing key or an entry they cannot read (logged); the overloads
  // with (defaultValue, defaultSize) give defaultSize copies of defaultValue only when the key is
  // missing (a negative size counts as 0).

  static bool SetIntArray(const std::string& key, std::span<const std::int32_t> intArray);
  static std::vector<std::int32_t> GetIntArray(const std::string& key);
  static std::vector<std::int32_t> GetIntArray(const std::string& key, std::int32_t defaultValue, int defaultSize);

  static bool SetFloatArray(const std::string& key, std::span<const float> floatArray);
  static std::vector<float> GetFloatArray(const std::string& key);
  static std::vector<float> GetFloatArray(const std::string& key, float defaultValue, int defaultSize);

  static bool SetVector2Array(const std::string& key, std::span<const Vector2> vector2Array);
  static std::vector<Vector2> GetVector2Array(const std::string& key);
  static std::vector<Vector2> GetVector2Array(const std::string& key, Vector2 defaultValue, int defaultSize);

  static bool SetVector3Array(const std::string& key, std::span<const Vector3> vector3Array);
  static std::vector<Vector3> GetVector3Array(const std::string& key);
  static std::vector<Vector3> GetVector3Array(const std::string& key, Vector3 defaultValue, int defaultSize);

  static bool SetQuaternionArray(const std::string& key, std::span<const Quaternion> quaternionArray);
  static std::vector<Quaternion> GetQuaternionArray(const std::string& key);
  static std::vector<Quaternion> GetQuaternionArray(const std::string& key, Quaternion defaultValue, int defaultSize);

  static bool SetColorArray(const std::string& key, std::span<const Color> colorArray);
  static std::vector<Color> GetColorArray(const std::string& key);
  static std::vector<Color> GetColorArray(const std::string& key, Color defaultValue, int defaultSize);

  static bool SetBoolArray(const std::string& key, const std::vector<bool>& boolArray);
  static std::vector<bool> GetBoolArray(const std::string& key);
  static std::vector<bool> GetBoolArray(const std::string& key, bool defaultValue, int defaultSize);

  // Each text at most 255 UTF-16 code units. An absent entry (or an over-long text) is logged and
  // nothing is written: the previous entry under `key` stays.
  static bool SetStringArray(const std::string& key, std::span<const std::optional<std::string>> stringArray);
  static bool SetStringArray(const std::string& key, std::span<const std::string> stringArray);
  static std::vector<std::string> GetStringArray(const std::string& key);
  static std::vector<std::string> GetStringArray(const std::string& key, const std::string& defaultValue,
                                                 int defaultSize);

  // Logs at information level which kind of array the entry under `key` holds.
  static void ShowArrayType(const std::string& key);

  // The byte order the records are built from: the host's, unless a test sets the other one so the
  // big-endian mapping runs here too. Records are little-endian either way.
  static std::endian HostByteOrder();
  static void SetHostByteOrder(std::endian order);

  // Largest element count a boolean record may claim; a larger (or negative) one is corrupt.
  static constexpr std::int32_t kMaxBoolCount = 1 << 24;
  // Longest text of a text array, in UTF-16 code units.
  static constexpr std::size_t kMaxStringUnits = 255;

 private:
  enum class ArrayType : std::uint8_t {
    Float = 0,
    Int32 = 1,
    Bool = 2,
    String = 3,
    Vector2 = 4,
    Vector3 = 5,
    Quaternion = 6,
    Color = 7,
  };

  // The working state of one array write or read, set by Initialize. byteBlock holds one 32-bit
  // value in the host's byte order.
  struct State {
    std::int32_t endianDiff1 = 0;
    std::int32_t endianDiff2 = 0;
    std::int32_t idx = 0;
    std::optional<std::array<std::uint8_t, 4>> byteBlock;
    std::endian hostOrder = std::endian::native;
  };
  static engine::PerContext<State> state;

  static const char* Name(ArrayType type);
  static Vector2 GetVector2(const std::string& key);
  static void SplitLong(std::int64_t input, std::int32_t& lowBits, std::int32_t& highBits);

  // The current context's store; null (logged) when it has none.
  static engine::PreferenceStore* Store();
  // Whether the store holds `key`; the default overloads answer their default when it does not.
  static bool HasStored(const std::string& key);
  static State& Initialize();
  // Stores the Base64 of `head` followed by `body`.
  static bool SaveBytes(const std::string& key, std::span<const std::uint8_t> head,
                        std::span<const std::uint8_t> body = {});
  // Decodes the entry under `key`; none (logged as corrupt) when it is not Base64.
  static std::optional<std::vector<std::uint8_t>> LoadBytes(const std::string& key);

  template <class T, class Convert>
  static bool SetValue(const std::string& key, std::span<const T> array, ArrayType arrayType, int vectorNumber,
                       Convert convert);
  template <class T, class Convert>
  static void GetValue(const std::string& key, std::vector<T>& list, ArrayType arrayType, int vectorNumber,
                       Convert convert);
  template <class T>
  static void GetAsInMemory(const engine::PreferenceStore& store, const std::string& key, std::vector<T>& list,
                            ArrayType arrayType);
  template <class Get>
  static bool WriteStringArray(const std::string& key, std::size_t n, Get get);
  template <class T>
  static std::vector<T> GetWithDefault(const std::string& key, std::vector<T> (*read)(const std::string&),
                                       const T& defaultValue, int defaultSize);

  static void ConvertTo4Bytes(State& s, std::uint8_t* bytes);
  static void ConvertFrom4Bytes(State& s, const std::uint8_t* bytes);
  static void ConvertInt32ToBytes(State& s, std::int32_t i, std::uint8_t* bytes);
  static void ConvertFloatToBytes(State& s, float f, std::uint8_t* bytes);
  static std::int32_t ConvertBytesToInt32(State& s, const std::uint8_t* bytes);
  static float ConvertBytesToFloat(State& s, const std::uint8_t* bytes);
};

}  // namespace Vintrel::Stowell
