#include "core/import/import_jobs.h"

#include "core/decode/orient.h"
#include "core/thumbnails/make/thumb_make.h"

namespace quillory {

PreviewResult import_decode_job(const DecoderList& decoders, Bytes bytes, std::string_view path, SourceFormat format,
                                std::uint32_t orientation) {
  for (const auto& decoder : decoders) {
    if (decoder->probe(bytes, path) != format) continue;
    if (std::optional<PreviewResult> fitted = decoder->decode_full_fitted(bytes, kThumbSize, orientation)) {
      return std::move(*fitted);
    }
    PreviewResult preview = decoder->decode_preview_sized(bytes, kImportPreviewEdge);
    if (preview) preview->image = orient_image(std::move(preview->image), orientation);
    return preview;
  }
  return make_unexpected(DecodeError::unavailable("no registered decoder matched after probe"));
}

Result<ThumbResult, std::string> import_thumb_job(DecodedImage upright) {
  DecodedImage small = thumb_resize(std::move(upright), kThumbSize);
  const std::uint32_t width = small.width, height = small.height;
  auto encoded = thumb_webp_encode(std::move(small));
  if (!encoded) return make_unexpected(std::move(encoded.error()));
  return ThumbResult{kThumbSize, width, height, std::move(*encoded)};
}

}  // namespace quillory
