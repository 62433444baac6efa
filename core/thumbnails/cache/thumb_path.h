#pragma once
// What a thumbnail request names: the path in its URL, the part of it below the library's
// .quillory folder that may be served, and the content hash and size a thumbnail's name holds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/content_hash.h"

namespace quillory {

struct ThumbKey {
  ContentHash content_hash;
  std::uint32_t size = 0;
};

// The URL path with %XX escapes decoded (percent_decode), read as UTF-8 with invalid sequences
// replaced by U+FFFD; none when it decodes to a NUL.
std::optional<std::string> thumb_url_path_decode(std::string_view encoded);

// The path below root/.quillory, components joined with "/", when it may be served: under
// "thumbnails" or "faces", a ".webp" file, and only plain names (no "..", no hidden name).
// "/" and "\" both separate; repeated separators and "." components fall away.
std::optional<std::string> thumb_path_relative(const std::filesystem::path& root, std::string_view path);

// "thumbnails/<any>/<64 hex digits>.<decimal size>.webp" as its hash and size.
std::optional<ThumbKey> thumb_path_parse(std::string_view relative);

}  // namespace quillory
