// The data folder's lock, and the hand-over of a start to the board that holds it.
#include "main/InstanceHandOver.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

#include "control/client/ControlClient.h"
#include "main/ControlCommand.h"

namespace soundboard {
namespace {

using Clock = std::chrono::steady_clock;

// How long a start waits, in all, for the board on its data folder to take it: long enough for a
// board that is still starting to begin listening, short enough that nobody waits for a hung one.
constexpr std::chrono::milliseconds kHandOverTime{5000};
// Between two tries while the lock's holder does not listen yet.
constexpr std::chrono::milliseconds kRetryPause{100};

std::string WhatWasAsked(const control::Request& request) {
  return request.verb == control::Verb::Open ? "open the board of " + request.name : "bring its window to the front";
}

}  // namespace

std::optional<control::Request> HandOverRequest(const CommandLine& cmd) {
  if (!cmd.handsOver) return std::nullopt;
  if (!cmd.board) return control::Request{control::Verb::Show, {}};
  std::error_code ec;
  auto folder = std::filesystem::canonical(*cmd.board, ec);
  if (ec) folder = std::filesystem::absolute(*cmd.board, ec).lexically_normal();
  return control::Request{control::Verb::Open, folder.string()};
}

InstanceStart LockOrHandOver(const CommandLine& cmd, const std::string& dataDir, const Environment& env,
                             std::ostream& out, std::ostream& err) {
  const auto deadline = Clock::now() + kHandOverTime;
  const auto request = HandOverRequest(cmd);
  const auto folder = control::CanonicalDataDir(dataDir).string();
  for (;;) {
    std::string inUse;
    try {
      return {std::make_unique<engine::DataFolderLock>(dataDir), 0};
    } catch (const engine::DataFolderInUse& e) {
      inUse = e.what();
    }
    if (!request) {
      err << inUse << "; control commands reach it (soundboard --data-dir " << dataDir << " play NAME)\n";
      return {nullptr, 1};
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const auto result =
        control::SendRequest(ControlSocketFor(dataDir, env).socket, *request, std::max(left, kRetryPause));
    using Kind = control::ClientResult::Kind;
    if (result.kind == Kind::Answered && result.reply.status == control::ReplyStatus::Ok) {
      out << "instance: handed over to the soundboard running on the data folder " << folder << ": "
          << WhatWasAsked(*request) << std::endl;
      return {nullptr, 0};
    }
    if (result.kind == Kind::Answered) {
      const auto& fields = result.reply.fields;
      err << "instance: the soundboard running on the data folder " << folder << " cannot " << WhatWasAsked(*request)
          << ": " << (fields.empty() ? "no reason given" : fields.back()) << '\n';
      return {nullptr, 1};
    }
    if (result.kind == Kind::Failed) {
      err << "instance: the soundboard running on the data folder " << folder << " does not answer (" << result.problem
          << "); end it, or wait and start again\n";
      return {nullptr, 1};
    }
    // No board listens: the holder is starting (it listens once its board is up), or is no board.
    if (Clock::now() + kRetryPause >= deadline) {
      err << "instance: " << inUse << ", but no board answers on its control socket (" << result.problem
          << "); end that process, or start again once it has gone\n";
      return {nullptr, 1};
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace soundboard
