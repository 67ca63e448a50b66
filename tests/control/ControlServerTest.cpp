// The control socket's server on a real socket: requests reach the handler and their answers the
// client; what a client does wrong (a bad or endless line, a line cut short, hanging, a flood) is
// answered or dropped without holding up anyone else.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "control/ControlServer.h"
#include "control/client/ControlClient.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

using control::Reply;
using control::Request;
using control::Verb;

namespace {

// A raw connection, for what the real client never sends.
class Raw {
 public:
  explicit Raw(const std::filesystem::path& socket) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Raw() { Close(); }
  bool connected() const { return connected_; }
  void Send(const std::string& bytes) { [[maybe_unused]] auto n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // What the server sends until it closes (or `seconds` pass: then "<open>" is appended).
  std::string ReadToEnd(double seconds = 20) {
    std::string in;
    const bool closed = testsupport::WaitFor(
        [&] {
          for (pollfd p{fd_, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
            char buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
            in.append(buffer, static_cast<std::size_t>(n));
          }
          return false;
        },
        seconds);
    return closed ? in : in + "<open>";
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// A server whose handler records each request and answers "ok NAME" at once, or holds the answer
// back while `holding` is set.
class ControlServerTest : public ::testing::Test {
 protected:
  void Start(control::ServerLimits limits = {}) {
    server_ = std::make_unique<control::ControlServer>(
        loop_, socket_,
        [this](control::ControlServer::Ticket ticket, Request request) {
          const std::lock_guard lock(mutex_);
          requests_.push_back(request);
          if (!holding_) server_->Answer(ticket, Reply::Ok({request.name}));
          changed_.notify_all();
        },
        limits);
  }
  std::vector<Request> Requests() {
    const std::lock_guard lock(mutex_);
    return requests_;
  }
  control::ClientResult Ask(const Request& request) { return control::SendRequest(socket_, request); }

  testsupport::TempDir dir_{testsupport::TempName::Short};
  std::filesystem::path socket_ = dir_.path() / "board.sock";
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Request> requests_;
  bool holding_ = false;
  engine::IoLoop loop_;
  std::unique_ptr<control::ControlServer> server_;
};

TEST_F(ControlServerTest, AnswersARequestAndRemovesItsSocketWhenItGoes) {
  Start();
  const auto result = Ask({Verb::Play, "boing"});
  ASSERT_EQ(result.kind, control::ClientResult::Kind::Answered) << result.problem;
  EXPECT_EQ(result.reply, Reply::Ok({"boing"}));
  EXPECT_EQ(Requests(), (std::vector<Request>{{Verb::Play, "boing"}}));
  server_.reset();
  EXPECT_FALSE(std::filesystem::exists(socket_));
  EXPECT_EQ(Ask({Verb::List, ""}).kind, control::ClientResult::Kind::NoBoard);
}

TEST_F(ControlServerTest, BadLinesAreAnsweredAndNeverReachTheHandler) {
  Start();
  const struct {
    const char* what;
    std::string bytes;
    const char* reply;  // the start of what the server sends before it closes
  } cases[] = {
      {"garbage", "\x01\x02\xff garbage\n", "error "},
      {"an unknown command", "launch missiles\n", "error unknown command 'launch'"},
      {"a line with no end", std::string(control::kMaxLineBytes + 100, 'x'), "error a request is at most 1024 bytes"},
      {"an endless name", "play " + std::string(5000, 'y') + "\n", "error a request is at most"},
      {"a NUL in the name", std::string("play bo\0ing\n", 12), "error "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Raw raw(socket_);
    ASSERT_TRUE(raw.connected());
    raw.Send(c.bytes);
    const std::string answer = raw.ReadToEnd();
    EXPECT_EQ(answer.rfind(c.reply, 0), 0u) << answer;
    EXPECT_EQ(answer.find('\n'), answer.size() - 1) << "one line, then the end: " << answer;
  }
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Ask({Verb::List, ""}).kind, control::ClientResult::Kind::Answered);
}

TEST_F(ControlServerTest, ALineCutShortByTheClientIsNoRequest) {
  Start();
  {
    Raw raw(socket_);
    raw.Send("stop-al");
  }
  {
    Raw raw(socket_);
    raw.Send("play boing");  // no newline before the close
  }
  // The next client is served after both closes have been seen.
  EXPECT_EQ(Ask({Verb::List, ""}).kind, control::ClientResult::Kind::Answered);
  EXPECT_EQ(Requests(), (std::vector<Request>{{Verb::List, ""}}));
}

TEST_F(ControlServerTest, HangingClientsAndAFloodLeaveRoomForARealOne) {
  Start({.maxClients = 4, .idleTimeout = std::chrono::milliseconds(300)});
  std::vector<std::unique_ptr<Raw>> hanging;
  for (int i = 0; i < 40; ++i) {
    hanging.push_back(std::make_unique<Raw>(socket_));
    hanging.back()->Send("pla");  // and then nothing
  }
  const auto result = Ask({Verb::Play, "boing"});
  ASSERT_EQ(result.kind, control::ClientResult::Kind::Answered) << result.problem;
  // A client that hangs is closed once its time is up, never answered.
  EXPECT_EQ(hanging.back()->ReadToEnd(), "");
  EXPECT_EQ(Requests(), (std::vector<Request>{{Verb::Play, "boing"}}));
}

TEST_F(ControlServerTest, ClientsWaitingForTheBoardFillTheCapAndANewOneIsToldSo) {
  holding_ = true;
  Start({.maxClients = 2, .idleTimeout = std::chrono::milliseconds(2000)});
  Raw first(socket_), second(socket_);
  first.Send("list\n");
  second.Send("list\n");
  {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [&] { return requests_.size() == 2; }));
  }
  const auto refused = Ask({Verb::List, ""});
  ASSERT_EQ(refused.kind, control::ClientResult::Kind::Answered) << refused.problem;
  EXPECT_EQ(refused.reply.status, control::ReplyStatus::Error);
  EXPECT_NE(refused.reply.fields.front().find("too many clients"), std::string::npos);
  // A late answer, one for a client that has gone and one for no client change nothing for the
  // others (which ticket is whose is the server's business: both get the same answer).
  second.Close();
  server_->Answer(99, Reply::Ok({"never asked"}));
  for (control::ControlServer::Ticket ticket : {1, 2}) server_->Answer(ticket, Reply::Ok({"late"}));
  EXPECT_EQ(first.ReadToEnd(), "ok late\n");
}

TEST_F(ControlServerTest, AnAnswerGivenJustBeforeTheServerGoesStillReachesItsClient) {
  holding_ = true;
  Start();
  Raw client(socket_);
  client.Send("stop-all\n");
  {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [&] { return requests_.size() == 1; }));
  }
  // A script's last command, and the board quits in the same frame.
  server_->Answer(1, Reply::Ok());
  server_.reset();
  EXPECT_EQ(client.ReadToEnd(), "ok\n");
}

TEST_F(ControlServerTest, ReplacesAStaleSocketButNothingElse) {
  Start();
  // A crashed board leaves its socket file; here the file outlives a server that never cleaned up.
  const auto stale = dir_.path() / "stale.sock";
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  EXPECT_EQ(control::SendRequest(stale, {Verb::List, ""}).kind, control::ClientResult::Kind::NoBoard);
  control::ControlServer replaced(loop_, stale,
                                  [&](control::ControlServer::Ticket t, Request) { replaced.Answer(t, Reply::Ok()); });
  EXPECT_EQ(control::SendRequest(stale, {Verb::List, ""}).kind, control::ClientResult::Kind::Answered);

  const auto file = dir_.path() / "notes.txt";
  std::ofstream(file) << "keep me";
  EXPECT_THROW(control::ControlServer(loop_, file, [](control::ControlServer::Ticket, Request) {}), std::runtime_error);
  EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
