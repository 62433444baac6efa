#include "core/import/thumb_row.h"

#include "core/decode/image_header_size.h"
#include "core/import/media_facts.h"
#include "core/library/library_paths.h"

namespace quillory {

Result<ThumbRow, LibraryError> thumb_row_write(const std::filesystem::path& library_root, const ContentHash& hash,
                                               const ThumbResult& thumb, std::int64_t generated_at) {
  auto written = thumb_file_write(library_root, hash, thumb);
  if (!written) return make_unexpected(written.error());
  auto rel = library_path_relativize(library_root, written->path);
  if (!rel) return make_unexpected(rel.error());
  return ThumbRow{std::move(*rel), written->size, written->width, written->height, generated_at};
}

std::optional<ReusedThumb> thumb_row_reuse(const std::filesystem::path& library_root, const ContentHash& hash,
                                           std::optional<PictureSize> source_size, std::int64_t generated_at,
                                           std::optional<std::uint32_t> orientation) {
  const auto thumb_path = thumb_file_path(library_root, hash, kThumbSize);
  const auto thumb = image_header_size(library_root, thumb_path);
  if (!thumb) return std::nullopt;
  auto image = source_size;
  if (!image) return std::nullopt;
  auto rel = library_path_relativize(library_root, thumb_path);
  if (!rel) return std::nullopt;
  if (orientation_swaps_edges(orientation)) std::swap(image->width, image->height);
  return ReusedThumb{ThumbRow{std::move(*rel), kThumbSize, thumb->width, thumb->height, generated_at}, image->width,
                     image->height};
}

}  // namespace quillory
