// spdlog-backed implementation of the engine log, with an in-memory capture for tests.
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>

#include "engine/core/PrintableText.h"

namespace engine {
namespace {

// Debug, Info and Error all funnel into Write, which first stores the raw text in the capture list
// if capturing is on, then sends an escaped copy to the spdlog logger, which applies its own
// level. One LogState, built on first use, is shared by all callers. Its mutex guards the capture
// flag and list; the logger is used outside it and relies on spdlog's own thread safety.
struct LogState {
  std::mutex mutex;
  bool capturing = false;
  std::vector<LogLine> captured;
  std::shared_ptr<spdlog::logger> logger;

  LogState() {
    logger = std::make_shared<spdlog::logger>("soundboard", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    logger->set_pattern("%^[%l]%$ %v");
    logger->set_level(spdlog::level::info);
  }
};

LogState& State() {
  static LogState state;
  return state;
}

void Write(LogLevel level, std::string_view text) {
  auto& s = State();
  {
    // The lock covers just the capture and is released before the slower write to standard error.
    // No level is checked here, so a Debug message is captured even while the logger is set to
    // Info.
    std::lock_guard lock(s.mutex);
    if (s.capturing) s.captured.push_back({level, std::string(text)});
  }
  // One message is one line, and a name in it cannot drive the terminal.
  const std::string line = PrintableText(text);
  switch (level) {
    // The text is passed as an argument to "{}", so braces inside a message are printed and not
    // parsed as a format.
    case LogLevel::Debug: s.logger->debug("{}", line); break;
    case LogLevel::Info: s.logger->info("{}", line); break;
    case LogLevel::Error: s.logger->error("{}", line); break;
    case LogLevel::Off: break;
  }
}

}  // namespace

void Log::Debug(std::string_view text) { Write(LogLevel::Debug, text); }
void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::SetLevel(LogLevel level) {
  // Indexed by the numeric value of LogLevel, so the entries must keep the enum's order: Error is
  // 2 and picks err.
  static constexpr spdlog::level::level_enum kMap[] = {spdlog::level::debug, spdlog::level::info, spdlog::level::err,
                                                       spdlog::level::off};
  State().logger->set_level(kMap[static_cast<int>(level)]);
}

bool Log::Enabled(LogLevel level) {
  auto& s = State();
  // Off must return before the lookup: its value is 3 and the table below has entries 0 to 2.
  if (level == LogLevel::Off) return false;
  static constexpr spdlog::level::level_enum kMap[] = {spdlog::level::debug, spdlog::level::info, spdlog::level::err};
  if (s.logger->should_log(kMap[static_cast<int>(level)])) return true;
  std::lock_guard lock(s.mutex);
  return s.capturing;
}

// Names match exactly, in lower case; on false, `out` keeps its old value.
bool Log::ParseLevel(std::string_view name, LogLevel& out) {
  if (name == "debug") out = LogLevel::Debug;
  else if (name == "info") out = LogLevel::Info;
  else if (name == "error") out = LogLevel::Error;
  else if (name == "off") out = LogLevel::Off;
  else return false;
  return true;
}

void Log::StartCapture() {
  std::lock_guard lock(State().mutex);
  State().capturing = true;
}

// Lines already captured stay readable until ClearCaptured.
void Log::StopCapture() {
  std::lock_guard lock(State().mutex);
  State().capturing = false;
}

std::vector<LogLine> Log::Captured() {
  std::lock_guard lock(State().mutex);
  return State().captured;
}

bool Log::Contains(std::string_view fragment) {
  std::lock_guard lock(State().mutex);
  for (const auto& line : State().captured)
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

void Log::ClearCaptured() {
  std::lock_guard lock(State().mutex);
  State().captured.clear();
}

}  // namespace engine
