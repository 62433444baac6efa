#include "mlrt/model_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "core/base/path_text.h"
#include "core/base/version.h"
#include "core/observability/log.h"

namespace quillory {

namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// What the transfer's callbacks learn and why they stopped it.
struct Transfer {
  const FetchRequest& request;
  const std::atomic<bool>& cancel;
  const DownloadEventSink& sink;
  CURL* curl = nullptr;
  int fd = -1;
  std::uint64_t received = 0;
  std::uint64_t expected = 0;
  std::uint64_t limit = 0;
  std::string status_line;  // of the last answer, "404 Not Found"
  std::optional<DownloadError> stop;

  Transfer(const FetchRequest& r, const std::atomic<bool>& c, const DownloadEventSink& s)
      : request(r), cancel(c), sink(s) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (fd >= 0) ::close(fd);
  }

  DownloadError error(DownloadFailureCode code, std::string message) const {
    return DownloadError{request.file, std::move(message), code};
  }
  DownloadError status_error(long status) const {
    const std::string answer = status_line.empty() ? std::to_string(status) : status_line;
    return error(DownloadFailureCode::Network, request.url + " responded " + answer);
  }
  long status() const {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
  bool open_part() {
    fd = ::open(request.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) return true;
    stop = error(DownloadFailureCode::Disk, "could not open " + path_text(request.part) + ": " + errno_text(errno));
    return false;
  }
  // The first chunk of a successful answer: its stated length and the file.
  bool begin() {
    curl_off_t stated = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated);
    expected = stated >= 0 ? static_cast<std::uint64_t>(stated) : request.catalogued_size;
    limit = stated >= 0 ? std::min<std::uint64_t>(expected, request.catalogued_size) : request.catalogued_size;
    return open_part();
  }
  bool write_all(const char* data, std::size_t length) {
    while (length > 0) {
      const ssize_t n = ::write(fd, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int why = n < 0 ? errno : EIO;
        stop = error(DownloadFailureCode::Disk, "could not write " + path_text(request.part) + ": " + errno_text(why));
        return false;
      }
      data += n;
      length -= static_cast<std::size_t>(n);
    }
    return true;
  }
};

bool cancelled(Transfer& t) {
  if (!t.cancel.load()) return false;
  t.stop = t.error(DownloadFailureCode::Cancelled, "the download was cancelled");
  return true;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (cancelled(t)) return 0;
  if (const long status = t.status(); status < 200 || status > 299) {
    // An error page is not read: its status is the answer.
    t.stop = t.status_error(status);
    return 0;
  }
  if (t.fd < 0 && !t.begin()) return 0;
  if (t.received + length > t.limit) {
    t.stop = t.error(DownloadFailureCode::Checksum,
                     "the server sent more than the expected " + std::to_string(t.limit) +
                         " bytes, so the file cannot be the published one");
    return 0;
  }
  if (!t.write_all(data, length)) return 0;
  t.received += length;
  t.sink(DownloadEvent{DownloadEvent::Progress{t.request.file, t.received, t.expected}});
  return length;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    std::string_view rest = line.substr(line.find(' ') == std::string_view::npos ? line.size() : line.find(' ') + 1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ')) rest.remove_suffix(1);
    t.status_line = std::string(rest);
  }
  return size * count;
}

// Called by the client at least once a second, also while nothing arrives.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return cancelled(*static_cast<Transfer*>(user)) ? 1 : 0;
}

Status<DownloadError> finish_file(Transfer& t) {
  if (t.fd < 0 && !t.open_part()) return make_unexpected(*t.stop);  // an empty body
  if (::fdatasync(t.fd) != 0 && errno != EINVAL) {
    return make_unexpected(
        t.error(DownloadFailureCode::Disk, "could not flush " + path_text(t.request.part) + ": " + errno_text(errno)));
  }
  const int fd = t.fd;
  t.fd = -1;
  if (::close(fd) != 0) {
    return make_unexpected(
        t.error(DownloadFailureCode::Disk, "could not flush " + path_text(t.request.part) + ": " + errno_text(errno)));
  }
  return {};
}

Status<DownloadError> perform(Transfer& t) {
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return make_unexpected(t.error(DownloadFailureCode::Network, "could not reach " + t.request.url + ": the HTTP client could not be set up"));
  CURL* curl = handle.get();
  t.curl = curl;
  char error_text[CURL_ERROR_SIZE] = {};
  const std::string agent(kUserAgent);
  curl_easy_setopt(curl, CURLOPT_URL, t.request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t.request.limits.connect.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.request.limits.stall.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(curl);
  if (t.stop) return make_unexpected(*t.stop);
  const long status = t.status();
  if (code == CURLE_OK && (status < 200 || status > 299)) return make_unexpected(t.status_error(status));
  if (code != CURLE_OK) {
    const std::string why = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    if (status == 0) return make_unexpected(t.error(DownloadFailureCode::Network, "could not reach " + t.request.url + ": " + why));
    return make_unexpected(t.error(DownloadFailureCode::Network, "the download was interrupted: " + why));
  }
  return finish_file(t);
}

bool client_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

}  // namespace

void remove_partial_download(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) {
    log_warn("model download", "could not remove partial model download",
             {{"path", path_text(path)}, {"err", error.message()}});
  }
}

Status<DownloadError> model_fetch_to_part(const FetchRequest& request, const std::atomic<bool>& cancel,
                                          const DownloadEventSink& sink) {
  if (!client_ready()) {
    return make_unexpected(DownloadError{request.file, "could not reach " + request.url + ": the HTTP client could not be set up",
                                         DownloadFailureCode::Network});
  }
  Status<DownloadError> outcome;
  {
    Transfer transfer(request, cancel, sink);
    outcome = perform(transfer);
  }
  if (!outcome) remove_partial_download(request.part);
  return outcome;
}

}  // namespace quillory
