#pragma once
// The one writing of %XX escapes for paths placed in URLs.
#include <string>
#include <string_view>

namespace quillory {

// Appends `bytes` to `out` with every byte outside the unreserved characters (letters, digits,
// "-", ".", "_", "~") and "/" written as "%" and two upper-case hex digits.
void percent_encode_path_append(std::string& out, std::string_view bytes);
// The same, keeping ":" and "@" too, which a URL's path carries as they are.
void percent_encode_url_path_append(std::string& out, std::string_view bytes);

}  // namespace quillory
