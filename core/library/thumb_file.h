#pragma once
// Thumbnails that the user interface rendered (for videos) and sends to be stored as they are.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/library/library_error.h"

namespace quillory {

struct VideoThumbPayload {
  std::uint32_t size = 0;  // the long edge in pixels: the size class in the file name
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;  // the encoded WebP file
};

struct ThumbFileWritten {
  std::filesystem::path path;
  std::uint32_t size = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Stores the bytes at thumb_file_path(root, hash, size) unless a file is there already; then
// that file stays and its own width and height (from its WebP header) are reported, the
// payload's when the header cannot be read. Io with the thumbnail's path on failure.
Result<ThumbFileWritten, LibraryError> thumb_file_write(const std::filesystem::path& root, const ContentHash& hash,
                                                        const VideoThumbPayload& payload);

}  // namespace quillory
