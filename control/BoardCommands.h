// The control commands carried out on the live board, on the main thread (a frame's posted
// callbacks): play an icon's sound as a tap that skips the interstitial draw, as the icon's settings
// say (its re-tap mode and volume, ButtonSoundEffect::PlayIconClip; the icon spins when it is on
// the grid and a play starts; one that is not, in the favourites view say, plays from its template,
// or on a folder board from the board's model, its header opened then if it was not yet), stop every
// play of one icon's sound, stop every sound effect and the music, list the board's icons in order
// (a folder board's labels, the built-in board's icon names; list-keys their keys), and toggle a
// favourite as a hold does (the "Success" pop-up, the save, the favourites grid rebuilt on a
// removal). A command names an icon by its key or by its whole shown label (one set in the icon's
// settings replaces its own, see app/IconLabel.h): a key wins, and a label that
// several icons share (two tabs) answers "ambiguous" with their keys. A name the board does not
// know answers "unknown". A play while the run's sound card is gone, with no output to move to,
// answers an error that says so. `show` brings the window to the front (a run without a window
// answers an error that says so); `open FOLDER` checks that the folder (an absolute path) makes a
// board, answers, and hands it to the run's BoardOpening, which ends the run and starts the folder's
// board in this process (the folder of the board shown already is only brought to the front). Main
// thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/client/ControlProtocol.h"

namespace control {

// How the run on this context opens another folder's board in its place: the app provides it on
// the context for the run's life; without it `open` is refused.
struct BoardOpening {
  std::optional<std::filesystem::path> shown;  // the folder of the board shown; none: the built-in board
  std::function<void(const std::filesystem::path& folder)> open;  // ends the run, then the folder's board starts
};

// The remote page's link with its token, for `remote-page`: the app provides it on the context while
// the page can be on; without it, or while it answers "", the page is off.
struct RemotePageLink {
  std::function<std::string()> url;
};

Reply RunBoardCommand(const Request& request);

// What `list` shows: a folder board's labels, the built-in board's icon names; a label set in an
// icon's settings in place of either. In the order of BoardIconNames.
std::vector<std::string> BoardLabels();
// How far the newest play of the icon `key` has run, 0..1, for an icon on the grid or in a folder
// board's model; none while it does not play.
std::optional<float> IconProgress(const std::string& key);

// The icon names of the board on "MainUI", in order; empty without one.
std::vector<std::string> BoardIconNames();
// Plays the icon of key `name` (no label) of the board; false (nothing played) when the board has no such icon.
bool PlayIcon(const std::string& name);

// How many commands that act on the board (play, stop, stop-all, favourite) ran in this context with an
// "ok"; `list` and refused requests do not count. Scripts wait on it (await-command).
std::int64_t BoardCommandsActed();

}  // namespace control
