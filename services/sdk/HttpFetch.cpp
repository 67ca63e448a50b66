// FetchUrl over libcurl's easy interface. The only file of the services layer that sees curl.
#include "services/sdk/HttpFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace services::sdk {
namespace {

struct Transfer {
  std::size_t maxBytes;
  const std::atomic<bool>* cancel;
  std::string body;
  std::map<std::string, std::string> headers;
  bool tooLarge = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t.body.size() + n > t.maxBytes) {
    t.tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  t.body.append(data, n);
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string line(data, n);
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    t.headers[name] = first == std::string::npos ? "" : value.substr(first, last - first + 1);
  }
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

FetchOutcome FetchUrl(const std::string& url, double timeoutSeconds, std::size_t maxBytes,
                      const std::atomic<bool>& cancel) {
  GlobalInit();
  FetchOutcome out;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    out.error = "the transfer could not be set up";
    return out;
  }
  Transfer t{maxBytes, &cancel, {}, {}};
  CURL* c = curl.get();
  const long timeoutMs = std::max(1L, static_cast<long>(timeoutSeconds * 1000));
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Only the schemes a configuration comes from, also across redirects.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  out.headers = std::move(t.headers);
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    out.kind = FetchOutcome::Kind::TooLarge;
    out.error = "the body is larger than " + std::to_string(maxBytes) + " bytes";
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    out.kind = FetchOutcome::Kind::Cancelled;
    out.error = "cancelled";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    out.kind = FetchOutcome::Kind::TimedOut;
    out.error = "timed out";
  } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
             code == CURLE_COULDNT_RESOLVE_PROXY) {
    out.kind = FetchOutcome::Kind::Unreachable;
    out.error = curl_easy_strerror(code);
  } else if (code != CURLE_OK) {
    out.kind = FetchOutcome::Kind::Failed;
    out.error = curl_easy_strerror(code);
  } else if (out.status >= 400) {
    out.kind = FetchOutcome::Kind::HttpError;
    out.error = "HTTP status " + std::to_string(out.status);
  } else {
    out.kind = FetchOutcome::Kind::Ok;
    out.body = std::move(t.body);
  }
  return out;
}

}  // namespace services::sdk
