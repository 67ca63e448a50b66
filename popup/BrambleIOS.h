// The pop-up window in the iOS look (template "Vintrel/Bramble/BrambleIOS"). It behaves exactly
// as every BrambleWindow; only its type differs, so that each template names its own.
// Main thread only.
#pragma once

#include "popup/BrambleWindow.h"

class BrambleIOS : public Vintrel::Bramble::Core::BrambleWindow {};
