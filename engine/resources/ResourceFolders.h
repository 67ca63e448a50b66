// Where the resource folders are: the installed one beside the executable (bin/../share/soundboard,
// so that any install prefix works), else the folders compiled into a build-tree binary (the source
// tree's resources/ and the build's generated/). Pure file-system checks; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A folder the runtime can take as its only resource root: a directory holding scenes/.
bool IsResourceFolder(const std::filesystem::path& folder);

// Why `folder` cannot be a resource folder ("... is not a folder", "... holds no scenes/ folder"),
// or nothing when it can.
std::optional<std::string> ResourceFolderProblem(const std::filesystem::path& folder);

// The folder `relative` (e.g. "../share/soundboard") from the folder of `executable`, when it is a
// resource folder.
std::optional<std::filesystem::path> InstalledResourceFolder(const std::filesystem::path& executable,
                                                             const std::filesystem::path& relative);

// The installed folder of the running executable (/proc/self/exe) when there is one, else
// `buildTreeRoots`.
std::vector<std::string> LocateResourceRoots(const std::filesystem::path& installedRelative,
                                             const std::vector<std::string>& buildTreeRoots);

}  // namespace engine
