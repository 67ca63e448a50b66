// FetchUrl: a file:// address read here, an http(s) one over libcurl's easy interface, which is
// loaded (dlopen) at the first such fetch, so that a run whose configuration is a local file never
// maps the network stack (libcurl and the two dozen libraries it brings). The only file of the
// services layer that sees curl; it takes only curl's declarations from its header.
#include "services/sdk/HttpFetch.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"

namespace services::sdk {
namespace {

// The soname of libcurl's ABI 4, which every libcurl of the last two decades keeps.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The entry points taken from libcurl, or the reason it could not be loaded.
struct Curl {
  CURLcode (*globalInit)(long) = nullptr;
  CURL* (*easyInit)() = nullptr;
  // Variadic, so no argument is converted to what curl expects: callers must pass exact types,
  // hence 1L for the long options and the curl_off_t cast for the size limit.
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  std::string error;  // empty once loaded
};

// F is deduced from the field passed in, so each symbol is cast to that field's own signature. The
// caller's && chain stops at the first missing symbol, and the error names that one.
template <typename F>
bool Resolve(void* library, const char* name, F& into, std::string& error) {
  into = reinterpret_cast<F>(dlsym(library, name));
  if (!into) error = std::string(kCurlLibrary) + " has no " + name;
  return into != nullptr;
}

// Loaded once per process and kept for its life (curl_global_cleanup is never due before exit).
const Curl& LoadCurl() {
  // Threads that arrive during the first load wait here until it is done, so curl_global_init runs
  // once. A failure is kept as well: later fetches get the same error without a new attempt or log
  // line.
  static const Curl curl = [] {
    Curl c;
    // RTLD_NOW binds every symbol at load, so an unresolved dependency shows up here and not in
    // the middle of a transfer.
    void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      c.error = std::string("the network library ") + kCurlLibrary + " cannot be loaded (" +
                (why ? why : "unknown reason") + "); install libcurl4 to fetch http(s) addresses";
    } else if (Resolve(library, "curl_global_init", c.globalInit, c.error) &&
               Resolve(library, "curl_easy_init", c.easyInit, c.error) &&
               Resolve(library, "curl_easy_setopt", c.easySetopt, c.error) &&
               Resolve(library, "curl_easy_perform", c.easyPerform, c.error) &&
               Resolve(library, "curl_easy_getinfo", c.easyGetinfo, c.error) &&
               Resolve(library, "curl_easy_cleanup", c.easyCleanup, c.error) &&
               Resolve(library, "curl_easy_strerror", c.easyStrerror, c.error)) {
      if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = std::string(kCurlLibrary) + " did not start";
    }
    if (!c.error.empty()) engine::Log::Error("Fetch: " + c.error);
    return c;
  }();
  return curl;
}

// Lives on FetchUrl's stack while curl holds its address. The callbacks run on the thread inside
// easyPerform, so only the cancel flag, set from elsewhere, has to be atomic.
struct Transfer {
  std::size_t maxBytes;
  const std::atomic<bool>* cancel;
  std::string body;
  std::map<std::string, std::string> headers;
  bool tooLarge = false;
};

// Checks the limit before appending, so the body never outgrows it: with maxBytes 10 and 8 bytes
// held, a chunk of 2 is kept, while a chunk of 3 sets tooLarge and stops the transfer.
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

// Curl passes one header line per call, without a terminating null, so the length counts.
// "Content-Type: text/html" is stored as "content-type" with "text/html"; a status line such as
// "HTTP/1.1 200 OK" has no colon and is skipped. A repeated name keeps its last value, also across
// redirects.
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

// A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which FetchUrl reports as
// Cancelled.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// A local file, read whole up to the limit; only a regular file is read (a FIFO or a device could
// block or never end), and the cancel flag is looked at between blocks.
FetchOutcome ReadFileUrl(const std::string& url, std::size_t maxBytes, const std::atomic<bool>& cancel) {
  // The outcome starts as Failed, so the returns below that set only an error report that kind.
  FetchOutcome out;
  const auto path = FileUrlPath(url);
  if (!path) {
    out.error = "the address names another host";
    return out;
  }
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before the file type could be
  // checked.
  const int fd = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    out.kind = FetchOutcome::Kind::Unreachable;
    out.error = "the file " + *path + " cannot be read: " + std::strerror(errno);
    return out;
  }
  const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
    close(*f);
    delete f;
  });
  struct stat info {};
  // Asks the open descriptor, not the path, so the file checked is the very one that is read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    out.error = *path + " is not a regular file";
    return out;
  }
  char block[16384];
  for (;;) {
    if (cancel.load()) {
      out.kind = FetchOutcome::Kind::Cancelled;
      out.error = "cancelled";
      out.body.clear();
      return out;
    }
    const ssize_t n = read(fd, block, sizeof block);
    // An interrupted read is retried from the top of the loop, past the cancel check.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.error = "the file " + *path + " cannot be read: " + std::strerror(errno);
      out.body.clear();
      return out;
    }
    if (n == 0) break;
    // Counted as the blocks arrive, not taken from the file's size, so a file that grows during
    // the read is held to the limit too. A body of exactly maxBytes passes.
    if (out.body.size() + static_cast<std::size_t>(n) > maxBytes) {
      out.kind = FetchOutcome::Kind::TooLarge;
      out.error = "the body is larger than " + std::to_string(maxBytes) + " bytes";
      out.body.clear();
      return out;
    }
    out.body.append(block, static_cast<std::size_t>(n));
  }
  out.kind = FetchOutcome::Kind::Ok;
  return out;
}

}  // namespace

std::optional<std::string> FileUrlPath(const std::string& url) {
  if (!StartsWith(url, "file:")) return std::nullopt;
  std::string rest = url.substr(std::string("file:").size());
  if (rest.rfind("//", 0) == 0) {
    rest.erase(0, 2);
    const auto slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    if (slash == std::string::npos || (!host.empty() && host != "localhost")) return std::nullopt;
    rest.erase(0, slash);
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // "%41" is read as hexadecimal 65 and becomes "A". An incomplete or non-hexadecimal escape,
    // such as "%4" at the end or "%zz", is copied unchanged.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

FetchOutcome FetchUrl(const std::string& url, double timeoutSeconds, std::size_t maxBytes,
                      const std::atomic<bool>& cancel) {
  // The timeout is not passed on for a file, so a caller that needs one has to limit its own wait,
  // as FetchLocalFile does.
  if (StartsWith(url, "file:")) return ReadFileUrl(url, maxBytes, cancel);
  FetchOutcome out;
  if (!StartsWith(url, "http://") && !StartsWith(url, "https://")) {
    out.error = "Unsupported protocol (only http, https and file addresses are fetched)";
    return out;
  }
  // Reached only for http and https, so neither a file nor an unsupported address loads the
  // library.
  const Curl& api = LoadCurl();
  if (!api.error.empty()) {
    out.error = api.error;
    return out;
  }
  std::unique_ptr<CURL, void (*)(CURL*)> curl(api.easyInit(), api.easyCleanup);
  if (!curl) {
    out.error = "the transfer could not be set up";
    return out;
  }
  Transfer t{maxBytes, &cancel, {}, {}};
  CURL* c = curl.get();
  // Curl takes 0 as no timeout at all, so the value is kept at 1 ms or more: 2.5 seconds gives
  // 2500, 0.0004 gives 1 instead of 0.
  const long timeoutMs = std::max(1L, static_cast<long>(timeoutSeconds * 1000));
  api.easySetopt(c, CURLOPT_URL, url.c_str());
  // Only the schemes a remote configuration comes from, also across redirects.
  api.easySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easySetopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easySetopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easySetopt(c, CURLOPT_MAXREDIRS, 5L);
  api.easySetopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  api.easySetopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  // Keeps curl from using signals for its timeouts, which would be process-wide and unfit for
  // worker threads.
  api.easySetopt(c, CURLOPT_NOSIGNAL, 1L);
  // Lets curl refuse a body whose announced length is over the limit before it is received; OnBody
  // catches those that announce none.
  api.easySetopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  api.easySetopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  api.easySetopt(c, CURLOPT_WRITEDATA, &t);
  api.easySetopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  api.easySetopt(c, CURLOPT_HEADERDATA, &t);
  // Curl leaves progress reports off by default; without this OnProgress would not be called and
  // the cancel flag would go unseen.
  api.easySetopt(c, CURLOPT_NOPROGRESS, 0L);
  api.easySetopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  api.easySetopt(c, CURLOPT_XFERINFODATA, &t);

  const CURLcode code = api.easyPerform(c);
  // Read before the result is sorted, so a transfer that breaks off after the response headers
  // still reports its status, and the headers are kept for failures too.
  api.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  out.headers = std::move(t.headers);
  // Tested first because a stop by OnBody comes back as a plain write error, which would otherwise
  // end up as Failed.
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
    out.error = api.easyStrerror(code);
  } else if (code != CURLE_OK) {
    out.kind = FetchOutcome::Kind::Failed;
    out.error = api.easyStrerror(code);
  } else if (out.status >= 400) {
    // Curl returns CURLE_OK for an error page, as it is not told to fail on one, so the status
    // decides: a 404 ends here and its body is not passed on.
    out.kind = FetchOutcome::Kind::HttpError;
    out.error = "HTTP status " + std::to_string(out.status);
  } else {
    out.kind = FetchOutcome::Kind::Ok;
    out.body = std::move(t.body);
  }
  return out;
}

}  // namespace services::sdk
