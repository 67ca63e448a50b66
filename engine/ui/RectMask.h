// Marks its object's rect as a clipping viewport: descendants are drawn and hit only inside it
// (and inside every other mask above them). A disabled mask clips nothing. Main thread only.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class RectMask : public Behaviour {};

}  // namespace engine
