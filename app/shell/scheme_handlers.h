#pragma once
// The program's own URL schemes, served as path prefixes of the pages' origin:
// "/quillory-thumb/..." (thumbnails and face crops), "/quillory-map/..." (map resources) and
// "/quillory-render/..." (photos decoded by the program for the viewer).
// Their modules register a handler when they are set up; until then a request gets 404.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/compute/asio.h"

namespace quillory::shell {

struct SchemeRequest {
  std::string path;   // after the scheme's prefix and its "/", still percent-encoded
  std::string query;  // without the "?"
  std::string range;  // the Range header, empty when none
  bool head = false;
  // Turns true once the page has closed the connection: nobody waits for the answer any more.
  std::shared_ptr<const std::atomic<bool>> unwanted = std::make_shared<std::atomic<bool>>(false);
};

struct SchemeResponse {
  unsigned status = 200;
  std::string content_type = "application/octet-stream";
  std::vector<std::uint8_t> body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Runs on the runtime; its answer is sent as it is (a HEAD request gets the headers only).
using SchemeHandler = std::function<asio::awaitable<SchemeResponse>(SchemeRequest)>;

class SchemeHandlers {
 public:
  // "quillory-thumb" or "quillory-map"; a later registration replaces the earlier one.
  void register_handler(std::string scheme, SchemeHandler handler);
  std::optional<SchemeHandler> find(std::string_view scheme) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, SchemeHandler, std::less<>> handlers_;  // guarded by mutex_
};

inline constexpr std::string_view kThumbScheme = "quillory-thumb";
inline constexpr std::string_view kMapScheme = "quillory-map";
inline constexpr std::string_view kRenderScheme = "quillory-render";

// The handlers the program's server asks.
SchemeHandlers& scheme_handlers();

}  // namespace quillory::shell
