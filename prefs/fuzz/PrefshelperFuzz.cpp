// Feeds arbitrary stored texts to every reader of the preferences helper. A reader may reject
// the entry (and log) but must not crash, read out of bounds or allocate by an unchecked count;
// an entry a numeric or boolean reader accepts must be written back as the same text.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "prefs/Prefshelper.h"

using Vintrel::Stowell::Prefshelper;

namespace {

struct World {
  engine::Context context;
  std::unique_ptr<engine::PreferenceStore> store = engine::PreferenceStore::InMemory();
  World() {
    engine::Log::SetLevel(engine::LogLevel::Off);
    context.Provide(store.get());
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// A reader that accepted the entry must write it back unchanged: its record is canonical. The
// little-endian host's direct copy and the element-by-element path must read the same values.
template <class Read, class Write>
void RoundTrip(engine::PreferenceStore& store, const std::string& entry, Read read, Write write) {
  Prefshelper::SetHostByteOrder(std::endian::big);
  const auto portable = read("k");
  Prefshelper::SetHostByteOrder(std::endian::native);
  const auto values = read("k");
  // Compared as bytes: a NaN read back is not equal to itself.
  Check(values.size() == portable.size() &&
        (values.empty() || std::memcmp(values.data(), portable.data(), values.size() * sizeof(values[0])) == 0));
  if (values.empty()) return;
  Check(write("again", values));
  Check(store.GetString("again") == entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  auto& store = *world.store;
  const std::string entry(reinterpret_cast<const char*>(data), size);
  store.SetString("k", entry);
  store.CommitPending();

  RoundTrip(
      store, entry, [](const std::string& k) { return Prefshelper::GetIntArray(k); },
      [](const std::string& k, const auto& v) { return Prefshelper::SetIntArray(k, v); });
  RoundTrip(
      store, entry, [](const std::string& k) { return Prefshelper::GetFloatArray(k); },
      [](const std::string& k, const auto& v) { return Prefshelper::SetFloatArray(k, v); });
  RoundTrip(
      store, entry, [](const std::string& k) { return Prefshelper::GetVector2Array(k); },
      [](const std::string& k, const auto& v) { return Prefshelper::SetVector2Array(k, v); });
  RoundTrip(
      store, entry, [](const std::string& k) { return Prefshelper::GetVector3Array(k); },
      [](const std::string& k, const auto& v) { return Prefshelper::SetVector3Array(k, v); });
  RoundTrip(
      store, entry, [](const std::string& k) { return Prefshelper::GetQuaternionArray(k); },
      [](const std::string& k, const auto& v) { return Prefshelper::SetQuaternionArray(k, v); });
  RoundTrip(
      store, entry, [](const std::string& k) { return Prefshelper::GetColorArray(k); },
      [](const std::string& k, const auto& v) { return Prefshelper::SetColorArray(k, v); });

  const auto bools = Prefshelper::GetBoolArray("k");
  Check(bools.size() <= static_cast<std::size_t>(Prefshelper::kMaxBoolCount));

  // Texts read back are valid UTF-8 within the limit, so they store and read back as themselves.
  const auto texts = Prefshelper::GetStringArray("k");
  if (Prefshelper::SetStringArray("again", texts)) Check(Prefshelper::GetStringArray("again") == texts);

  Prefshelper::ShowArrayType("k");
  Prefshelper::GetVector2("k", {1, 1});
  Prefshelper::GetVector3("k");
  Prefshelper::GetQuaternion("k");
  Prefshelper::GetColor("k");
  return 0;
}
