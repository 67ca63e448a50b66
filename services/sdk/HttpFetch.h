// One blocking fetch of an address with libcurl, for the services' worker threads: http, https
// and file only, a wall-clock timeout for the whole transfer, a body limit, and a cancel flag
// polled while it waits. Any thread; one call per thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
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

FetchOutcome FetchUrl(const std::string& url, double timeoutSeconds, std::size_t maxBytes,
                      const std::atomic<bool>& cancel);

}  // namespace services::sdk
