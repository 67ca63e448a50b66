// The control line protocol: what is a request, what is refused, and replies that survive any name.
#include <gtest/gtest.h>

#include "control/ControlRequest.h"

using control::Reply;
using control::Request;
using control::Verb;

namespace {

// One row of the request table: the line as ParseRequest gets it, already without its newline, and
// the outcome expected. It is a std::string because some lines hold a NUL byte, where a C string
// would end.
struct LineCase {
  const char* what;
  std::string line;
  std::optional<Request> request;  // none: refused
};

TEST(ControlProtocol, ReadsRequestsAndRefusesEverythingElse) {
  // The row with a NUL byte gives its length, 8, by hand. Without it the string would stop at the
  // NUL and become "play a", a valid request. The overlong row is five bytes above the limit,
  // "play " coming on top of kMaxLineBytes.
  const LineCase cases[] = {
      {"play", "play boing", Request{Verb::Play, "boing"}},
      {"a name with spaces is the rest of the line", "play big bell", Request{Verb::Play, "big bell"}},
      {"a carriage return before the newline", "list\r", Request{Verb::List, ""}},
      {"stop-all", "stop-all", Request{Verb::StopAll, ""}},
      {"favourite", "favourite laser", Request{Verb::Favourite, "laser"}},
      {"stop", "stop Drums|kick.wav", Request{Verb::Stop, "Drums|kick.wav"}},
      {"list-keys", "list-keys", Request{Verb::ListKeys, ""}},
      {"show", "show", Request{Verb::Show, ""}},
      {"open a folder with spaces", "open /home/me/My Sounds", Request{Verb::Open, "/home/me/My Sounds"}},
      {"show takes no name", "show boing", std::nullopt},
      {"open without a folder", "open", std::nullopt},
      {"stop without a name", "stop", std::nullopt},
      {"list-keys takes no name", "list-keys all", std::nullopt},
      {"an escaped tab and backslash", "play a\\tb\\\\c", Request{Verb::Play, "a\tb\\c"}},
      {"UTF-8 names", "play cloche\xc3\xa9", Request{Verb::Play, "cloche\xc3\xa9"}},
      {"empty", "", std::nullopt},
      {"unknown verb", "rm -rf /", std::nullopt},
      {"verbs are exact", "PLAY boing", std::nullopt},
      {"play without a name", "play", std::nullopt},
      {"play with an empty name", "play ", std::nullopt},
      {"list takes no name", "list all", std::nullopt},
      {"a raw control byte", std::string("play a\x01"), std::nullopt},
      {"a NUL byte", std::string("play a\0b", 8), std::nullopt},
      {"a bad escape", "play a\\x", std::nullopt},
      {"a trailing backslash", "play a\\", std::nullopt},
      {"not UTF-8", "play \xff\xfe", std::nullopt},
      {"an overlong slash", "play \xc0\xaf", std::nullopt},
      {"a cut sequence", "play \xe2\x82", std::nullopt},
      {"longer than a line may be", "play " + std::string(control::kMaxLineBytes, 'x'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = control::ParseRequest(c.line);
    if (c.request) {
      // When a good line is refused, the parser's own message is printed as the reason.
      ASSERT_TRUE(std::holds_alternative<Request>(parsed)) << std::get<std::string>(parsed);
      EXPECT_EQ(std::get<Request>(parsed), *c.request);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
      // A refusal has to say something, so an empty message fails too.
      EXPECT_FALSE(std::get<std::string>(parsed).empty());
    }
  }
}

TEST(ControlProtocol, AnyNameSurvivesTheRoundTripOnOneLine) {
  // The last name is a backslash followed by the letter t, which must not come back as a tab.
  for (const std::string name : {"boing", "tab\there", "new\nline", "back\\slash", "cr\r", "\\t literally"}) {
    SCOPED_TRACE(name);
    const std::string line = control::FormatRequest({Verb::Play, name});
    // The first newline found must also be the last byte, which proves that a newline inside the
    // name was escaped.
    ASSERT_EQ(line.find('\n'), line.size() - 1);
    // The parsers take a line without its newline, so it is cut off here and for the replies
    // below.
    const auto parsed = control::ParseRequest(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(std::holds_alternative<Request>(parsed));
    EXPECT_EQ(std::get<Request>(parsed).name, name);

    // The name stands on both sides of "x", so a tab inside it must not be taken for a break
    // between fields.
    for (const auto& reply : {Reply::Ok({name, "x", name}), Reply::Unknown(name), Reply::Error(name),
                              Reply::Ambiguous(name, {"A|" + name, "B|" + name})}) {
      const std::string text = control::FormatReply(reply);
      ASSERT_EQ(text.find('\n'), text.size() - 1);
      EXPECT_EQ(control::ParseReply(std::string_view(text).substr(0, text.size() - 1)), reply);
    }
  }
  EXPECT_EQ(control::ParseReply("ok"), Reply::Ok());
  EXPECT_EQ(control::FormatReply(Reply::Ok()), "ok\n");
}

TEST(ControlProtocol, RefusesRepliesThatAreNotOnes) {
  // Among these are a status with no name, "unknown" with a second field, a bad escape, and
  // "ambiguous kick", which lists no candidates.
  for (const char* line :
       {"", "OK", "okay", "unknown", "error", "unknown a\tb", "ok bad\\q", "maybe x", "ambiguous", "ambiguous kick"}) {
    SCOPED_TRACE(line);
    // A malformed reply gives no value at all, so it cannot be confused with a proper error reply.
    EXPECT_EQ(control::ParseReply(line), std::nullopt);
  }
}

}  // namespace
