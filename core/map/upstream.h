#pragma once
// The map's client of the outside vector-tile service: one GET per resource, bounded in time
// and in size, that asks for gzip and hands the body back exactly as sent. Blocking: the map
// commands call it from a blocking thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace quillory {

struct UpstreamLimits {
  std::chrono::milliseconds connect{5'000};
  std::chrono::milliseconds whole{20'000};  // from connecting until the body has arrived
  // A resource larger than this is refused: no tile, glyph range, sprite or style comes near.
  std::size_t max_body_bytes = 64 * 1024 * 1024;
};

struct UpstreamAnswer {
  long status = 0;
  std::vector<std::uint8_t> body;
  bool gzip_encoded = false;  // the answer's Content-Encoding was "gzip"
};

struct UpstreamFailure {
  enum class Kind {
    Unreachable,  // not sent or not answered in time: the service counts as offline
    TooLarge,     // answered with more than max_body_bytes
    RedirectRefused,  // sent elsewhere than http or https (a "file://" address, say)
  };
  Kind kind = Kind::Unreachable;
  std::string text;
};

class MapUpstream {
 public:
  // Fails with the client library's text when it cannot be set up.
  static Result<MapUpstream, std::string> build(UpstreamLimits limits = {});

  Result<UpstreamAnswer, UpstreamFailure> get(const std::string& url) const;
  const UpstreamLimits& limits() const { return limits_; }

 private:
  explicit MapUpstream(UpstreamLimits limits) : limits_(limits) {}
  UpstreamLimits limits_;
};

// The service's address of a resource: the base and the path, with every byte of the path
// outside the unreserved characters, "/", ":" and "@" percent-encoded, so that the path reaches the
// service as the interface meant it (a "%2e%2e" stays three literal characters, not "..").
std::string upstream_url(std::string_view base, std::string_view path);

}  // namespace quillory
