#pragma once
// The registry's decoder for SVG drawings, rendered to a bounded raster.
#include "core/decode/media_decoder.h"

namespace quillory {

class SvgDecoder final : public MediaDecoder {
 public:
  std::string_view debug_name() const override { return "SvgDecoder"; }
  std::optional<SourceFormat> probe(Bytes bytes, std::string_view path) const override;
  DecodeResult decode_full(Bytes bytes) const override;
  DecodeResult decode_preview(Bytes bytes, std::uint32_t max_edge) const override;
  PreviewResult decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const override;
};

// Whether bytes begin an SVG document: an XML document whose root element is svg.
// True when the root element (past a byte-order mark, the XML declaration, processing
// instructions, comments and a document type declaration) is svg, with or without a namespace
// prefix, or when the document type names svg. Any other XML document (an edit sidecar, XMP, a
// property list) is not SVG, and neither are bytes that end before the root element shows.
bool has_svg_root(Bytes bytes);

}  // namespace quillory
