// The board's end of the control socket: a Unix stream socket of mode 0600 in a private folder,
// served by a small I/O thread of its own, so that a client never blocks a frame. Each
// connection carries one request line and gets one reply line (control/ControlProtocol.h), then
// is closed. The thread accepts only peers of this user (SO_PEERCRED), reads without blocking up
// to kMaxLineBytes, answers what cannot be read itself ("error ..."), and hands each complete
// request to the handler with a ticket; Answer(ticket, reply) sends the reply. Limits: at most
// `maxClients` open connections (at the cap, the oldest one still sending its line is dropped for
// a new one; with none such the new one is answered "error" and closed), and `idleTimeout` for a
// client to send its line or take its reply. A line cut short by the client's close is dropped,
// never taken as a request. The handler runs on the I/O thread and must not block; Answer may be
// called from any thread, also after the client has gone. The socket file is removed when the
// server goes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "control/ControlProtocol.h"

namespace control {

struct ServerLimits {
  std::size_t maxClients = 32;
  std::chrono::milliseconds idleTimeout{2000};
};

class ControlServer {
 public:
  using Ticket = std::uint64_t;
  using Handler = std::function<void(Ticket, Request)>;

  // Listens on `socket`, replacing a socket file left there (the caller holds the data folder's
  // lock, so no other board uses it). Throws std::runtime_error naming the socket when it cannot
  // listen, or when something other than a socket is in the way.
  ControlServer(std::filesystem::path socket, Handler handler, ServerLimits limits = {});
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Any thread. A ticket whose client has gone is dropped.
  void Answer(Ticket ticket, Reply reply);

  const std::filesystem::path& socket() const { return socket_; }

 private:
  struct Client;
  void Serve();
  void Wake();

  std::filesystem::path socket_;
  Handler handler_;
  ServerLimits limits_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex answersMutex_;
  std::vector<std::pair<Ticket, Reply>> answers_;
  std::thread thread_;
};

}  // namespace control
