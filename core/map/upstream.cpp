#include "core/map/upstream.h"

#include <curl/curl.h>

#include <memory>

#include "core/base/ascii.h"
#include "core/base/percent_encoding.h"
#include "core/base/version.h"

namespace quillory {

namespace {

struct Transfer {
  std::size_t max_body = 0;
  bool too_large = false;
  bool gzip = false;
  std::vector<std::uint8_t> body;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer->body.size() + bytes > transfer->max_body) {
    transfer->too_large = true;
    return 0;  // ends the transfer
  }
  transfer->body.insert(transfer->body.end(), data, data + bytes);
  return bytes;
}

// Each answer of a redirect chain sends its own headers; the last one's encoding counts.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) transfer->gzip = false;
  constexpr std::string_view kName = "content-encoding:";
  if (line.size() > kName.size() && ascii_iequals(line.substr(0, kName.size()), kName)) {
    std::string_view value = line.substr(kName.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    transfer->gzip = ascii_iequals(value, "gzip");
  }
  return bytes;
}

bool curl_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Result<MapUpstream, std::string> MapUpstream::build(UpstreamLimits limits) {
  if (!curl_ready()) return make_unexpected(std::string("failed to build the map's web client: libcurl did not initialise"));
  return MapUpstream(limits);
}

Result<UpstreamAnswer, UpstreamFailure> MapUpstream::get(const std::string& url) const {
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return make_unexpected(UpstreamFailure{UpstreamFailure::Kind::Unreachable, "no client handle"});
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(nullptr, "Accept-Encoding: gzip"));
  Transfer transfer;
  transfer.max_body = limits_.max_body_bytes;
  const std::string agent(kUserAgent);
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.whole.count()));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  const CURLcode rc = curl_easy_perform(h);
  if (transfer.too_large) {
    return make_unexpected(UpstreamFailure{UpstreamFailure::Kind::TooLarge,
                                           "the answer is larger than " + std::to_string(transfer.max_body) + " bytes"});
  }
  if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
    // The refused redirect's target is the transfer's address by now.
    char* target = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &target);
    long redirects = 0;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
    if (redirects > 0 && target != nullptr) {
      return make_unexpected(UpstreamFailure{
          UpstreamFailure::Kind::RedirectRefused,
          "the tile service redirected to " + std::string(target) + ", which is refused: only http and https are followed"});
    }
  }
  if (rc != CURLE_OK) return make_unexpected(UpstreamFailure{UpstreamFailure::Kind::Unreachable, curl_easy_strerror(rc)});
  UpstreamAnswer answer;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(transfer.body);
  answer.gzip_encoded = transfer.gzip;
  return answer;
}

std::string upstream_url(std::string_view base, std::string_view path) {
  std::string url(base);
  url += '/';
  percent_encode_url_path_append(url, path);
  return url;
}

}  // namespace quillory
