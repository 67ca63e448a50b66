// The board's reading of a request line of the control socket (the protocol is described in
// control/client/ControlProtocol.h). Apart from the client's half because it checks the line to be
// UTF-8 with the preferences helper's conversion, which the small `soundboard` command does not
// link. Pure function; any thread.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "control/client/ControlProtocol.h"

namespace control {

// A request line without its newline (a trailing "\r" is dropped); a problem text when the line is
// not a request.
std::variant<Request, std::string> ParseRequest(std::string_view line);

}  // namespace control
