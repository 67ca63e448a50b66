// Registers the privacy and analytics components with the type registry; idempotent.
#pragma once

void RegisterServicesTypes();
