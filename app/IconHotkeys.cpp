// IconHotkeys: one hook per context.
#include "app/IconHotkeys.h"

#include "engine/core/Context.h"

namespace {
const engine::PerContext<IconHotkeys> gHotkeys;
}  // namespace

IconHotkeys& IconHotkeys::Current() { return gHotkeys.get(); }
