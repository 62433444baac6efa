#pragma once
// The registry's decoder for WebP, AVIF and JPEG XL.
#include "core/decode/media_decoder.h"

namespace quillory {

class ModernDecoder final : public MediaDecoder {
 public:
  std::string_view debug_name() const override { return "ModernDecoder"; }
  std::optional<SourceFormat> probe(Bytes bytes, std::string_view path) const override;
  DecodeResult decode_full(Bytes bytes) const override;
  DecodeResult decode_preview(Bytes bytes, std::uint32_t max_edge) const override;
  PreviewResult decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const override;
};

}  // namespace quillory
