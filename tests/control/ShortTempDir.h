// A scratch folder with a short name (/tmp/sbc-XXXXXX), for sockets: a socket's whole path must
// fit in about a hundred bytes, which the test-named TempDir does not. Removed when it goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class ShortTempDir {
 public:
  ShortTempDir() {
    std::string pattern = "/tmp/sbc-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ShortTempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ShortTempDir(const ShortTempDir&) = delete;
  ShortTempDir& operator=(const ShortTempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
