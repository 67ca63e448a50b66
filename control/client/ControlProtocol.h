// The line protocol of the board's control socket: one request line from the client, one reply
// line from the board, then the board closes the connection. Lines are UTF-8 text ending in "\n"
// (a "\r" before it is dropped), at most kMaxLineBytes bytes with the newline.
//
//   request  = "play " NAME | "stop " NAME | "stop-all" | "list" | "list-keys" | "favourite " NAME
//            | "show" | "open " FOLDER | "remote-page"
//   reply    = "ok" [" " FIELD *("\t" FIELD)] | "unknown " NAME | "ambiguous " NAME 1*("\t" KEY)
//            | "error " TEXT
//
// NAME and FIELD are escaped so that any text fits on one line: "\\" for a backslash, "\t", "\n"
// and "\r" for those bytes; no other control byte may appear. The fields of "ok" are what the
// command answers: nothing for play, stop and stop-all, the icons' labels in order for list (on a
// folder board; the built-in board's icon names), their keys for list-keys, the message of the
// toggle ("boing added to favs") for favourite, nothing for show (the window comes to the front), the remote page's
// link with its token for remote-page (an "error" while the page is off), and
// open (the board ends its run and starts again on FOLDER's board, an absolute path). A NAME is an icon's key or its
// label. "unknown" names an icon the board does not have; "ambiguous" a label that several icons share, with their
// keys, so that the caller can name one of them; "error" is a request the board could not read or take (too long, bad
// bytes, an unknown command, too many clients at once). The board reads request lines with control::ParseRequest
// (control/ControlRequest.h); this part is what both ends share, and it needs nothing but the
// standard library, so that the small `soundboard` command links it. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace control {

inline constexpr std::size_t kMaxLineBytes = 1024;

enum class Verb { Play, StopAll, List, Favourite, Stop, ListKeys, Show, Open, RemotePage };

struct Request {
  Verb verb = Verb::List;
  std::string name;  // Play, Stop, Favourite: the icon's key or label; Open: the folder; unescaped
  friend bool operator==(const Request&, const Request&) = default;
};

enum class ReplyStatus { Ok, Unknown, Error, Ambiguous };

struct Reply {
  ReplyStatus status = ReplyStatus::Ok;
  // Ok: the fields; Unknown: one field, the name; Error: one field, the problem; Ambiguous: the
  // name, then the keys of the icons it could mean.
  std::vector<std::string> fields;
  friend bool operator==(const Reply&, const Reply&) = default;

  static Reply Ok(std::vector<std::string> fields = {}) { return {ReplyStatus::Ok, std::move(fields)}; }
  static Reply Unknown(std::string name) { return {ReplyStatus::Unknown, {std::move(name)}}; }
  static Reply Error(std::string problem) { return {ReplyStatus::Error, {std::move(problem)}}; }
  static Reply Ambiguous(std::string name, std::vector<std::string> keys) {
    keys.insert(keys.begin(), std::move(name));
    return {ReplyStatus::Ambiguous, std::move(keys)};
  }
};

// "\\", "\t", "\n", "\r" for those bytes; everything else as it is.
std::string Escape(std::string_view text);
// The reverse; none for a bad escape or a raw control byte.
std::optional<std::string> Unescape(std::string_view text);

// The request line, newline included.
std::string FormatRequest(const Request& request);
// The reply line, newline included.
std::string FormatReply(const Reply& reply);
// A reply line without its newline; none when it is not one.
std::optional<Reply> ParseReply(std::string_view line);

// "play", "stop-all", "list", "favourite", "stop", "list-keys", "show", "open", "remote-page".
std::string_view VerbName(Verb verb);
// The verb of that name; none for any other word.
std::optional<Verb> VerbNamed(std::string_view name);
// Play, Stop and Favourite name an icon, Open a folder; StopAll, List, ListKeys, Show and RemotePage take nothing.
bool TakesName(Verb verb);

// A byte below 0x20, or DEL: none may appear unescaped in a line.
bool IsControlByte(char c);
// A line without its trailing "\r", if it has one.
std::string_view WithoutCarriageReturn(std::string_view line);

}  // namespace control
