#pragma once
// What the file system says about the volume a folder lies on.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillory::platform {

// The file-system type number that statfs reports for the folder's volume (f_type), or nothing
// when the question fails (the folder does not exist, a share does not answer).
std::optional<std::uint32_t> file_system_type(const std::filesystem::path& folder);

}  // namespace quillory::platform
