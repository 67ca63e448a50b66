// The remote page's HTTP server (cpp-httplib) and its hand-over to the main thread.
//
// Limits, each so that no client on the network can stop the app or starve the page: at most
// kMaxConnections open connections (one more is closed as it is accepted), kRequestSeconds for a
// client to send its whole request (a slow one is cut off), request headers of at most
// kMaxHeaderBytes (431), bodies of at most kMaxBodyBytes (413), kMaxRequestsPerSecond per client
// address (429). One request per connection: a kept-alive connection would hold a thread.
#include "control/remote/RemotePage.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "app/BoardListing.h"
#include "app/BoardTabs.h"
#include "app/PanelIcons.h"
#include "control/BoardCommands.h"
#include "control/remote/NetworkAddress.h"
#include "control/remote/PageHtml.h"
#include "control/remote/RemoteToken.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/ThreadName.h"

namespace control {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxConnections = 64;
constexpr auto kRequestSeconds = std::chrono::seconds(5);
constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
constexpr std::size_t kMaxBodyBytes = 4 * 1024;
constexpr int kMaxRequestsPerSecond = 20;
constexpr int kListenBacklog = 128;
// How long a request waits for the main thread's answer.
constexpr auto kAnswerTimeout = std::chrono::seconds(3);
// Between two looks at the board for the event stream: while something plays, and while nothing does.
constexpr auto kPlayingInterval = std::chrono::milliseconds(100);
constexpr auto kIdleInterval = std::chrono::milliseconds(1000);
constexpr auto kKeepAlive = std::chrono::seconds(15);
constexpr const char* kThreadName = "sb-http";

// The board as the page shows it, and what plays on it: made on the main thread.
struct BoardView {
  nlohmann::json board;  // without "version"
  std::map<std::string, float> playing;
};

BoardView LookAtBoard(bool withBoard) {
  BoardView view;
  const auto keys = BoardIconNames();
  for (const auto& key : keys)
    if (const auto progress = IconProgress(key)) view.playing[key] = *progress;
  if (!withBoard) return view;
  const auto labels = BoardLabels();
  std::map<std::string, std::string> labelOf;
  for (std::size_t i = 0; i < keys.size() && i < labels.size(); ++i) labelOf[keys[i]] = labels[i];
  const auto& favourites = PanelIcons::favIcons.get();
  const auto icon = [&](const std::string& key) {
    const auto& label = labelOf[key];
    return nlohmann::json{{"key", key},
                          {"label", label},
                          {"colour", board::DiscColour(label)},
                          {"favourite", std::find(favourites.begin(), favourites.end(), key) != favourites.end()}};
  };
  const auto* opening = engine::Context::Require().Get<BoardOpening>();
  view.board["board"] = opening && opening->shown ? opening->shown->filename().string() : std::string("built-in");
  auto tabs = nlohmann::json::array();
  const BoardTabs* boardTabs = nullptr;
  auto* mainUi = engine::SceneObject::Find("MainUI");
  if (mainUi)
    if (auto* bar = mainUi->transform().Find("TabBar")) boardTabs = bar->gameObject().GetComponent<BoardTabs>();
  if (boardTabs) {
    for (const auto& tab : boardTabs->tabs) {
      auto icons = nlohmann::json::array();
      for (const auto& key : boardTabs->IconsOf(tab)) icons.push_back(icon(key));
      tabs.push_back({{"name", tab.empty() ? boardTabs->boardName : tab}, {"icons", std::move(icons)}});
    }
  } else {
    auto icons = nlohmann::json::array();
    for (const auto& key : keys) icons.push_back(icon(key));
    tabs.push_back({{"name", "Board"}, {"icons", std::move(icons)}});
  }
  view.board["tabs"] = std::move(tabs);
  const auto* panel = mainUi ? mainUi->GetComponent<PanelIcons>() : nullptr;
  view.board["favouritesView"] =
      panel && panel->exitFavsIcon && !panel->exitFavsIcon->destroyed() && panel->exitFavsIcon->activeInHierarchy();
  return view;
}

}  // namespace

// The running server: httplib's server, its threads, the limits' bookkeeping, and the link to the
// main thread. Shared with every handler, so that what runs on a server thread never outlives it.
struct RemotePage::Server : std::enable_shared_from_this<RemotePage::Server> {
  engine::Engine* engine = nullptr;
  RemoteAddress address;
  std::string origin;  // "http://HOST:PORT"
  httplib::Server http;
  std::thread listener;
  std::atomic<bool> stopping{false};
  std::atomic<bool> listened{false};  // the listen thread is done
  // Grows with each command from the page: the event streams look at the board at once.
  std::atomic<std::uint64_t> pokes{0};

  mutable std::mutex tokenMutex;
  std::string token;

  // The board's version on the main thread: it grows each time the board's view changes.
  std::string lastBoard;
  std::int64_t version = 0;

  // Requests per client address in the current second.
  std::mutex rateMutex;
  std::unordered_map<std::string, std::pair<Clock::time_point, int>> rates;

  std::string Token() const {
    const std::lock_guard lock(tokenMutex);
    return token;
  }
  bool TokenIs(std::string_view given) const { return SameToken(given, Token()); }

  // Runs `task` on the main thread and waits for its answer; none when the run does not answer in
  // time or the server stops.
  template <class T>
  std::optional<T> OnMainThread(std::function<T()> task) {
    auto promise = std::make_shared<std::promise<T>>();
    auto answer = promise->get_future();
    std::weak_ptr<Server> weak = weak_from_this();
    engine->Post([weak, promise, task = std::move(task)] {
      if (const auto self = weak.lock(); !self || self->stopping) return;
      try {
        promise->set_value(task());
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    const auto deadline = Clock::now() + kAnswerTimeout;
    while (!stopping && Clock::now() < deadline)
      if (answer.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) {
        try {
          return answer.get();
        } catch (const std::exception& e) {
          engine::Log::Error(std::string("remote page: a request failed on the board: ") + e.what());
          return std::nullopt;
        }
      }
    return std::nullopt;
  }

  // Main thread: the board's view with its version.
  std::pair<BoardView, std::int64_t> Look(bool withBoard) {
    auto view = LookAtBoard(withBoard);
    if (withBoard) {
      auto text = view.board.dump();
      if (text != lastBoard) {
        lastBoard = std::move(text);
        ++version;
      }
    }
    return {std::move(view), version};
  }

  void Routes();
  bool Admitted(const httplib::Request& request, httplib::Response& response);
  void Command(const httplib::Request& request, httplib::Response& response, Verb verb);
  void Events(httplib::Response& response);
};

namespace {

void Text(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  response.set_content(text + "\n", "text/plain; charset=utf-8");
}

void Json(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

// The server's threads: as many as there are connections (up to kMaxConnections, made as they are
// needed and then kept, asleep on the queue), each connection cut off when its request has not
// arrived in time. A connection over the cap is shut down at once, and httplib then closes it.
class ConnectionPool final : public httplib::TaskQueue {
 public:
  explicit ConnectionPool(int port) : port_(port) {
    watchdog_ = std::thread([this] { Watch(); });
  }
  ~ConnectionPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    const int socket = NewestConnection();
    std::unique_lock lock(mutex_);
    if (stopped_ || busy_ + queue_.size() >= kMaxConnections) {
      lock.unlock();
      if (socket >= 0) {
        ::shutdown(socket, SHUT_RDWR);
        Forget(socket);
      }
      fn();  // reads nothing from the shut socket, and closes it
      return;
    }
    queue_.push_back({std::move(fn), socket});
    if (idle_ == 0 && workers_.size() < kMaxConnections) workers_.emplace_back([this] { Work(); });
    work_.notify_one();
  }

  void shutdown() override {
    {
      const std::lock_guard lock(mutex_);
      if (stopped_ && workers_.empty() && !watchdog_.joinable()) return;
      stopped_ = true;
      for (auto& [socket, deadline] : deadlines_) ::shutdown(socket, SHUT_RDWR);
    }
    work_.notify_all();
    watch_.notify_all();
    for (auto& worker : workers_)
      if (worker.joinable()) worker.join();
    workers_.clear();
    if (watchdog_.joinable()) watchdog_.join();
    // Connections still waiting: shut, so that the library's task reads nothing and closes them.
    std::deque<Task> left;
    {
      const std::lock_guard lock(mutex_);
      left.swap(queue_);
    }
    for (auto& task : left) {
      if (task.socket >= 0) ::shutdown(task.socket, SHUT_RDWR);
      task.fn();
      if (task.socket >= 0) Forget(task.socket);
    }
  }

  // The request on this thread's connection has arrived whole: no deadline any longer.
  static void RequestArrived() {
    if (current_ && current_->pool) current_->pool->Arrived(current_->socket);
  }

 private:
  struct Task {
    std::function<void()> fn;
    int socket;  // our own descriptor of the connection's socket (a dup), or -1
  };
  struct Current {
    ConnectionPool* pool;
    int socket;
  };
  static inline thread_local Current* current_ = nullptr;

  // The socket httplib accepted just now: the one connected to our port that we hold no
  // descriptor of yet, known by its inode. A dup of it is ours, so that the deadline can shut it
  // down without ever reaching a descriptor number used again.
  int NewestConnection() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      const int fd = std::atoi(entry.path().filename().c_str());
      struct stat info {};
      if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
      {
        const std::lock_guard lock(mutex_);
        if (known_.contains(info.st_ino)) continue;
      }
      sockaddr_storage local{}, peer{};
      socklen_t localSize = sizeof local, peerSize = sizeof peer;
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || local.ss_family != AF_INET) continue;
      if (ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port) != port_) continue;
      if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
      const int mine = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (mine < 0) return -1;
      const std::lock_guard lock(mutex_);
      known_.insert(info.st_ino);
      inodes_[mine] = info.st_ino;
      return mine;
    }
    return -1;
  }

  void Work() {
    engine::NameThisThread(kThreadName);
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      work_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      --idle_;
      // Once stopped, what waits is shut down and closed by shutdown(), not served.
      if (stopped_ || queue_.empty()) return;
      auto task = std::move(queue_.front());
      queue_.pop_front();
      ++busy_;
      if (task.socket >= 0) {
        deadlines_[task.socket] = Clock::now() + kRequestSeconds;
        watch_.notify_all();
      }
      lock.unlock();
      Current current{this, task.socket};
      current_ = &current;
      task.fn();
      current_ = nullptr;
      lock.lock();
      --busy_;
      if (task.socket >= 0) {
        lock.unlock();
        Forget(task.socket);
        lock.lock();
      }
    }
  }

  void Forget(int socket) {
    {
      const std::lock_guard lock(mutex_);
      deadlines_.erase(socket);
      known_.erase(inodes_[socket]);
      inodes_.erase(socket);
    }
    ::close(socket);
  }

  void Arrived(int socket) {
    const std::lock_guard lock(mutex_);
    deadlines_.erase(socket);
  }

  void Watch() {
    engine::NameThisThread(kThreadName);
    std::unique_lock lock(mutex_);
    while (!stopped_) {
      if (deadlines_.empty()) {
        watch_.wait(lock);
        continue;
      }
      auto next = Clock::time_point::max();
      const auto now = Clock::now();
      for (auto it = deadlines_.begin(); it != deadlines_.end();) {
        if (it->second <= now) {
          ::shutdown(it->first, SHUT_RDWR);
          it = deadlines_.erase(it);
        } else {
          next = std::min(next, it->second);
          ++it;
        }
      }
      if (next != Clock::time_point::max()) watch_.wait_until(lock, next);
    }
  }

  int port_;
  std::mutex mutex_;
  std::condition_variable work_, watch_;
  std::deque<Task> queue_;
  std::vector<std::thread> workers_;
  std::thread watchdog_;
  std::size_t idle_ = 0, busy_ = 0;
  bool stopped_ = false;
  std::map<int, Clock::time_point> deadlines_;
  std::set<ino_t> known_;
  std::map<int, ino_t> inodes_;
};

}  // namespace

bool RemotePage::Server::Admitted(const httplib::Request& request, httplib::Response& response) {
  {
    const std::lock_guard lock(rateMutex);
    const auto now = Clock::now();
    auto& [start, count] = rates[request.remote_addr];
    if (now - start >= std::chrono::seconds(1)) {
      start = now;
      count = 0;
    }
    if (++count > kMaxRequestsPerSecond) {
      Text(response, 429, "Too many requests");
      return false;
    }
    if (rates.size() > 4096) rates.clear();  // a flood of addresses forgets the old ones
  }
  std::size_t headerBytes = request.path.size() + request.method.size();
  for (const auto& [name, value] : request.headers) headerBytes += name.size() + value.size() + 4;
  if (headerBytes > kMaxHeaderBytes) {
    Text(response, 431, "Request headers too large");
    return false;
  }
  return true;
}

void RemotePage::Server::Command(const httplib::Request& request, httplib::Response& response, Verb verb) {
  if (!TokenIs(request.get_header_value("X-Soundboard-Token")) || request.get_header_value("Origin") != origin) {
    Text(response, 403, "Forbidden: this link is not, or no longer, the board's");
    return;
  }
  Request command{verb, {}};
  if (verb != Verb::StopAll) {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
      Json(response, 400, {{"ok", false}, {"error", "the body must be {\"name\": \"KEY\"}"}});
      return;
    }
    command.name = body["name"].get<std::string>();
  }
  const auto reply = OnMainThread<Reply>([command] { return RunBoardCommand(command); });
  if (!reply) {
    Json(response, 503, {{"ok", false}, {"error", "the board did not answer in time"}});
    return;
  }
  ++pokes;
  switch (reply->status) {
    case ReplyStatus::Ok: Json(response, 200, {{"ok", true}}); return;
    case ReplyStatus::Unknown: Json(response, 404, {{"ok", false}, {"error", "no icon named " + command.name}}); return;
    case ReplyStatus::Ambiguous:
      Json(response, 409, {{"ok", false}, {"error", "several icons are named " + command.name}});
      return;
    case ReplyStatus::Error:
      Json(response, 409, {{"ok", false}, {"error", reply->fields.empty() ? "refused" : reply->fields.front()}});
      return;
  }
}

void RemotePage::Server::Events(httplib::Response& response) {
  response.set_header("X-Accel-Buffering", "no");
  struct Stream {
    std::int64_t version = -1;
    std::map<std::string, float> playing;
    bool sentPlaying = false;
    Clock::time_point lastWrite = Clock::now();
    Clock::time_point closeUntil;
  };
  auto stream = std::make_shared<Stream>();
  std::weak_ptr<Server> weak = weak_from_this();
  response.set_chunked_content_provider("text/event-stream", [weak, stream](std::size_t, httplib::DataSink& sink) {
    const auto self = weak.lock();
    if (!self || self->stopping) return false;
    const bool wasPlaying = !stream->playing.empty();
    // Run only while the server lives: the posted callback holds it.
    const auto look = self->OnMainThread<std::pair<std::map<std::string, float>, std::int64_t>>([server = self.get()] {
      auto [view, version] = server->Look(true);
      return std::make_pair(std::move(view.playing), version);
    });
    if (!look) return !self->stopping;
    std::string out;
    if (look->second != stream->version) {
      stream->version = look->second;
      out += "event: board\ndata: " + nlohmann::json{{"version", look->second}}.dump() + "\n\n";
    }
    if (look->first != stream->playing || (!stream->sentPlaying && !look->first.empty())) {
      nlohmann::json keys = nlohmann::json::object();
      for (const auto& [key, progress] : look->first) keys[key] = progress;
      out += "event: playing\ndata: " +
             nlohmann::json{{"keys", keys}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
      stream->playing = look->first;
      stream->sentPlaying = true;
    }
    const auto now = Clock::now();
    if (out.empty() && now - stream->lastWrite >= kKeepAlive) out = ": keep-alive\n\n";
    if (!out.empty()) {
      if (!sink.write(out.data(), out.size())) return false;
      stream->lastWrite = now;
    }
    // Waits in slices, so that a stopping server never waits for a stream, and a command from the
    // page shows at once.
    // A play waits for its clip's decode: the first second after a command is looked at closely.
    const bool close = wasPlaying || !stream->playing.empty() || now < stream->closeUntil;
    const auto until = now + (close ? kPlayingInterval : kIdleInterval);
    const auto pokes = self->pokes.load();
    while (Clock::now() < until && !self->stopping && self->pokes == pokes)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (self->pokes != pokes) stream->closeUntil = Clock::now() + std::chrono::seconds(1);
    return !self->stopping && sink.is_writable();
  });
}

void RemotePage::Server::Routes() {
  http.set_default_headers({{"Cache-Control", "no-store"}});
  http.set_payload_max_length(kMaxBodyBytes);
  http.set_keep_alive_max_count(1);
  http.set_read_timeout(std::chrono::seconds(5));
  http.set_write_timeout(std::chrono::seconds(5));
  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    return Admitted(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                       : httplib::Server::HandlerResponse::Handled;
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.body.empty()) {
      const int status = response.status;
      Text(response, status, status == 404 ? "Not found" : status == 413 ? "Request too large" : "Bad request");
    }
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    Text(response, 500, "Internal error");
  });
  // Each handler runs once the whole request has arrived (a POST's body is read after the routing's
  // first look), and ends its connection's deadline.
  http.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
    ConnectionPool::RequestArrived();
    if (!TokenIs(request.get_param_value("t")))
      return Text(response, 403, "Forbidden: ask the board's owner for the link");
    response.set_content(std::string(kRemotePageHtml), "text/html; charset=utf-8");
  });
  http.Get("/api/board", [this](const httplib::Request& request, httplib::Response& response) {
    ConnectionPool::RequestArrived();
    if (!TokenIs(request.get_param_value("t"))) return Text(response, 403, "Forbidden");
    const auto board = OnMainThread<nlohmann::json>([this] {
      auto [view, version] = Look(true);
      view.board["version"] = version;
      return std::move(view.board);
    });
    if (!board) return Json(response, 503, {{"ok", false}, {"error", "the board did not answer in time"}});
    Json(response, 200, *board);
  });
  http.Get("/api/events", [this](const httplib::Request& request, httplib::Response& response) {
    ConnectionPool::RequestArrived();
    if (!TokenIs(request.get_param_value("t"))) return Text(response, 403, "Forbidden");
    Events(response);
  });
  const std::pair<const char*, Verb> commands[] = {{"/api/play", Verb::Play},
                                                   {"/api/stop", Verb::Stop},
                                                   {"/api/favourite", Verb::Favourite},
                                                   {"/api/stop-all", Verb::StopAll}};
  for (const auto& [path, verb] : commands)
    http.Post(path, [this, verb = verb](const httplib::Request& request, httplib::Response& response) {
      ConnectionPool::RequestArrived();
      Command(request, response, verb);
    });
}

RemotePage::RemotePage(engine::Engine& engine, std::filesystem::path dataFolder)
    : engine_(engine), dataFolder_(std::move(dataFolder)) {}

RemotePage::~RemotePage() {
  onChanged = nullptr;
  Disable();
}

bool RemotePage::Enable(std::optional<RemoteAddress> bindTo, std::string* why) {
  const auto fail = [why](const std::string& reason) {
    engine::Log::Error("remote page: off: " + reason);
    if (why) *why = reason;
    return false;
  };
  Disable();
  RemoteAddress address = bindTo.value_or(RemoteAddress{});
  if (address.host.empty()) {
    std::string reason;
    const auto host = DefaultRouteAddress(&reason);
    if (!host) return fail("no network address a phone could reach: " + reason);
    address.host = *host;
  }
  auto server = std::make_shared<Server>();
  server->engine = &engine_;
  try {
    server->token = LoadOrMakeRemoteToken(dataFolder_);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  server->Routes();
  // The library's own backlog is a handful: a burst of connections would wait in the kernel for
  // seconds of SYN retries. The listening socket is known here, before it binds.
  int listening = -1;
  server->http.set_socket_options([&listening](int fd) {
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    listening = fd;
  });
  int port = address.port;
  if (port == 0) {
    port = server->http.bind_to_any_port(address.host);
    if (port < 0) return fail("no free port on " + address.host);
  } else if (!server->http.bind_to_port(address.host, port)) {
    return fail("cannot listen on " + address.host + ":" + std::to_string(port) + " (in use, or not this machine's)");
  }
  if (listening >= 0) ::listen(listening, kListenBacklog);
  address.port = port;
  server->address = address;
  server->origin = "http://" + address.host + ":" + std::to_string(port);
  server->http.new_task_queue = [port] { return new ConnectionPool(port); };
  server->listener = std::thread([self = server.get()] {
    engine::NameThisThread(kThreadName);
    self->http.listen_after_bind();
    self->listened = true;
  });
  server_ = std::move(server);
  engine::Log::Info("remote page: listening on " + server_->origin + "/");
  Changed();
  return true;
}

void RemotePage::Disable() {
  if (!server_) return;
  server_->stopping = true;
  // A stop before the listen thread got to its loop would be missed: it is asked again until the
  // thread is done.
  while (!server_->listened) {
    server_->http.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (server_->listener.joinable()) server_->listener.join();
  engine::Log::Info("remote page: stopped listening on " + server_->origin + "/");
  server_.reset();
  Changed();
}

bool RemotePage::enabled() const { return server_ != nullptr; }

std::optional<RemoteAddress> RemotePage::address() const {
  if (!server_) return std::nullopt;
  return server_->address;
}

std::string RemotePage::Url() const {
  if (!server_) return "";
  return server_->origin + "/?t=" + server_->Token();
}

void RemotePage::NewToken() {
  try {
    auto token = MakeRemoteToken();
    KeepRemoteToken(dataFolder_, token);
    if (server_) {
      const std::lock_guard lock(server_->tokenMutex);
      server_->token = std::move(token);
    }
    engine::Log::Info("remote page: a new address: the old links end");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("remote page: no new address: ") + e.what());
    return;
  }
  Changed();
}

void RemotePage::Changed() {
  if (onChanged) onChanged();
}

}  // namespace control
