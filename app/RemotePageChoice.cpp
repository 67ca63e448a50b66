// RemotePageChoice: the address shown without its token.
#include "app/RemotePageChoice.h"

std::string AddressWithoutToken(const std::string& url) {
  const auto scheme = url.find("://");
  const auto from = scheme == std::string::npos ? 0 : scheme + 3;
  return url.substr(0, url.find_first_of("/?#", from));
}
