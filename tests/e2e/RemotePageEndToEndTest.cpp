// End to end: a headless board with its remote page on 127.0.0.1, driven over plain sockets: the
// token guards every route, a play from the page is heard in the run's WAV and counts as a command,
// and requests no page would send are answered or closed while the board keeps answering.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "E2eSupport.h"
#include "support/FreePort.h"

namespace fs = std::filesystem;

namespace {

using e2e::WaitFor;
using testsupport::FreePort;

// One TCP connection to the page's server.
class Connection {
 public:
  // SOCK_CLOEXEC keeps the socket out of programs started while it is open; otherwise such a
  // process could hold the connection open after this side closes it.
  explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect is only recorded here; Exchange turns it into a Response with status 0.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // After 20 s without data recv fails, and both read loops treat that like a close, so a silent
    // server cannot hang a test.
    const timeval timeout{20, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~Connection() { close(fd_); }
  // The destructor closes the descriptor, so a copy would close it twice.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return connected_; }
  // False once the server has closed on us.
  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // send may take only part of the bytes, so the loop goes on from `sent`. MSG_NOSIGNAL turns
      // a write to a closed connection into an error return instead of a SIGPIPE that would end
      // the test program.
      const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // What arrives until `text` is in it (or the server closes, or 20 s of silence).
  std::string ReadUntil(const std::string& text) {
    char buffer[4096];
    // received_ is never trimmed: bytes read past `text` stay for the next call, and a text that
    // has already come is found without reading again.
    while (received_.find(text) == std::string::npos) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }
  // Everything until the server closes (or 20 s of silence); empty when it closed without a word.
  std::string ReadAll() {
    // Collects into its own string, so bytes an earlier ReadUntil took are not in the result.
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string received_;
};

// The status is also 0 when the connect or the send failed, or when the reply does not begin as
// HTTP/1.1.
struct Response {
  int status = 0;  // 0: closed without an answer
  std::string body;
};

Response Parse(const std::string& text) {
  Response response;
  // The prefix is 9 characters long, so atoi starts at the code and stops at the space after it:
  // "HTTP/1.1 403 Forbidden" gives 403.
  if (text.rfind("HTTP/1.1 ", 0) == 0) response.status = std::atoi(text.c_str() + 9);
  if (const auto end = text.find("\r\n\r\n"); end != std::string::npos) response.body = text.substr(end + 4);
  return response;
}

// One request per connection. ReadAll returns only on a close or after 20 s of silence, so a
// request that leaves out "Connection: close" may wait that long.
Response Exchange(int port, const std::string& request) {
  Connection connection(port);
  // A server may refuse a large request and close before all of it is sent; Send then fails and
  // the result is status 0, even if an answer was on its way.
  if (!connection.connected() || !connection.Send(request)) return {};
  return Parse(connection.ReadAll());
}

// Each test has its own folder, port and board process. The order matters: start the board, wait
// for BoardAnswers, and only then read the token or send requests.
class RemotePageEndToEndTest : public ::testing::Test {
 protected:
  // The script decides when the board ends: each await-command is ended by one command that acts
  // on the board, so a test must send as many as its script awaits.
  void StartBoard(const std::string& script, const std::string& extra = "") {
    std::ofstream(dir_ / "script.txt") << script;
    app_ = e2e::Start(dir_,
                      "--headless --seed 1 --ads-config none --data-dir " + data().string() + " --script " +
                          (dir_ / "script.txt").string() + " --remote-page 127.0.0.1:" + std::to_string(port_) + " " +
                          extra,
                      "app");
  }
  // Polls with `list` because it does not end an await-command, however often it is repeated.
  bool BoardAnswers() {
    return WaitFor([&] { return Command("list").exitCode == 0; }, 30);
  }
  e2e::RunResult Command(const std::string& args) {
    return e2e::Run(dir_, "--data-dir " + data().string() + " " + args);
  }
  // Extraction stops at whitespace, so a line end is not part of the token; a file that cannot be
  // read gives an empty string.
  std::string Token() {
    std::string token;
    std::ifstream(data() / "remote-token") >> token;
    return token;
  }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  Response Get(const std::string& target) {
    return Exchange(port_, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  }
  // `headers` is pasted in as it stands, so each header in it must end with its own \r\n.
  Response Post(const std::string& path, const std::string& body, const std::string& headers) {
    return Exchange(port_, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
                               "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\n\r\n" + body);
  }
  std::string GoodHeaders() { return "X-Soundboard-Token: " + Token() + "\r\nOrigin: " + Origin() + "\r\n"; }
  fs::path data() const { return dir_ / "data"; }

  // Declaration order matters: dir_ is made from scratch_, and app_, declared last, is destroyed
  // first, before the folder it runs in. The name is short because a Unix socket's path has room
  // for only about a hundred bytes.
  testsupport::TempDir scratch_{testsupport::TempName::Short};
  fs::path dir_ = scratch_.path();
  int port_ = FreePort();
  std::unique_ptr<testsupport::ChildProcess> app_;
};

TEST_F(RemotePageEndToEndTest, TheTokenGuardsEveryRouteAndIsKeptPrivate) {
  // With a single wait, anything before the final stop-all that counted as a command would end the
  // board and fail the requests after it.
  StartBoard("await-command 120\nquit\n");
  ASSERT_TRUE(BoardAnswers()) << app_->out();
  const std::string token = Token();
  ASSERT_EQ(token.size(), 32u);
  struct stat info {};
  ASSERT_EQ(stat((data() / "remote-token").c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Only the board's owner gets the link: through the control socket.
  const auto link = Command("remote-page");
  EXPECT_EQ(link.exitCode, 0) << link.output;
  EXPECT_EQ(link.output, Origin() + "/?t=" + token + "\n");

  // As long as the real token, so only its content is wrong; the list below also tries a missing,
  // an empty, a short and an overlong one.
  const std::string wrong(32, 'a');
  const std::string refused[] = {
      "/",
      "/?t=",
      "/?t=0123",
      "/?t=" + wrong,
      "/?t=" + token + "0",
      "/api/board",
      "/api/board?t=" + wrong,
      "/api/events?t=" + wrong,
  };
  for (const auto& target : refused) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Get(target).status, 403);
  }
  const auto page = Get("/?t=" + token);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  const auto board = nlohmann::json::parse(Get("/api/board?t=" + token).body);
  EXPECT_EQ(board["board"], "built-in");
  EXPECT_EQ(board["tabs"][0]["name"], "Board");
  EXPECT_TRUE(board["tabs"][0]["icons"].size() > 1);

  const struct {
    const char* what;
    std::string headers;
  } posts[] = {
      {"no token header", "Origin: " + Origin() + "\r\n"},
      {"a wrong token", "X-Soundboard-Token: " + wrong + "\r\nOrigin: " + Origin() + "\r\n"},
      {"a foreign origin", "X-Soundboard-Token: " + token + "\r\nOrigin: http://evil.example\r\n"},
      {"no origin", "X-Soundboard-Token: " + token + "\r\n"},
  };
  for (const auto& c : posts) {
    SCOPED_TRACE(c.what);
    // The right token is in the query each time, which shows that it does not replace the header
    // for a post.
    EXPECT_EQ(Post("/api/play?t=" + token, R"({"name": "boing"})", c.headers).status, 403);
  }
  // None of those played: the script still waits for its command.
  const auto stop = Post("/api/stop-all", "{}", GoodHeaders());
  EXPECT_EQ(stop.status, 200);
  EXPECT_EQ(nlohmann::json::parse(stop.body), (nlohmann::json{{"ok", true}}));
  EXPECT_EQ(app_->Wait(60), 0) << app_->out();
  // Checked after the board has ended, so the whole log is searched.
  EXPECT_EQ(app_->out().find(token), std::string::npos) << "the log shows the token";
}

TEST_F(RemotePageEndToEndTest, APlayFromThePageIsInTheWavAndCountsAsACommand) {
  const auto wav = dir_ / "out.wav";
  // The first command ends the script's first wait wherever the run is by then; the second wait
  // runs in real time, silent, until the page's play.
  StartBoard("wait 0.3\ntap \"Continue\"\nawait-command 120\nawait-command 120\nwait 1.5\nquit\n",
             "--audio-out " + wav.string());
  ASSERT_TRUE(BoardAnswers()) << app_->out();
  ASSERT_EQ(Command("stop-all").exitCode, 0);
  // Leaves a second of silence in the recording ahead of the play; the `before` window below needs
  // half a second of it.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto unknown = Post("/api/play", R"({"name": "nosuch"})", GoodHeaders());
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(nlohmann::json::parse(unknown.body)["ok"], false);
  const auto play = Post("/api/play", R"({"name": "boing"})", GoodHeaders());
  ASSERT_EQ(play.status, 200) << play.body;
  // The command ended the script's wait: the board ends by itself.
  EXPECT_EQ(app_->Wait(60), 0) << app_->out();

  const auto mix = e2e::ReadWav(wav.string());
  ASSERT_GT(mix.rate, 0);
  const std::size_t frames = mix.samples.size() / mix.channels;
  // The play comes about 1.5 s before the end, the script's last wait, and 0.1 s is added as
  // slack. At 48000 Hz the tail is 76800 frames, and `before` covers the 24000 frames ahead of it.
  const auto tail = static_cast<std::size_t>(1.6 * mix.rate);
  // The counts are unsigned: in a shorter recording the subtraction below would wrap round to a
  // huge index.
  ASSERT_GT(frames, tail + mix.rate / 2);
  float before = 0, after = 0;
  for (std::size_t i = (frames - tail - mix.rate / 2) * mix.channels; i < (frames - tail) * mix.channels; ++i)
    before = std::max(before, std::abs(mix.samples[i]));
  for (std::size_t i = (frames - tail) * mix.channels; i < frames * mix.channels; ++i)
    after = std::max(after, std::abs(mix.samples[i]));
  EXPECT_LT(before, 0.001f);
  EXPECT_GT(after, 0.05f) << "the page's play is not in the WAV";
}

TEST_F(RemotePageEndToEndTest, TheEventStreamShowsWhatPlaysAndWhenTheBoardChanges) {
  // One wait each for the play, the favourite and the stop-all.
  StartBoard("await-command 120\nawait-command 120\nawait-command 120\nquit\n");
  ASSERT_TRUE(BoardAnswers()) << app_->out();
  Connection events(port_);
  // The stream stays open, so it is read with ReadUntil; ReadAll would wait for a close or for
  // silence.
  ASSERT_TRUE(events.Send("GET /api/events?t=" + Token() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  const auto first = events.ReadUntil("event: board\ndata: {\"version\":");
  EXPECT_NE(first.find("text/event-stream"), std::string::npos) << first;
  EXPECT_NE(first.find("Cache-Control: no-store"), std::string::npos) << first;

  ASSERT_EQ(Post("/api/play", R"({"name": "airhorn"})", GoodHeaders()).status, 200);
  EXPECT_NE(events.ReadUntil("event: playing\ndata: {\"keys\":{\"airhorn\":").find("airhorn"), std::string::npos);
  // A favourite changes the board: a new version to fetch.
  const int before = nlohmann::json::parse(Get("/api/board?t=" + Token()).body)["version"];
  ASSERT_EQ(Post("/api/favourite", R"({"name": "boing"})", GoodHeaders()).status, 200);
  const auto board = nlohmann::json::parse(Get("/api/board?t=" + Token()).body);
  EXPECT_GT(board["version"].get<int>(), before);
  EXPECT_TRUE(board["tabs"][0]["icons"][1]["favourite"]) << board.dump();
  // The closing brace makes the number match whole: without it, version 1 would also be found in
  // version 12.
  const std::string changed = "event: board\ndata: {\"version\":" + std::to_string(board["version"].get<int>()) + "}";
  EXPECT_NE(events.ReadUntil(changed).find(changed), std::string::npos);
  // Once nothing plays, one empty map.
  ASSERT_EQ(Post("/api/stop-all", "{}", GoodHeaders()).status, 200);
  const std::string stopped = "event: playing\ndata: {\"keys\":{}}";
  EXPECT_NE(events.ReadUntil(stopped).find(stopped), std::string::npos);
  EXPECT_EQ(app_->Wait(60), 0) << app_->out();
}

TEST_F(RemotePageEndToEndTest, BadRequestsAreAnsweredOrClosedAndTheBoardGoesOn) {
  // The limit has to outlast the slow client below, whose 70-byte request takes up to 70 s.
  StartBoard("await-command 300\nquit\n");
  ASSERT_TRUE(BoardAnswers()) << app_->out();
  const std::string token = Token();
  std::string manyHeaders;
  // Many short lines, 581 of them for 65543 bytes, whereas a later case puts its 64 KiB in one
  // line.
  for (int i = 0; manyHeaders.size() < 64 * 1024; ++i)
    manyHeaders += "X-Pad-" + std::to_string(i) + ": " + std::string(100, 'p') + "\r\n";
  const struct {
    const char* what;
    std::string request;
    int status;  // the one answer that may come; 0: any refusal, or closed
  } bad[] = {
      {"a 1 MiB body",
       "POST /api/play HTTP/1.1\r\nHost: x\r\n" + GoodHeaders() + "Content-Length: 1048576\r\n\r\n" +
           std::string(1 << 20, 'x'),
       413},
      {"64 KiB of headers", "GET /?t=" + token + " HTTP/1.1\r\nHost: x\r\n" + manyHeaders + "\r\n", 0},
      {"one header line of 64 KiB",
       "GET /?t=" + token + " HTTP/1.1\r\nX-Long: " + std::string(64 * 1024, 'h') + "\r\n\r\n", 0},
      {"up out of the root", "GET /../etc/passwd?t=" + token + " HTTP/1.1\r\nHost: x\r\n\r\n", 404},
      {"up, escaped", "GET /%2e%2e/%2e%2e/etc/passwd?t=" + token + " HTTP/1.1\r\nHost: x\r\n\r\n", 404},
      {"an unknown route", "GET /api/files?t=" + token + " HTTP/1.1\r\nHost: x\r\n\r\n", 404},
      {"a command by GET", "GET /api/play?t=" + token + " HTTP/1.1\r\nHost: x\r\n\r\n", 404},
      {"garbage", "\x16\x03\x01\x02\x00\x01\xff\r\n\r\n", 0},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    const auto response = Exchange(port_, c.request);
    // A close without an answer is accepted for every case; an expected code is compared only when
    // an answer came.
    if (c.status != 0 && response.status != 0) {
      EXPECT_EQ(response.status, c.status);
    }
    EXPECT_NE(response.status, 200);
    // "root:" would show that the contents of /etc/passwd had been served.
    EXPECT_EQ(response.body.find("root:"), std::string::npos);
  }

  // A client that sends a byte a second is cut off before it ever sends a whole request.
  {
    Connection slow(port_);
    const std::string request = "GET /?t=" + token + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    bool cut = false;
    for (std::size_t i = 0; i < request.size() && !cut; ++i) {
      // The first send after the server closes can still succeed, so the cut may be noticed a byte
      // or more later.
      cut = !slow.Send(request.substr(i, 1));
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_EQ(Parse(slow.ReadAll()).status, 0) << "the slow client got an answer";
  }

  // 500 connections at once, none of them saying anything.
  {
    // Held by pointer because a Connection can be neither copied nor moved. All stay open until
    // the block ends, so the `list` below runs while they are there.
    std::vector<std::unique_ptr<Connection>> flood;
    for (int i = 0; i < 500; ++i) flood.push_back(std::make_unique<Connection>(port_));
    const auto list = Command("list");
    EXPECT_EQ(list.exitCode, 0) << list.output;
  }

  EXPECT_EQ(Command("list").exitCode, 0);
  // Retried, as the page may need a while to get over the flood.
  EXPECT_TRUE(WaitFor([&] { return Get("/api/board?t=" + token).status == 200; }, 30));
  EXPECT_EQ(Post("/api/stop-all", "{}", GoodHeaders()).status, 200);
  EXPECT_EQ(app_->Wait(60), 0) << app_->out();
}

TEST_F(RemotePageEndToEndTest, TheCommandSaysWhenThePageIsOff) {
  // Starts the board itself because StartBoard always passes --remote-page.
  std::ofstream(dir_ / "script.txt") << "await-command 120\nquit\n";
  app_ = e2e::Start(dir_,
                    "--headless --seed 1 --ads-config none --data-dir " + data().string() + " --script " +
                        (dir_ / "script.txt").string(),
                    "app");
  ASSERT_TRUE(BoardAnswers()) << app_->out();
  const auto link = Command("remote-page");
  EXPECT_EQ(link.exitCode, 1);
  EXPECT_NE(link.output.find("the remote page is off"), std::string::npos) << link.output;
  // Still finds the board waiting: the failed remote-page command did not end the script's only
  // wait, and this one does.
  EXPECT_EQ(Command("stop-all").exitCode, 0);
  EXPECT_EQ(app_->Wait(60), 0) << app_->out();
}

}  // namespace
