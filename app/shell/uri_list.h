#pragma once
// The local paths named by a drag's URI list (RFC 2483): one URI a line, "#" lines comments. Only
// file URIs count, on no host or on localhost; percent escapes are decoded, and a URI whose
// escapes are broken or decode to a NUL is left out.
#include <string>
#include <string_view>
#include <vector>

namespace quillory::shell {

std::vector<std::string> paths_from_uri_list(std::string_view list);

}  // namespace quillory::shell
