/*
 * Reads the address the remote page is to use from text, and finds this machine's own IPv4 address
 * on the network. The second takes two steps: the kernel's routing table names the interface of
 * the default route, then the interface list gives that interface's address. Both return none on
 * failure, and the lookup can also say why.
 */
#include "control/remote/NetworkAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/route.h>
#include <netinet/in.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "control/remote/RemotePage.h"

namespace control {

std::optional<RemoteAddress> ParseRemoteAddress(std::string_view text) {
  RemoteAddress address;
  std::string_view port = text;
  if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    address.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
    in_addr parsed{};
    if (inet_pton(AF_INET, address.host.c_str(), &parsed) != 1) return std::nullopt;
  }
  if (port.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  // Parsing stops at the first character that is no digit, so the end is compared to refuse "80x";
  // 0 and 65536 fail the range.
  if (error != std::errc() || end != port.data() + port.size() || address.port < 1 || address.port > 65535)
    return std::nullopt;
  return address;
}

std::optional<std::string> DefaultRouteAddress(std::string* why) {
  std::ifstream routes("/proc/net/route");
  std::string line, interface;
  std::getline(routes, line);  // the column names
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway;
    unsigned flags = 0;
    fields >> name >> destination >> gateway >> std::hex >> flags;
    // A destination of all zeros marks a default route, and the first one that is up is taken. The
    // flags column is hexadecimal.
    if (fields && destination == "00000000" && (flags & RTF_UP)) {
      interface = name;
      break;
    }
  }
  if (interface.empty()) {
    if (why) *why = "this machine has no default route";
    return std::nullopt;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    if (why) *why = "the network interfaces cannot be listed";
    return std::nullopt;
  }
  std::optional<std::string> found;
  for (auto* entry = list; entry && !found; entry = entry->ifa_next) {
    // An interface may be listed without an address, so the null test comes first.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || interface != entry->ifa_name) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
  }
  // `found` holds its own copy of the text, so the list can go.
  freeifaddrs(list);
  if (!found && why) *why = "the interface of the default route (" + interface + ") has no IPv4 address";
  return found;
}

}  // namespace control
