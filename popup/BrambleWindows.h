// The pop-up window in the Windows look (template "Vintrel/Bramble/BrambleWindows"). It behaves
// exactly as every BrambleWindow; only its type differs, so that each template names its own.
// Main thread only.
#pragma once

#include "popup/BrambleWindow.h"

class BrambleWindows : public Vintrel::Bramble::Core::BrambleWindow {};
