#pragma once
// JPEG XL through libjxl: the first frame as RGBA, with the codestream's own orientation applied.
#include <cstdint>
#include <string>

#include "core/decode/media_decoder.h"

namespace quillory {

// Fails with the codec's text; a frame whose pixels would pass limit bytes is refused once the
// header is read, before any pixel is decoded.
Result<DecodedImage, std::string> decode_jxl(Bytes bytes, std::uint64_t limit);

}  // namespace quillory
