// A board made from a folder of the person's own sounds, on top of the built-in board's scene and
// code paths. Three entry points:
//  - LoadFolderBoard builds the board from a listing: the built-in scene is loaded with the
//    folder's names, its title, a tab bar and the grid of BoardGrid, which shows the labels at once
//    and opens the files' headers on its workers (a file the clip loader cannot read is logged with
//    its reason and leaves the board); favourites are kept under the folder's own key prefix.
//  - RefreshFolderBoard hands a new listing of the same folder to the running board, keeping its
//    favourites and the person's view (tab, favourites view, scroll).
//  - OpenBoardClip is the one place where an icon's clip is opened from its file.
// Nothing is ever written into the folder. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/BoardListing.h"

namespace engine {
class AudioClip;
class Resources;
}  // namespace engine

namespace board {

// The longest file a board takes: clips are decoded whole into memory.
inline constexpr double kMaxClipSeconds = 600.0;

// Opens `file`'s clip at `sampleRate` (its header only; the decode follows on a worker). Throws
// engine::AudioClipError naming the file and the reason, also for a file longer than
// kMaxClipSeconds. Any thread.
std::shared_ptr<engine::AudioClip> OpenBoardClip(const BoardFile& file, int sampleRate);

// The resource path under which the clip of the icon `key` is provided.
std::string BoardClipPath(const std::string& key);

// Unloads the current scene and loads the board of `listing` on the current runtime, whose
// `resources` hold the built-in scene and templates. Throws engine::SceneFileError or
// engine::ResourceError when the built-in parts cannot be used.
void LoadFolderBoard(const BoardListing& listing, engine::Resources& resources);

// Hands `listing`'s files to the running board's grid (which opens again only the files that are
// new or changed, waiting a bounded while for them) and its tabs and icons to the board's
// BoardTabs. Logs and does nothing when no folder board is running.
void RefreshFolderBoard(const BoardListing& listing);

}  // namespace board
