// Registers the ad manager and the ad components with the type registry, so that scene files can
// name them. Idempotent; call once at start-up.
#pragma once

void RegisterAdTypes();
