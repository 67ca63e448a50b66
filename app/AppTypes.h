// Registers the app's components (and the libraries they use) with the type registry, so that
// scene files can name them. Idempotent; call once at start-up.
#pragma once

void RegisterAppTypes();
