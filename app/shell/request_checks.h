#pragma once
// The checks every request to the program's server passes: that it was addressed to the
// loopback server itself (a page of another site that rebinds its name to 127.0.0.1 still
// sends its own name as Host), that a socket is opened by one of the program's own pages, and
// the small parsers of the request target and cookie that they need.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/percent_encoding.h"

namespace quillory::shell {

// "127.0.0.1:<port>" or "localhost:<port>" (the name in any case), nothing else.
bool host_allowed(std::string_view host, std::uint16_t port);

// "http://127.0.0.1:<port>" or "http://localhost:<port>"; a missing Origin is refused.
bool origin_allowed(std::string_view origin, std::uint16_t port);

struct RequestTarget {
  std::string_view path;   // still percent-encoded
  std::string_view query;  // without the "?"
};
RequestTarget split_target(std::string_view target);

// The value of one query parameter, percent-decoded; none when absent or malformed.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

// The value of one cookie of a Cookie header, as sent.
std::optional<std::string_view> cookie_value(std::string_view cookie_header, std::string_view name);

}  // namespace quillory::shell
