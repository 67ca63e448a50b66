// The soundboard program as a whole: picks the run mode from the command line and the environment,
// builds the Runtime, loads the scene, runs the window loop (or a script in the window) or the
// headless loop (a script or 10 s of game time), takes the final screenshot and completes the WAV.
// main() only forwards to RunProgram. Main thread only; one run at a time.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Runtime.h"
#include "main/CommandLine.h"

namespace soundboard {

// What a run will do, decided before anything is built.
struct RunPlan {
  bool window = false;                    // a window on the display (falls back to headless if it cannot open)
  std::optional<std::string> notice;      // printed first (why the run is headless)
  std::optional<std::string> scriptFile;  // the script to run; none: 10 s of game time
  std::optional<std::string> audioOut;    // the WAV written as the run mixes
};

// --headless: the given script and audio file. A display: a window with the given script (if any)
// and audio file (if any). No display: a notice, the given script or else the demo script of the
// resources, and the given audio file or else the default demo audio path; for a folder's board
// (--board) only what was asked for, since the demo script taps the built-in board. Throws
// std::runtime_error when the demo script or a default path cannot be found.
RunPlan PlanRun(const CommandLine& cmd, const Environment& env);

// The resource folders of a run: the --resources folder alone, else the built-in resource roots.
std::vector<std::string> ResourceRoots(const CommandLine& cmd);

// scripts/demo.txt in the resource roots. Throws std::runtime_error when absent.
std::string LocateDemoScript(const std::vector<std::string>& roots = engine::Runtime::BuiltInResourceRoots());

// ads/network.json in the resource roots. Throws std::runtime_error when absent.
std::string LocateAdSettings(const std::vector<std::string>& roots = engine::Runtime::BuiltInResourceRoots());

// A file of the resource roots (e.g. "services/settings.json"). Throws std::runtime_error naming
// `what` when absent.
std::string LocateResource(const std::string& relative, const std::string& what,
                           const std::vector<std::string>& roots = engine::Runtime::BuiltInResourceRoots());

// Ends the run at the end of this frame as a quit does; the process then becomes the run of
// `folder`'s board (RunProgram: execv of itself with ArgumentsForBoard), so that everything chosen
// per board at the start (favourites, icon settings, hotkeys, window title and place, loudness) is
// that board's. A folder dropped on the window, the control command `open` (a second start with a
// folder) and the desktop's recent boards all open a board this way. Main thread, during a run.
void OpenBoardInThisProcess(const std::filesystem::path& folder);
// The folder OpenBoardInThisProcess asked for in this run; none when it asked for none.
std::optional<std::string>& NextBoard();

// Runs the program; answers the exit code (0 ended or quit, 1 fatal, 2 bad script or command
// line, 3 failed expectation). Messages for a person go to `out`, errors to `err`.
// `nextBoard`, when given, receives the folder whose board the run asked to go on with (a folder
// dropped on the window), once the run has ended.
int RunProgram(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err,
               std::optional<std::string>* nextBoard = nullptr);
// The command line `args` (argv[0] first) of a run that goes on with the board of `folder`: the
// same options but the board, scene and script, and --board=FOLDER.
std::vector<std::string> ArgumentsForBoard(const std::vector<std::string>& args, const std::string& folder);
// Parses the command line, then RunProgram with the process environment and standard streams; a
// run that asks to go on with another folder's board is followed by that run, in this process
// (execv of the same program with ArgumentsForBoard).
int RunProgram(int argc, const char* const* argv);

}  // namespace soundboard
