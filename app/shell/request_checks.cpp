/*
 * Compares Host and Origin with the server's own loopback names and port, and picks values out of
 * a request target and a Cookie header. Both address checks end in loopback_authority,
 * origin_allowed after cutting off the scheme. The parsers return views into the caller's text,
 * which must outlive them, except query_value, which returns its own string.
 */
#include "app/shell/request_checks.h"

#include <string>

#include "core/base/ascii.h"

namespace quillory::shell {
namespace {

// "<loopback name>:<port>" with exactly this port.
bool loopback_authority(std::string_view authority, std::uint16_t port) {
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = authority.substr(0, colon);
  // Compared as text: for port 8080, "localhost:8080" passes, but "localhost:08080" and
  // "localhost:8080/" do not.
  if (authority.substr(colon + 1) != std::to_string(port)) return false;
  return name == "127.0.0.1" || ascii_iequals(name, "localhost");
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

bool host_allowed(std::string_view host, std::uint16_t port) {
  return loopback_authority(host, port);
}

bool origin_allowed(std::string_view origin, std::uint16_t port) {
  constexpr std::string_view kScheme = "http://";
  if (origin.substr(0, kScheme.size()) != kScheme) return false;
  return loopback_authority(origin.substr(kScheme.size()), port);
}

RequestTarget split_target(std::string_view target) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return {target, {}};
  return {target.substr(0, question), target.substr(question + 1)};
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    // A pair without "=" is all name, as substr then takes the whole pair. In "a=1&flag&a=2", a
    // gives "1", the first match, and flag gives an empty string, not none.
    if (pair.substr(0, equals) != name) continue;
    return equals == std::string_view::npos ? std::optional<std::string>(std::string())
                                            : percent_decode(pair.substr(equals + 1));
  }
  return std::nullopt;
}

std::optional<std::string_view> cookie_value(std::string_view cookie_header, std::string_view name) {
  while (!cookie_header.empty()) {
    const std::size_t semicolon = cookie_header.find(';');
    const std::string_view pair = trimmed(cookie_header.substr(0, semicolon));
    cookie_header = semicolon == std::string_view::npos ? std::string_view{} : cookie_header.substr(semicolon + 1);
    const std::size_t equals = pair.find('=');
    // Only the first "=" splits, so "s=ab==" gives "ab==". Unlike in query_value, a pair without
    // "=" is skipped.
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) return pair.substr(equals + 1);
  }
  return std::nullopt;
}

}  // namespace quillory::shell
