// The control socket on the I/O loop: the listening socket and each client are sources of the
// loop, every socket non-blocking; one timer runs out at the nearest client deadline.
#include "control/ControlServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>

#include "engine/core/Log.h"

namespace control {
namespace {

using Clock = ControlConnection::Clock;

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

ControlServer::ControlServer(engine::IoLoop& loop, std::filesystem::path socket, Handler handler, ServerLimits limits)
    : loop_(loop), socket_(std::move(socket)), handler_(std::move(handler)), limits_(limits) {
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
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) throw std::runtime_error("control socket " + path + ": something else is in the way");
    if (unlink(path.c_str()) != 0) throw SocketError(socket_, "the stale socket cannot be removed");
    engine::Log::Debug("control: replaced the stale socket " + path);
  }

  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw SocketError(socket_, "cannot make a socket");
  if (bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(listenFd_, kBacklog) != 0) {
    const int error = errno;
    close(listenFd_);
    unlink(path.c_str());
    errno = error;
    throw SocketError(socket_, "cannot listen");
  }
  try {
    deadlineTimer_ = loop_.AddTimer([this] { DropExpired(); });
    listening_ = loop_.AddDescriptor(listenFd_, engine::kIoReadable, [this](unsigned) { Accept(); });
  } catch (const engine::IoLoopError& e) {
    loop_.Remove(deadlineTimer_);
    close(listenFd_);
    unlink(path.c_str());
    throw std::runtime_error("control socket " + path + ": " + e.what());
  }
}

ControlServer::~ControlServer() {
  // The clients' sources are removed on the loop's thread, where the list of clients lives; from
  // then on the loop runs nothing of ours, and what is left is this thread's.
  std::promise<void> detached;
  loop_.Dispatch(listening_, [this, &detached] {
    for (const auto& client : clients_) loop_.Remove(client->source);
    loop_.Remove(deadlineTimer_);
    detached.set_value();
  });
  detached.get_future().wait();
  loop_.Remove(listening_);
  // The board is going: answers it has already given still reach their clients (the last command
  // of a script that quits right after it, say), as far as they go out without waiting.
  for (auto& [ticket, reply] : TakeAnswers())
    for (auto& client : clients_)
      if (client->state() == ControlConnection::State::Waiting && client->ticket == ticket)
        client->Answer(reply, limits_.idleTimeout);
  for (auto& client : clients_) client->Write();
  clients_.clear();
  close(listenFd_);
  unlink(socket_.c_str());
}

void ControlServer::Answer(Ticket ticket, Reply reply) {
  {
    const std::lock_guard lock(answersMutex_);
    answers_.emplace_back(ticket, std::move(reply));
  }
  loop_.Dispatch(listening_, [this] { DeliverAnswers(); });
}

std::vector<std::pair<ControlServer::Ticket, Reply>> ControlServer::TakeAnswers() {
  std::vector<std::pair<Ticket, Reply>> answers;
  const std::lock_guard lock(answersMutex_);
  answers.swap(answers_);
  return answers;
}

void ControlServer::Accept() {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    Admit(fd);
  }
  ArmDeadline();
}

void ControlServer::Admit(int fd) {
  auto client = std::make_unique<ControlConnection>(fd, Clock::now() + limits_.idleTimeout);
  if (!SameUser(fd)) {
    engine::Log::Error("control: refused a connection from another user");
    return;  // closed with the client
  }
  if (clients_.size() >= limits_.maxClients) {
    const auto oldest = std::find_if(clients_.begin(), clients_.end(),
                                     [](const auto& c) { return c->state() == ControlConnection::State::Reading; });
    if (oldest == clients_.end()) {
      const std::string busy = FormatReply(Reply::Error("too many clients at once; try again"));
      [[maybe_unused]] const auto sent = send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      return;
    }
    Drop(**oldest);
  }
  ControlConnection& added = *client;
  try {
    added.source =
        loop_.AddDescriptor(fd, added.WantedEvents(), [this, &added](unsigned events) { OnClient(added, events); });
  } catch (const engine::IoLoopError& e) {
    engine::Log::Error(std::string("control: ") + e.what());
    return;
  }
  clients_.push_back(std::move(client));
}

void ControlServer::OnClient(ControlConnection& client, unsigned events) {
  const bool failed = events & (engine::kIoHangup | engine::kIoError);
  switch (client.state()) {
    case ControlConnection::State::Reading:
      if (auto request = client.Read(limits_.idleTimeout)) {
        client.ticket = nextTicket_++;
        handler_(client.ticket, std::move(*request));
      }
      // A reply made while reading (to a bad line) goes out at once.
      client.Write();
      break;
    case ControlConnection::State::Writing: client.Write(); break;
    case ControlConnection::State::Waiting:
      if (failed) client.HangUp();  // the client gave up waiting; its answer will be dropped
      break;
    case ControlConnection::State::Done: break;
  }
  Update(client);
}

void ControlServer::DeliverAnswers() {
  for (auto& [ticket, reply] : TakeAnswers()) {
    const auto it = std::find_if(clients_.begin(), clients_.end(), [ticket = ticket](const auto& c) {
      return c->state() == ControlConnection::State::Waiting && c->ticket == ticket;
    });
    if (it == clients_.end()) continue;
    ControlConnection& client = **it;
    client.Answer(reply, limits_.idleTimeout);
    client.Write();
    Update(client);
  }
}

void ControlServer::Update(ControlConnection& client) {
  if (client.state() == ControlConnection::State::Done || client.Expired(Clock::now())) {
    Drop(client);
  } else {
    loop_.SetEvents(client.source, client.WantedEvents());
  }
  ArmDeadline();
}

void ControlServer::Drop(ControlConnection& client) {
  loop_.Remove(client.source);
  std::erase_if(clients_, [&client](const auto& c) { return c.get() == &client; });
}

void ControlServer::DropExpired() {
  const auto now = Clock::now();
  std::vector<ControlConnection*> expired;
  for (const auto& client : clients_)
    if (client->Expired(now)) expired.push_back(client.get());
  for (auto* client : expired) Drop(*client);
  ArmDeadline();
}

void ControlServer::ArmDeadline() {
  auto nearest = Clock::time_point::max();
  for (const auto& client : clients_)
    if (client->state() != ControlConnection::State::Waiting) nearest = std::min(nearest, client->deadline());
  if (nearest == Clock::time_point::max()) {
    loop_.DisarmTimer(deadlineTimer_);
    return;
  }
  loop_.ArmTimer(deadlineTimer_, std::chrono::duration<double>(nearest - Clock::now()).count());
}

}  // namespace control
