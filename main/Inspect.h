// `soundboard inspect [--scene S] OBJECT [--set FIELD=VALUE]...`: loads the scene headless (an
// in-memory store, no frames run), prints the components of OBJECT as the inspector lays them out,
// and after edits made in memory (each calling the field's on-change method) prints them again.
// Nothing is written to a file. Main thread only.
#pragma once

#include <iosfwd>

#include "main/CommandLine.h"

namespace soundboard {

// 0 printed, 1 the scene cannot be loaded, 2 no such object, field or value.
int RunInspect(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err);

}  // namespace soundboard
