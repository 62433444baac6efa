#include "core/actions/asset_rendition.h"

#include "core/thumbnails/make/thumb_make.h"

namespace quillory {

Result<std::vector<std::uint8_t>, std::string> asset_rendition_blocking(const DecodeSource& source,
                                                                        std::uint32_t max_edge) {
  ImageResult decoded = decode_source_file_preview(source, max_edge);
  if (!decoded) return make_unexpected(std::move(decoded.error()));
  return thumb_webp_encode(thumb_resize(std::move(*decoded), max_edge));
}

}  // namespace quillory
