#pragma once
// The content type of a served original or proxy, by its extension (any case).
#include <filesystem>
#include <string_view>

namespace quillory::shell {

// "application/octet-stream" for an extension it does not know.
std::string_view file_content_type(const std::filesystem::path& path);

}  // namespace quillory::shell
