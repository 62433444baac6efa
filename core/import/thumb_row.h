#pragma once
// The thumbnail file of an imported asset and the row that describes it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/decode/image_header_size.h"
#include "core/import/import_jobs.h"
#include "core/library/library_error.h"
#include "core/thumbnails/make/thumb_make.h"

namespace quillory {

struct ThumbRow {
  std::string path;  // relative to the library root
  std::uint32_t size = kThumbSize;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t generated_at = 0;
};

// Writes the thumbnail unless one for the content is there; then the existing file stays and
// its own size goes into the row.
Result<ThumbRow, LibraryError> thumb_row_write(const std::filesystem::path& library_root, const ContentHash& hash,
                                               const ThumbResult& thumb, std::int64_t generated_at);

struct ReusedThumb {
  ThumbRow row;
  std::uint32_t image_width = 0;  // the imported picture's, upright
  std::uint32_t image_height = 0;
};

// The thumbnail that already exists for the content, with the imported picture's size as its
// header states it (`source_size`), so that nothing is decoded; none when either is unknown.
std::optional<ReusedThumb> thumb_row_reuse(const std::filesystem::path& library_root, const ContentHash& hash,
                                           std::optional<PictureSize> source_size, std::int64_t generated_at,
                                           std::optional<std::uint32_t> orientation);

}  // namespace quillory
