// The board's end of the control socket: a Unix stream socket of mode 0600 in a private folder,
// served on the run's I/O loop, so that a client never blocks a frame. Each connection
// (ControlConnection) carries one request line and gets one reply line (control/client/ControlProtocol.h),
// then is closed. The server accepts only peers of this user (SO_PEERCRED) and hands each complete
// request to the handler with a ticket; Answer(ticket, reply) sends the reply. Limits: at most
// `maxClients` open connections (at the cap, the oldest one still sending its line is dropped for
// a new one; with none such the new one is answered "error" and closed), and `idleTimeout` for a
// client to send its line or take its reply (one timer of the loop, at the nearest deadline). The
// handler runs on the loop's thread and must not block; Answer may be called from any thread, also
// after the client has gone. Made and destroyed on one thread; once destroyed nothing of it runs on
// the loop, the answers already given go out as far as they can without waiting, and the socket
// file is removed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "control/ControlConnection.h"
#include "control/client/ControlProtocol.h"
#include "engine/platform/IoLoop.h"

namespace control {

struct ServerLimits {
  std::size_t maxClients = 32;
  std::chrono::milliseconds idleTimeout{2000};
};

class ControlServer {
 public:
  using Ticket = std::uint64_t;
  using Handler = std::function<void(Ticket, Request)>;

  // Listens on `socket` through `loop` (which must outlive the server), replacing a socket file left there (the caller
  // holds the data folder's lock, so no other board uses it). Throws std::runtime_error naming the socket when it
  // cannot listen, or when something other than a socket is in the way.
  ControlServer(engine::IoLoop& loop, std::filesystem::path socket, Handler handler, ServerLimits limits = {});
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Any thread. A ticket whose client has gone is dropped.
  void Answer(Ticket ticket, Reply reply);

  const std::filesystem::path& socket() const { return socket_; }

 private:
  // On the loop's thread:
  void Accept();
  void Admit(int fd);
  void OnClient(ControlConnection& client, unsigned events);
  void DeliverAnswers();
  // After a client's state changed: closed when done, else waiting for what its state needs.
  void Update(ControlConnection& client);
  void Drop(ControlConnection& client);
  void DropExpired();
  void ArmDeadline();
  std::vector<std::pair<Ticket, Reply>> TakeAnswers();

  engine::IoLoop& loop_;
  std::filesystem::path socket_;
  Handler handler_;
  ServerLimits limits_;
  int listenFd_ = -1;
  engine::IoLoop::SourceId listening_ = 0;
  engine::IoLoop::SourceId deadlineTimer_ = 0;
  std::mutex answersMutex_;
  std::vector<std::pair<Ticket, Reply>> answers_;
  // The loop thread's (the destructor's once the loop has let go):
  std::vector<std::unique_ptr<ControlConnection>> clients_;
  Ticket nextTicket_ = 1;
};

}  // namespace control
