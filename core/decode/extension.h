#pragma once
// The extension test shared by the recognisers: the text after the last dot of the path's last
// component, compared case-insensitively (ASCII) with lower-case names.
#include <initializer_list>
#include <string_view>

namespace quillory {

bool extension_is(std::string_view path, std::string_view ext);
bool extension_in(std::string_view path, std::initializer_list<std::string_view> exts);

// The camera RAW extensions: the RAW decoder takes these files, and the TIFF path leaves
// TIFF-structured ones to it.
bool is_raw_extension(std::string_view path);

}  // namespace quillory
