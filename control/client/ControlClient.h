// The command's end of the control socket: connect, send one request line, wait for the one
// reply line (at most `timeout`), and tell apart "no board listens" from a board that answered or
// failed to. The board's socket must belong to this user (SO_PEERCRED). Any thread; blocking.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "control/client/ControlProtocol.h"

namespace control {

struct ClientResult {
  enum class Kind { NoBoard, Answered, Failed };
  Kind kind = Kind::Failed;
  Reply reply;          // Answered
  std::string problem;  // NoBoard, Failed: what went wrong
};

ClientResult SendRequest(const std::filesystem::path& socket, const Request& request,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace control
