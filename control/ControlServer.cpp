// The control socket's I/O thread: poll(2) over the wake descriptor, the listening socket and the
// clients, every socket non-blocking, each turn bounded by the nearest client deadline.
#include "control/ControlServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/core/Log.h"

namespace control {
namespace {

using Clock = std::chrono::steady_clock;

// Connections taken from the backlog in one turn, so that a flood cannot keep the thread from its
// clients.
constexpr int kAcceptsPerTurn = 64;
constexpr int kBacklog = 64;

// Takes the reason from errno, which is why the constructor sets it by hand for a path that is too
// long and restores it after cleaning up a failed bind.
std::runtime_error SocketError(const std::filesystem::path& socket, const std::string& what) {
  return std::runtime_error("control socket " + socket.string() + ": " + what + ": " + std::strerror(errno));
}

// A failed lookup counts as another user, so a peer that cannot be identified is refused.
bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

}  // namespace

// One connection. It goes from Reading to Waiting once the handler has its request, then to
// Writing when the answer comes; a bad line goes straight from Reading to Writing. The deadline
// counts in Reading and Writing only. Removing the client from Serve's list destroys it, and that
// closes the connection.
struct ControlServer::Client {
  enum class State { Reading, Waiting, Writing };
  int fd = -1;
  Ticket ticket = 0;
  State state = State::Reading;
  std::string in;
  std::string out;
  Clock::time_point deadline;

  ~Client() {
    if (fd >= 0) close(fd);
  }
  // Only stores the line and changes state; the bytes leave through Serve's write step.
  void Send(std::string line, Clock::time_point until) {
    out = std::move(line);
    state = State::Writing;
    deadline = until;
  }
};

// The destructor does not run when a constructor throws, so each failure after the socket is made
// must itself close what is open and remove the socket file.
ControlServer::ControlServer(std::filesystem::path socket, Handler handler, ServerLimits limits)
    : socket_(std::move(socket)), handler_(std::move(handler)), limits_(limits) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_.string();
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    throw SocketError(socket_, "cannot listen");
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  // A socket left by a board that crashed: nothing listens on it, and the lock says no board runs.
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link is refused as something in the way instead
  // of being followed.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) throw std::runtime_error("control socket " + path + ": something else is in the way");
    if (unlink(path.c_str()) != 0) throw SocketError(socket_, "the stale socket cannot be removed");
    engine::Log::Debug("control: replaced the stale socket " + path);
  }

  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw SocketError(socket_, "cannot make a socket");
  // chmod stands between bind, which creates the file, and listen, before which connections are
  // refused: the mode is in place by the time a client can get in.
  if (bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(listenFd_, kBacklog) != 0) {
    // close and unlink may overwrite errno, and SocketError still has to report the first failure.
    const int error = errno;
    close(listenFd_);
    unlink(path.c_str());
    errno = error;
    throw SocketError(socket_, "cannot listen");
  }
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    close(listenFd_);
    unlink(path.c_str());
    throw SocketError(socket_, "cannot make the wake descriptor");
  }
  // Started last, since Serve uses both descriptors from its first turn.
  thread_ = std::thread([this] { Serve(); });
}

// The order counts: the flag is set before the wake so that the woken thread sees it, and the
// thread is joined before the descriptors it polls are closed. Answer uses wakeFd_ and the queue,
// so its callers must be finished before destruction begins.
ControlServer::~ControlServer() {
  stop_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
  close(listenFd_);
  close(wakeFd_);
  unlink(socket_.c_str());
}

void ControlServer::Answer(Ticket ticket, Reply reply) {
  {
    // The answer is queued before the wake, so the woken thread finds it, and the lock is released
    // first, so that thread need not wait for it.
    const std::lock_guard lock(answersMutex_);
    answers_.emplace_back(ticket, std::move(reply));
  }
  Wake();
}

// An eventfd adds up its writes: three wakes before the thread looks are read once, as 3. One wake
// may therefore stand for several answers, and Serve takes the whole queue each time.
void ControlServer::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

// Each turn polls, serves the clients, hands out queued answers and then accepts newcomers. The
// client list is local to this thread and needs no lock; other threads reach it only through
// answers_ and stop_.
void ControlServer::Serve() {
  std::vector<std::unique_ptr<Client>> clients;
  Ticket nextTicket = 1;
  std::vector<pollfd> fds;

  const auto answerNow = [&](Client& client, const Reply& reply) {
    client.Send(FormatReply(reply), Clock::now() + limits_.idleTimeout);
  };

  // A complete line (or one that can no longer be): a problem is answered here, a request goes to
  // the handler.
  const auto takeLine = [&](Client& client) {
    const auto newline = client.in.find('\n');
    if (newline == std::string::npos) {
      if (client.in.size() >= kMaxLineBytes)
        answerNow(client, Reply::Error("a request is at most " + std::to_string(kMaxLineBytes) + " bytes"));
      return;
    }
    auto parsed = ParseRequest(std::string_view(client.in).substr(0, newline));
    if (auto* problem = std::get_if<std::string>(&parsed)) {
      answerNow(client, Reply::Error(*problem));
      return;
    }
    // An answer may be given at once, even from inside the handler: Answer only queues it, and
    // this thread matches it to the ticket when it next empties the queue.
    client.state = Client::State::Waiting;
    client.ticket = nextTicket++;
    handler_(client.ticket, std::get<Request>(std::move(parsed)));
  };

  const auto read = [&](Client& client) -> bool {
    char buffer[kMaxLineBytes];
    // At least 1 here: takeLine answers a full buffer without a newline, so a client still Reading
    // holds less than the limit. A room of 0 would make recv return 0, which reads as a close.
    const std::size_t room = kMaxLineBytes - client.in.size();
    const ssize_t n = recv(client.fd, buffer, room, 0);
    if (n == 0) return false;  // closed: a line cut short is no request
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    client.in.append(buffer, static_cast<std::size_t>(n));
    takeLine(client);
    return true;
  };

  // False means the client can be dropped, whether its reply is all out or the send failed. After
  // a partial send the rest stays in `out` for the next POLLOUT.
  const auto write = [&](Client& client) -> bool {
    const ssize_t n = send(client.fd, client.out.data(), client.out.size(), MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    client.out.erase(0, static_cast<std::size_t>(n));
    return !client.out.empty();  // done: the connection closes
  };

  const auto accept = [&] {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      auto client = std::make_unique<Client>();
      // The client owns the descriptor before the checks, so each `continue` below closes it.
      client->fd = fd;
      client->deadline = Clock::now() + limits_.idleTimeout;
      if (!SameUser(fd)) {
        engine::Log::Error("control: refused a connection from another user");
        continue;  // closed with the client
      }
      if (clients.size() >= limits_.maxClients) {
        // New clients go to the back of the list, so the first one found Reading is the oldest.
        // Clients that are Waiting or Writing are never pushed out.
        const auto oldest = std::find_if(clients.begin(), clients.end(),
                                         [](const auto& c) { return c->state == Client::State::Reading; });
        if (oldest != clients.end()) {
          clients.erase(oldest);
        } else {
          const std::string busy = FormatReply(Reply::Error("too many clients at once; try again"));
          [[maybe_unused]] const auto sent = send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          continue;
        }
      }
      clients.push_back(std::move(client));
    }
  };

  while (!stop_) {
    // Rebuilt each turn: place 0 is the wake descriptor, 1 the listening socket, and client i sits
    // at i + 2.
    fds.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    auto nearest = Clock::time_point::max();
    for (const auto& c : clients) {
      // A Waiting client asks for no events, but poll reports POLLHUP and POLLERR regardless,
      // which is how its leaving is noticed.
      const short events = c->state == Client::State::Reading ? POLLIN : c->state == Client::State::Writing ? POLLOUT : 0;
      fds.push_back({c->fd, events, 0});
      if (c->state != Client::State::Waiting) nearest = std::min(nearest, c->deadline);
    }
    int timeoutMs = -1;
    if (nearest != Clock::time_point::max()) {
      // Rounded up so that the loop does not spin through the last fraction of a millisecond. A
      // deadline already past gives 0, not a negative number, which poll would take as no limit.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
      timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    // After EINTR the turn goes on harmlessly: the entries were pushed with revents 0, so no
    // descriptor looks ready.
    if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) {
      engine::Log::Error(std::string("control: poll failed: ") + std::strerror(errno));
      return;
    }
    if (stop_) break;

    // Clients first, by their places in `fds`; the list changes only below.
    std::vector<bool> keep(clients.size(), true);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& c = *clients[i];
      const short got = fds[i + 2].revents;
      if (c.state == Client::State::Reading && (got & (POLLIN | POLLHUP | POLLERR))) {
        keep[i] = read(c);
        // A reply made while reading (to a bad line) goes out at once.
        if (keep[i] && c.state == Client::State::Writing) keep[i] = write(c);
      } else if (c.state == Client::State::Writing && (got & (POLLOUT | POLLHUP | POLLERR))) {
        keep[i] = write(c);
      } else if (c.state == Client::State::Waiting && (got & (POLLHUP | POLLERR))) {
        keep[i] = false;  // the client gave up waiting; its answer will be dropped
      }
      if (keep[i] && c.state != Client::State::Waiting && Clock::now() >= c.deadline) keep[i] = false;
    }
    // From the back, so that an erase does not shift the places still to be visited.
    for (std::size_t i = clients.size(); i-- > 0;)
      if (!keep[i]) clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));

    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      // Emptied before the queue is taken: an answer queued after the swap raises the counter
      // again and wakes the next poll. The other way round, its wake could be swallowed here. The
      // :: is needed because the local `read` hides the system call.
      [[maybe_unused]] const auto drained = ::read(wakeFd_, &count, sizeof count);
      std::vector<std::pair<Ticket, Reply>> answers;
      {
        const std::lock_guard lock(answersMutex_);
        answers.swap(answers_);
      }
      for (auto& [ticket, reply] : answers) {
        const auto it = std::find_if(clients.begin(), clients.end(), [&](const auto& c) {
          return c->state == Client::State::Waiting && c->ticket == ticket;
        });
        if (it == clients.end()) continue;
        answerNow(**it, reply);
        // Tried at once, without waiting a turn for POLLOUT; a reply that does not fit stays in
        // the list as Writing.
        if (!write(**it)) clients.erase(it);
      }
    }
    // Last, because accepting adds and drops clients, after which the places in `fds` no longer
    // match the list.
    if (fds[1].revents & POLLIN) accept();
  }

  // The board is going: answers it has already given still reach their clients (the last command
  // of a script that quits right after it, say), as far as they go out without waiting.
  std::vector<std::pair<Ticket, Reply>> answers;
  {
    const std::lock_guard lock(answersMutex_);
    answers.swap(answers_);
  }
  for (auto& [ticket, reply] : answers)
    for (auto& c : clients)
      if (c->state == Client::State::Waiting && c->ticket == ticket) answerNow(*c, reply);
  // One non-blocking attempt each; whatever does not fit is lost when the list is destroyed on
  // return and the connections close.
  for (auto& c : clients)
    if (c->state == Client::State::Writing) write(*c);
}

}  // namespace control
