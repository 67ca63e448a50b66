// The engine's log: one line per message on standard error through spdlog, at information
// or error level (debug for tracing), control bytes escaped (engine/core/PrintableText). A capture
// can be switched on so that tests read back what was logged, as it was given. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Error, Off };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Debug(std::string_view text);
  static void Info(std::string_view text);
  static void Error(std::string_view text);

  static void SetLevel(LogLevel level);
  // True when a message at `level` would be printed or captured: callers skip building costly
  // messages (per-frame tracing) when it is not.
  static bool Enabled(LogLevel level);
  // Parses "debug", "info", "error", "off"; false for anything else.
  static bool ParseLevel(std::string_view name, LogLevel& out);

  // Capture for tests: every message at or above Debug is kept until cleared.
  static void StartCapture();
  static void StopCapture();
  static std::vector<LogLine> Captured();
  static bool Contains(std::string_view fragment);
  static void ClearCaptured();
};

}  // namespace engine
