#pragma once
// The registry's decoder for video files, claimed only so that they fail with a clear text.
#include "core/decode/media_decoder.h"

namespace quillory {

class VideoProbeDecoder final : public MediaDecoder {
 public:
  std::string_view debug_name() const override { return "VideoProbeDecoder"; }
  std::optional<SourceFormat> probe(Bytes bytes, std::string_view path) const override;
  DecodeResult decode_full(Bytes bytes) const override;
  DecodeResult decode_preview(Bytes bytes, std::uint32_t max_edge) const override;
  PreviewResult decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const override;
};

}  // namespace quillory
