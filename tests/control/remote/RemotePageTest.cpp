// The remote page in-process, on a headless runtime: a new token ends the old links at once and is
// kept in the data folder's token file (0600); the page stops and starts on the address it is given;
// the command line's "[ADDR:]PORT".
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <fstream>

#include "control/remote/NetworkAddress.h"
#include "control/remote/RemotePage.h"
#include "control/remote/RemoteToken.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace {

using control::RemoteAddress;
using control::RemotePage;

// Asks a running page over real HTTP on the loopback address and compares the token in its link
// with the one in the data folder. The page shares the fixture's engine and scratch folder.
class RemotePageTest : public testsupport::EngineFixture {
 protected:
  RemotePageTest() : EngineFixture(engine::RuntimeOptions{}) {}

  // Gives 0 both when the page is off and when no answer comes, which no HTTP status can be
  // mistaken for. The port is read from the page on each call, since it may change with every
  // start.
  int Status(const std::string& target) {
    const auto address = page.address();
    if (!address) return 0;
    httplib::Client client(address->host, address->port);
    client.set_connection_timeout(std::chrono::seconds(5));
    const auto result = client.Get(target.c_str());
    return result ? result->status : 0;
  }
  // Takes everything after "?t=", so the token must come last in the link. The page must be
  // enabled: the empty link of a stopped page has no token to cut out.
  std::string TokenOf(const std::string& url) { return url.substr(url.find("?t=") + 3); }
  std::string KeptToken() {
    std::string token;
    // Reading with >> stops at white space, so a line end in the file would not count as part of
    // the token. A missing file gives an empty string.
    std::ifstream(Scratch().path() / "remote-token") >> token;
    return token;
  }

  // Made after the base class, whose engine and folder it needs, and destroyed before them.
  RemotePage page{rt->engine(), Scratch().path()};
};

TEST_F(RemotePageTest, ANewTokenEndsTheOldLinksAtOnceAndIsKept) {
  int changes = 0;
  page.onChanged = [&] { ++changes; };
  std::string why;
  // Port 0 lets the system pick a free port, so runs side by side do not clash; address() then
  // tells which it was.
  ASSERT_TRUE(page.Enable(RemoteAddress{"127.0.0.1", 0}, &why)) << why;
  EXPECT_EQ(changes, 1);
  const auto before = TokenOf(page.Url());
  ASSERT_TRUE(control::IsRemoteToken(before)) << page.Url();
  EXPECT_EQ(KeptToken(), before);
  EXPECT_EQ(Status("/?t=" + before), 200);

  // The page is not stopped in between: the same server must turn the old token away with 403 and
  // take the new one.
  page.NewToken();
  EXPECT_EQ(changes, 2);
  const auto after = TokenOf(page.Url());
  ASSERT_TRUE(control::IsRemoteToken(after));
  EXPECT_NE(after, before);
  EXPECT_EQ(Status("/?t=" + before), 403);
  EXPECT_EQ(Status("/?t=" + after), 200);
  EXPECT_EQ(KeptToken(), after);
  struct stat info {};
  ASSERT_EQ(stat((Scratch().path() / "remote-token").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The next start of the page, in this run or the next, keeps the link.
  page.Disable();
  EXPECT_FALSE(page.enabled());
  EXPECT_EQ(page.Url(), "");
  ASSERT_TRUE(page.Enable(RemoteAddress{"127.0.0.1", 0}, &why)) << why;
  // Only the tokens are compared, as the second start may get another port and so another link.
  EXPECT_EQ(TokenOf(page.Url()), after);
}

TEST_F(RemotePageTest, APortInUseIsRefusedWithItsReason) {
  std::string why;
  ASSERT_TRUE(page.Enable(RemoteAddress{"127.0.0.1", 0}, &why)) << why;
  const int taken = page.address()->port;
  // Given the same data folder, so the last check also shows that the failed start did not spoil
  // the first page's token.
  RemotePage other(rt->engine(), Scratch().path());
  EXPECT_FALSE(other.Enable(RemoteAddress{"127.0.0.1", taken}, &why));
  EXPECT_NE(why.find(std::to_string(taken)), std::string::npos) << why;
  EXPECT_FALSE(other.enabled());
  EXPECT_EQ(other.Url(), "");
  // The first page still serves.
  EXPECT_EQ(Status("/?t=" + TokenOf(page.Url())), 200);
}

TEST(RemoteAddressTest, ReadsPortOrAddressAndPort) {
  const struct {
    const char* text;
    std::optional<RemoteAddress> address;
  } cases[] = {
      {"8080", RemoteAddress{"", 8080}},
      {"127.0.0.1:9000", RemoteAddress{"127.0.0.1", 9000}},
      {"192.168.1.20:1", RemoteAddress{"192.168.1.20", 1}},
      {"0", std::nullopt},
      {"65536", std::nullopt},
      {"80x", std::nullopt},
      {"", std::nullopt},
      {":80", std::nullopt},
      {"localhost:80", std::nullopt},
      {"1.2.3:80", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {"-1", std::nullopt},
  };
  // A port alone leaves the host empty, yet ":80" is refused: once there is a colon, a full
  // four-part numeric address must stand before it. Ports run from 1 to 65535.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(control::ParseRemoteAddress(c.text), c.address);
  }
}

TEST(RemoteTokenTest, ComparesWholeTokensOnly) {
  const std::string token = control::MakeRemoteToken();
  EXPECT_TRUE(control::IsRemoteToken(token));
  EXPECT_NE(control::MakeRemoteToken(), token);
  EXPECT_TRUE(control::SameToken(token, token));
  // A comparison that stopped at the end of the shorter string would accept the empty one, the cut
  // one or the one with a character added.
  for (const std::string& other : {std::string(), token.substr(0, 31), token + "0", std::string(32, '0')}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(control::SameToken(other, token));
  }
}

// A token file that others could read is replaced by a new token in a file of the user's alone.
TEST(RemoteTokenTest, ATokenOthersCouldReadIsReplaced) {
  testsupport::TempDir dir;
  const std::string kept = control::LoadOrMakeRemoteToken(dir.path());
  // The second call must read the file back, or every start would end the links already given out.
  EXPECT_EQ(control::LoadOrMakeRemoteToken(dir.path()), kept);
  const auto file = dir.path() / control::kRemoteTokenFile;
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // Tightening the mode alone would not do, since the token may have been read while the file was
  // open to others.
  const std::string replaced = control::LoadOrMakeRemoteToken(dir.path());
  EXPECT_NE(replaced, kept);
  EXPECT_TRUE(control::IsRemoteToken(replaced));
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
