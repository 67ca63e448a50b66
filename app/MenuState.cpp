// MenuState: one flag per context.
#include "app/MenuState.h"

#include "engine/core/Context.h"

namespace {
const engine::PerContext<bool> gMenuOpen{false};
}  // namespace

bool OurMenuOpen() { return gMenuOpen.get(); }
void SetOurMenuOpen(bool open) { gMenuOpen = open; }
