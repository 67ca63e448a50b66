// One board per data folder: a start takes the data folder's lock for its run, or, while a board
// holds it, hands itself over to that board through its control socket ("show", or "open DIR") and
// ends. Only a start that asks nothing but a board (CommandLine::handsOver) is handed over; any
// other is refused as before. The round trip is bounded: a board that has the lock but does not
// listen yet (it is starting) is asked again for a few seconds, one that does not answer is named
// and the start fails. Main thread, before the run is built.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "control/client/ControlProtocol.h"
#include "engine/platform/DataFolderLock.h"
#include "main/CommandLine.h"

namespace soundboard {

// What this start asks of the board already running on its data folder: `open` with the board's
// folder made canonical (the running board has another working folder), else `show`. None when
// the command line asks for more than a board.
std::optional<control::Request> HandOverRequest(const CommandLine& cmd);

struct InstanceStart {
  std::unique_ptr<engine::DataFolderLock> lock;  // set: this start runs
  int exitCode = 0;                              // else: 0 handed over, 1 refused or not answered (reported)
};

// Locks `dataDir`, or hands the start over to its holder. Says in one line on `out` what was handed
// over, and on `err` why a start does not run. Throws std::runtime_error as DataFolderLock does
// for a lock file that cannot be used.
InstanceStart LockOrHandOver(const CommandLine& cmd, const std::string& dataDir, const Environment& env,
                             std::ostream& out, std::ostream& err);

}  // namespace soundboard
