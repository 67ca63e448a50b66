// Registration of the UI components with the type registry, so that scene files can use them.
// Idempotent; call at start-up on the main thread.
#pragma once

namespace engine {

void RegisterUiTypes();

}  // namespace engine
