// One client of the control socket: the per-client state of its one request and reply. It reads
// the request line without blocking (up to kMaxLineBytes), answers a line it cannot take itself
// ("error ..."), waits for the board's reply to a request, writes it without blocking and is then
// done; the server closes it then, or when its deadline passes while it reads or writes. Owned and
// used by ControlServer on the I/O loop's thread only (and by its destructor once the loop has let
// go of it).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "control/ControlRequest.h"
#include "engine/platform/IoLoop.h"

namespace control {

class ControlConnection {
 public:
  using Clock = std::chrono::steady_clock;
  enum class State { Reading, Waiting, Writing, Done };

  // Takes `fd` (non-blocking), closed when the connection goes; `deadline` bounds the reading.
  ControlConnection(int fd, Clock::time_point deadline);
  ~ControlConnection();
  ControlConnection(const ControlConnection&) = delete;
  ControlConnection& operator=(const ControlConnection&) = delete;

  // Takes what the client sent. A complete request line is returned (the connection then waits for
  // its reply); a line that is no request, or too long, is answered here. A close or a failure ends
  // the connection (a line cut short by a close is no request).
  std::optional<Request> Read(std::chrono::milliseconds replyTimeout);
  // The board's reply, written from now on, within `replyTimeout`.
  void Answer(const Reply& reply, std::chrono::milliseconds replyTimeout);
  // Writes what it can of the reply; done once it is all out or the client has gone.
  void Write();
  // The client hung up while its request waited for the board.
  void HangUp() { state_ = State::Done; }
  // Says so once the deadline has passed while reading or writing.
  bool Expired(Clock::time_point now) const { return state_ != State::Waiting && now >= deadline_; }

  int fd() const { return fd_; }
  State state() const { return state_; }
  Clock::time_point deadline() const { return deadline_; }
  // What the I/O loop waits for on it in its state (IoEvent bits).
  unsigned WantedEvents() const;

  // Set by the server: the ticket of the request it waits on, its I/O loop source.
  std::uint64_t ticket = 0;
  engine::IoLoop::SourceId source = 0;

 private:
  // A complete line, or one that can no longer be: a problem answered, or a request.
  std::optional<Request> TakeLine(std::chrono::milliseconds replyTimeout);

  int fd_;
  State state_ = State::Reading;
  std::string in_;
  std::string out_;
  Clock::time_point deadline_;
};

}  // namespace control
