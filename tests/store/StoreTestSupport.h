// Helpers for the preference store tests: a scratch folder per test, a log capture and a raw
// SQLite connection that plays "another process" (locks, inspection, hand-made files). Test
// thread only.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace storetest {

// A fresh folder under the system temp dir, removed after the test.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("soundboard_store");
    dir_ = scratch_->path();
  }
  void TearDown() override { scratch_.reset(); }
  std::string File(const std::string& name) const { return scratch_->File(name); }

  std::optional<testsupport::TempDir> scratch_;
  std::filesystem::path dir_;
};

// Keeps what the engine logs while it lives; the lines at error level are read with Errors().
class LogCapture : public testsupport::LogCapture {
 public:
  static std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& line : engine::Log::Captured())
      if (line.level == engine::LogLevel::Error) out.push_back(line.text);
    return out;
  }
};

// The file's bytes; empty for a missing file or a directory.
inline std::string ReadBytes(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A plain SQLite connection to a store file, independent of the store under test.
class RawDb {
 public:
  explicit RawDb(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string text = error != nullptr ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + text);
    }
  }

  // The first column of the first row, as text.
  std::string Query(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    std::string result;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return result;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace storetest
