#pragma once
// The three pieces of compute work an import does per picture: decode a preview, turn it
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

// A preview of at most 512 pixels from the first decoder whose probe names `format`.
PreviewResult import_decode_job(const DecoderList& decoders, Bytes bytes, std::string_view path, SourceFormat format);

// Orientations 2 to 8 applied; any other value leaves the picture as it is.
DecodedImage import_orient_job(DecodedImage image, std::uint32_t orientation);

// At most 512 on the long edge, lossy WebP: the thumbnail file's content and its size.
using ThumbResult = VideoThumbPayload;
Result<ThumbResult, std::string> import_thumb_job(DecodedImage upright);

}  // namespace quillory
