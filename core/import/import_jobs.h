#pragma once
// The two pieces of compute work an import does per picture: decode a preview and turn it
// upright, make the thumbnail. Each is a plain function; the pipeline runs them on the compute
// pool.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/decode/decoder_registry.h"
#include "core/library/share_files.h"

namespace quillory {

inline constexpr std::uint32_t kImportPreviewEdge = 512;

// A preview of at most 512 pixels from the first decoder whose probe names `format`, turned by
// `orientation` (2 to 8; any other value leaves it); a PNG or TIFF comes brought down to the
// thumbnail's size as it is decoded, never held whole.
PreviewResult import_decode_job(const DecoderList& decoders, Bytes bytes, std::string_view path, SourceFormat format,
                                std::uint32_t orientation);

// At most 512 on the long edge, lossy WebP: the thumbnail file's content and its size.
using ThumbResult = VideoThumbPayload;
Result<ThumbResult, std::string> import_thumb_job(DecodedImage upright);

}  // namespace quillory
