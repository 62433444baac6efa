#pragma once
// The one writing of %XX escapes for paths placed in URLs, and the one reading of them in the
// paths and queries of the program's own URLs.
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Appends `bytes` to `out` with every byte outside the unreserved characters (letters, digits,
// "-", ".", "_", "~") and "/" written as "%" and two upper-case hex digits.
void percent_encode_path_append(std::string& out, std::string_view bytes);
// The same, keeping ":" and "@" too, which a URL's path carries as they are.
void percent_encode_url_path_append(std::string& out, std::string_view bytes);

// Decodes every "%" followed by two hex digits (either case) to its byte; a "%" not followed
// by two hex digits stays as it is. None when the decoded bytes hold a NUL, which no path or
// text value may carry.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace quillory
