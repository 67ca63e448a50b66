// A scratch folder for one test, removed (with its write permission restored) when the object
// goes. By default it is named after the running test, cut short so that a socket a few folders
// below it still fits a socket address; TempName::Short gives /tmp/sb-XXXXXX for sockets right in
// it or deep below it. Single-threaded test use.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testsupport {

enum class TempName { AfterTheTest, Short };

class TempDir {
 public:
  explicit TempDir(TempName name = TempName::AfterTheTest) : TempDir("sb", name) {}
  explicit TempDir(const std::string& prefix, TempName name = TempName::AfterTheTest) {
    if (name == TempName::Short) {
      std::string pattern = "/tmp/sb-XXXXXX";
      if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder in /tmp");
      path_ = pattern;
      return;
    }
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string label = prefix + "_" + (info ? std::string(info->test_suite_name()) + "_" + info->name() : "test");
    for (char& c : label)
      if (c == '/') c = '_';
    // A runtime folder below it must still hold "soundboard/board-<16 hex>.sock" in 107 bytes.
    label.resize(std::min<std::size_t>(label.size(), kLabelLength));
    path_ = std::filesystem::temp_directory_path() /
            (label + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder; nothing is created for it.
  std::string File(const std::string& relative) const { return (path_ / relative).string(); }

 private:
  static constexpr std::size_t kLabelLength = 40;
  std::filesystem::path path_;
};

}  // namespace testsupport
