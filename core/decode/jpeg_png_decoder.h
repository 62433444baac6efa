#pragma once
// The registry's decoder for the classic raster formats (JPEG, PNG, BMP, GIF, ICO, TIFF).
#include "core/decode/media_decoder.h"

namespace quillory {

class JpegPngDecoder final : public MediaDecoder {
 public:
  std::string_view debug_name() const override { return "JpegPngDecoder"; }
  std::optional<SourceFormat> probe(Bytes bytes, std::string_view path) const override;
  DecodeResult decode_full(Bytes bytes) const override;
  DecodeResult decode_preview(Bytes bytes, std::uint32_t max_edge) const override;
  PreviewResult decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const override;
  // PNG and TIFF pictures, as decode_png_fitted and decode_tiff_fitted take them.
  std::optional<PreviewResult> decode_full_fitted(Bytes bytes, std::uint32_t max_edge,
                                                  std::uint32_t orientation) const override;
};

}  // namespace quillory
