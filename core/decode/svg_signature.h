#pragma once
// Whether bytes begin an SVG document: an XML document whose root element is svg.
#include "core/decode/media_decoder.h"

namespace quillory {

// True when the root element (past a byte-order mark, the XML declaration, processing
// instructions, comments and a document type declaration) is svg, with or without a namespace
// prefix, or when the document type names svg. Any other XML document (an edit sidecar, XMP, a
// property list) is not SVG, and neither are bytes that end before the root element shows.
bool has_svg_root(Bytes bytes);

}  // namespace quillory
