// One blocking fetch of an address, for the services' worker threads: http and https with libcurl
// (loaded at the first such fetch; when it cannot be, the fetch fails and the reason is logged
// once), file read directly; a wall-clock timeout for the whole transfer, a body limit, and a
// cancel flag polled while it waits. Any thread; one call per thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace services::sdk {

struct FetchOutcome {
  enum class Kind { Ok, HttpError, TooLarge, TimedOut, Unreachable, Failed, Cancelled };
  Kind kind = Kind::Failed;
  long status = 0;  // the HTTP status, 0 for file:// and failures before one came
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string error;                           // what went wrong, for the log
};

// The path of a file: address (its percent escapes decoded), or none when it is no file address or
// names another host than this one.
std::optional<std::string> FileUrlPath(const std::string& url);

FetchOutcome FetchUrl(const std::string& url, double timeoutSeconds, std::size_t maxBytes,
                      const std::atomic<bool>& cancel);

}  // namespace services::sdk
