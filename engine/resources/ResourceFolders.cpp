// The installed resource folder is looked up through /proc/self/exe, which names the executable
// itself whatever folder the program was started from and however it was named on the command line.
#include "engine/resources/ResourceFolders.h"

namespace engine {

std::optional<std::string> ResourceFolderProblem(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return folder.string() + " is not a folder";
  if (!std::filesystem::is_directory(folder / "scenes", ec))
    return folder.string() + " holds no scenes/ folder, so it is not a resource folder";
  return std::nullopt;
}

bool IsResourceFolder(const std::filesystem::path& folder) { return !ResourceFolderProblem(folder); }

std::optional<std::filesystem::path> InstalledResourceFolder(const std::filesystem::path& executable,
                                                             const std::filesystem::path& relative) {
  if (executable.empty()) return std::nullopt;
  const auto folder = (executable.parent_path() / relative).lexically_normal();
  if (!IsResourceFolder(folder)) return std::nullopt;
  return folder;
}

std::vector<std::string> LocateResourceRoots(const std::filesystem::path& installedRelative,
                                             const std::vector<std::string>& buildTreeRoots) {
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (auto installed = InstalledResourceFolder(executable, installedRelative)) return {installed->string()};
  }
  return buildTreeRoots;
}

}  // namespace engine
