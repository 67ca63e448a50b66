// Where the remote page listens: "[ADDR:]PORT" as the command line gives it, and the IPv4 address of
// the interface that carries the default route (the one a phone on the same network reaches). Any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace control {

struct RemoteAddress;

// "PORT" or "ADDR:PORT" (ADDR an IPv4 address, PORT 1..65535); none for anything else.
std::optional<RemoteAddress> ParseRemoteAddress(std::string_view text);
// The IPv4 address of the interface of the default route (/proc/net/route, then getifaddrs); none,
// with the reason in `why`, when there is no such route or the interface has no IPv4 address.
std::optional<std::string> DefaultRouteAddress(std::string* why);

}  // namespace control
