#pragma once
// The camera RAW extensions: the RAW decoder takes these files, and the TIFF path leaves
// TIFF-structured ones to it.
#include <string_view>

namespace quillory {

bool is_raw_extension(std::string_view path);

}  // namespace quillory
