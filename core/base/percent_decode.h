#pragma once
// The one reading of %XX escapes in the paths and queries of the program's own URLs.
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Decodes every "%" followed by two hex digits (either case) to its byte; a "%" not followed
// by two hex digits stays as it is. None when the decoded bytes hold a NUL, which no path or
// text value may carry.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace quillory
