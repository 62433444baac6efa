#pragma once
// The plain HTTP requests of the program's own services (the update check and the crash-report
// upload): one request per call, no user agent or headers of our own beyond those asked for,
// no redirects, http and https only, and a whole-request timeout. Blocking: asynchronous
// callers run it on a blocking thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/result.h"

namespace quillory {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::optional<std::string> content_type;  // sent with the body
  std::string body;
  std::chrono::milliseconds timeout{10'000};
  // The most of the answer's body that is read; a larger body ends the transfer there and the
  // answer is marked body_too_large. Zero: the body is not read at all.
  std::size_t max_body_bytes = 0;
};

struct HttpResponse {
  long status = 0;
  std::string body;             // empty when body_too_large
  bool body_too_large = false;  // more than max_body_bytes were on their way
};

struct HttpFailure {
  enum class Kind { ClientUnavailable, Transport };
  Kind kind = Kind::Transport;
  std::string text;  // the client's own text
};

// Whether requests can be made at all (the client library set itself up).
bool http_client_available();

Result<HttpResponse, HttpFailure> http_send(const HttpRequest& request);

// "404 Not Found"; "<unknown status code>" in place of the phrase for a code that has none.
std::string http_status_text(long status);

}  // namespace quillory
