// A board made from a folder of the person's own sounds, on top of the built-in board's scene and
// code paths. Three entry points:
//  - LoadFolderBoard builds the board from a listing: every file's clip is opened (a file the clip
//    loader cannot read is logged with its reason and left out), each icon gets a template made
//    from board/FolderIcon ("Buttons/" + key, like the built-in icons), and the built-in scene is
//    loaded with the folder's names, its title and a tab bar; favourites are kept under the
//    folder's own key prefix.
//  - RefreshFolderBoard hands a new listing of the same folder to the running board, keeping its
//    favourites and the person's view (tab, favourites view, scroll).
//  - OpenBoardClip is the one place where an icon's clip is opened from its file.
// Nothing is ever written into the folder. Main thread only.
#pragma once

#include <memory>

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
// kMaxClipSeconds.
std::shared_ptr<engine::AudioClip> OpenBoardClip(const BoardFile& file, int sampleRate);

// Unloads the current scene and loads the board of `listing` on the current runtime, whose
// `resources` hold the built-in scene and templates. Throws engine::SceneFileError or
// engine::ResourceError when the built-in parts cannot be used.
void LoadFolderBoard(const BoardListing& listing, engine::Resources& resources);

// Provides the templates and clips of `listing` that the running board lacks (files that are new
// or changed since they were opened) and hands its tabs and icons to the board's BoardTabs. Logs
// and does nothing when no folder board is running.
void RefreshFolderBoard(const BoardListing& listing);

}  // namespace board
