// The pop-up window in the Android look (template "Vintrel/Bramble/BrambleAndroid"). It behaves
// exactly as every BrambleWindow; only its type differs, so that each template names its own.
// Main thread only.
#pragma once

#include "popup/BrambleWindow.h"

namespace Vintrel::Bramble::Core {

class BrambleAndroid : public BrambleWindow {};

}  // namespace Vintrel::Bramble::Core
