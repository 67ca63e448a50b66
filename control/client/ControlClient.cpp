// A blocking round trip on the control socket, bounded by poll(2) deadlines.
#include "control/client/ControlClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace control {
namespace {

using Clock = std::chrono::steady_clock;

// A list of a thousand icons fits many times over.
constexpr std::size_t kMaxReplyBytes = 4 << 20;

// Owns one descriptor and closes it at the end of the scope, so each early return in SendRequest
// gives the socket back. It cannot be copied, since two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

ClientResult Problem(ClientResult::Kind kind, std::string problem) {
  ClientResult result;
  result.kind = kind;
  result.problem = std::move(problem);
  return result;
}

// Rounds up, so that 0.3 ms left gives poll 1 and not 0, which would not wait at all. Past the
// deadline it gives 0, since poll takes a negative timeout as waiting without end.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

ClientResult SendRequest(const std::filesystem::path& socket, const Request& request,
                         std::chrono::milliseconds timeout) {
  using Kind = ClientResult::Kind;
  // One deadline covers sending and receiving together: of 5 s, a request that took 2 s to send
  // leaves 3 s for the answer.
  const auto deadline = Clock::now() + timeout;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket.string();
  // The path needs room for its closing zero as well, so a path exactly as long as sun_path is
  // refused too.
  if (path.size() >= sizeof address.sun_path) return Problem(Kind::Failed, "the socket path is too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  const Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return Problem(Kind::Failed, std::string("cannot make a socket: ") + std::strerror(errno));
  // A board whose backlog is full would keep connect waiting: it waits no longer than the rest.
  timeval limit{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  // On a blocking Unix socket connect obeys the send timeout and fails with EAGAIN once it has
  // passed. 1500 ms is set as 1 s and 500000 microseconds.
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Kept at once, because building the messages below may change errno.
    const int error = errno;
    // No socket file, or a file nobody listens on any more: both mean that no board runs, which
    // the caller words differently from a board that fails.
    if (error == ENOENT || error == ECONNREFUSED) return Problem(Kind::NoBoard, "nothing listens on " + path);
    if (error == EAGAIN || error == EINPROGRESS)
      return Problem(Kind::Failed, "the board takes no connection (timed out)");
    return Problem(Kind::Failed, "cannot connect to " + path + ": " + std::strerror(error));
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  // The kernel supplies the peer's user id, so the other end cannot make it up. Checked before
  // sending, so another user's process does not get to see the request.
  if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid())
    return Problem(Kind::Failed, path + " belongs to another user");

  const std::string line = FormatRequest(request);
  std::size_t sent = 0;
  while (sent < line.size()) {
    pollfd p{fd.get(), POLLOUT, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) return Problem(Kind::Failed, "the board takes no request (timed out)");
    // send may take only part of the line, so the loop goes on from `sent`. MSG_NOSIGNAL makes a
    // closed connection return EPIPE, where SIGPIPE would by default end the process.
    const ssize_t n = send(fd.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    // A board that turns the client away answers at once and closes: its answer is read below.
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) break;
    // EINTR and EAGAIN fall through without adding to `sent`; the next turn polls again with the
    // time that is left.
    if (n < 0 && errno != EINTR && errno != EAGAIN)
      return Problem(Kind::Failed, std::string("cannot send the request: ") + std::strerror(errno));
    if (n > 0) sent += static_cast<std::size_t>(n);
  }

  std::string in;
  for (;;) {
    // Looked for before each read, since the line may arrive in several pieces. The first newline
    // ends the answer, and bytes after it are ignored.
    const auto newline = in.find('\n');
    if (newline != std::string::npos) {
      auto reply = ParseReply(std::string_view(in).substr(0, newline));
      if (!reply) return Problem(Kind::Failed, "the board's answer cannot be read");
      ClientResult result;
      result.kind = Kind::Answered;
      result.reply = std::move(*reply);
      return result;
    }
    // Reached only while no newline has come, so the buffer grows past the limit by at most one
    // read of 4096 bytes.
    if (in.size() > kMaxReplyBytes) return Problem(Kind::Failed, "the board's answer is too long");
    pollfd p{fd.get(), POLLIN, 0};
    const int ready = poll(&p, 1, MsLeft(deadline));
    if (ready == 0) return Problem(Kind::Failed, "the board did not answer in time");
    if (ready < 0) {
      // A signal does not lengthen the wait: the next poll gets the time left to the same
      // deadline.
      if (errno == EINTR) continue;
      return Problem(Kind::Failed, std::string("cannot wait for the answer: ") + std::strerror(errno));
    }
    char buffer[4096];
    const ssize_t n = recv(fd.get(), buffer, sizeof buffer, 0);
    // The board closed before a whole line came; a part already received is dropped, not parsed.
    if (n == 0) return Problem(Kind::Failed, "the board closed the connection without an answer");
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Problem(Kind::Failed, std::string("cannot read the answer: ") + std::strerror(errno));
    }
    in.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace control
