// Reading and writing one control client, never blocking: recv/send on a non-blocking socket.
#include "control/ControlConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace control {

ControlConnection::ControlConnection(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

ControlConnection::~ControlConnection() {
  if (fd_ >= 0) close(fd_);
}

unsigned ControlConnection::WantedEvents() const {
  // Waiting asks for neither event, so bytes sent after the request line are left unread while the
  // board works on the reply.
  switch (state_) {
    case State::Reading: return engine::kIoReadable;
    case State::Writing: return engine::kIoWritable;
    default: return 0;
  }
}

std::optional<Request> ControlConnection::Read(std::chrono::milliseconds replyTimeout) {
  if (state_ != State::Reading) return std::nullopt;
  char buffer[kMaxLineBytes];
  // The space left is at least one byte, because TakeLine leaves Reading once in_ is full. A
  // result of 0 therefore means that the client closed its end.
  const ssize_t n = recv(fd_, buffer, kMaxLineBytes - in_.size(), 0);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    state_ = State::Done;
    return std::nullopt;
  }
  if (n < 0) return std::nullopt;
  in_.append(buffer, static_cast<std::size_t>(n));
  return TakeLine(replyTimeout);
}

std::optional<Request> ControlConnection::TakeLine(std::chrono::milliseconds replyTimeout) {
  const auto newline = in_.find('\n');
  if (newline == std::string::npos) {
    if (in_.size() >= kMaxLineBytes)
      Answer(Reply::Error("a request is at most " + std::to_string(kMaxLineBytes) + " bytes"), replyTimeout);
    return std::nullopt;
  }
  // Bytes after the first newline are ignored, as a connection carries one request.
  auto parsed = ParseRequest(std::string_view(in_).substr(0, newline));
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    Answer(Reply::Error(*problem), replyTimeout);
    return std::nullopt;
  }
  state_ = State::Waiting;
  return std::get<Request>(std::move(parsed));
}

void ControlConnection::Answer(const Reply& reply, std::chrono::milliseconds replyTimeout) {
  out_ = FormatReply(reply);
  state_ = State::Writing;
  // The reply gets a fresh deadline, since the one for reading may have passed while the request
  // waited.
  deadline_ = Clock::now() + replyTimeout;
}

void ControlConnection::Write() {
  if (state_ != State::Writing) return;
  // MSG_NOSIGNAL turns a write to a client that has gone into an error return; without it SIGPIPE
  // could end the whole process.
  const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
  if (n < 0) {
    if (errno != EAGAIN && errno != EINTR) state_ = State::Done;
    return;
  }
  // A send may take only part of the reply: 10 of 30 bytes sent leaves 20 in out_ for the next
  // writable event.
  out_.erase(0, static_cast<std::size_t>(n));
  if (out_.empty()) state_ = State::Done;
}

}  // namespace control
