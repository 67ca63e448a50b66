// The slot the type registry installs itself in.
#include "engine/core/ComponentTypes.h"

namespace engine {
namespace {

const ComponentTypes* gInstalled = nullptr;

}  // namespace

const ComponentTypes* ComponentTypes::Installed() { return gInstalled; }

void ComponentTypes::Install(const ComponentTypes* types) { gInstalled = types; }

}  // namespace engine
