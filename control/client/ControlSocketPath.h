// Where a board's control socket lives: in the user's runtime folder ($XDG_RUNTIME_DIR), in a
// folder "soundboard" of mode 0700, one socket per data folder, named from a hash of the data
// folder's canonical path ("board-<16 hex digits>.sock"), so that `soundboard --data-dir DIR play`
// finds the board started with `--data-dir DIR`. Without a usable runtime folder (unset, relative,
// not ours or open to others) the folder is soundboard-<uid> in the temporary folder ($TMPDIR, else
// /tmp), made 0700 and checked to be ours; the notice says so. Any thread; values and file system
// checks only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace control {

struct SocketLocation {
  std::filesystem::path folder;
  std::filesystem::path socket;
  std::string notice;  // why the runtime folder was not used; empty when it was
};

// The canonical form of `dataDir` (as far as it exists: the rest as written, made absolute).
std::filesystem::path CanonicalDataDir(const std::filesystem::path& dataDir);
// FNV-1a over the canonical path's text, as 16 hex digits.
std::string DataDirHash(const std::filesystem::path& canonicalDataDir);

// The location for `dataDir` with `runtimeDir` ($XDG_RUNTIME_DIR, none when unset) and `tempDir`
// (the temporary folder). Nothing is made.
SocketLocation LocateSocket(const std::filesystem::path& dataDir, const std::optional<std::string>& runtimeDir,
                            const std::filesystem::path& tempDir);

// Makes the location's folder (0700) when it is missing and checks that it is a real folder (no
// symbolic link) of this user that no one else may enter. Throws std::runtime_error naming it.
void PrepareSocketFolder(const SocketLocation& location);

}  // namespace control
