#include "app/services/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "core/compute/asio.h"  // <utility> before any Boost header
#include <boost/beast/http/status.hpp>

namespace quillory {

namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct BodySink {
  std::string* body;
  std::size_t limit;
  bool overflowed = false;
};

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t bytes = size * count;
  if (sink->limit == 0) return bytes;  // not read: dropped as it arrives
  if (sink->body->size() + bytes > sink->limit) {
    sink->overflowed = true;
    return 0;  // ends the transfer
  }
  sink->body->append(data, bytes);
  return bytes;
}

HttpFailure failure(HttpFailure::Kind kind, std::string text) { return HttpFailure{kind, std::move(text)}; }

}  // namespace

bool http_client_available() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

Result<HttpResponse, HttpFailure> http_send(const HttpRequest& request) {
  if (!http_client_available()) return make_unexpected(failure(HttpFailure::Kind::ClientUnavailable, "libcurl could not be initialised"));
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return make_unexpected(failure(HttpFailure::Kind::ClientUnavailable, "libcurl gave no handle"));
  CURL* curl = handle.get();

  HttpResponse response;
  BodySink sink{&response.body, request.max_body_bytes};
  char error_text[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, HeaderListDeleter> headers;
  auto add_header = [&headers](const std::string& line) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  };

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    add_header("Expect:");  // the body goes at once, without waiting for a go-ahead
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  if (request.content_type) add_header("Content-Type: " + *request.content_type);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = curl_easy_perform(curl);
  if (sink.overflowed) {
    // The status line and headers came before the body, so the status is known.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.body.clear();
    response.body_too_large = true;
    return response;
  }
  if (code != CURLE_OK) {
    std::string text = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    return make_unexpected(failure(HttpFailure::Kind::Transport, std::move(text)));
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

std::string http_status_text(long status) {
  const auto known = boost::beast::http::int_to_status(static_cast<unsigned>(status));
  if (status < 100 || status > 999 || known == boost::beast::http::status::unknown) {
    return std::to_string(status) + " <unknown status code>";
  }
  return std::to_string(status) + " " + std::string(boost::beast::http::obsolete_reason(known));
}

}  // namespace quillory
