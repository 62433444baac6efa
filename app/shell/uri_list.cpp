/*
 * Reads a URI list, one entry a line, into local file paths. Each line is trimmed, matched against
 * the file scheme and percent-decoded; blank lines, # comments and lines that fail a step are
 * skipped without an error, so the result may be shorter than the list or empty. Order and
 * duplicates are kept.
 */
#include "app/shell/uri_list.h"

#include <optional>

namespace quillory::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two characters must follow the %: with i at 0, "%41" has size 3 and passes, "%4" has size 2
    // and fails.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    // An encoded NUL voids the whole path instead of being dropped from it.
    if (byte == '\0') return std::nullopt;
    out += byte;
    i += 2;
  }
  return out;
}

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

std::optional<std::string> path_of(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = uri[i];
    // Lowers ASCII capitals only, so the scheme matches in either case.
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = uri.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  // The slash stays in, so the path is absolute: a rest of "localhost/tmp/a%20b" gives "/tmp/a b".
  return percent_decoded(rest.substr(slash));
}

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    const std::string_view line = trimmed(list.substr(0, end));
    // Without a newline the line was all that remained, and the emptied list ends the loop.
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = path_of(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace quillory::shell
