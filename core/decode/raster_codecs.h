#pragma once
// One function per raster format of the general image reader: bytes of that format to RGBA, or
// the codec's failure text. Each refuses, before allocating pixels, a picture whose buffers would
// pass limit bytes.
#include <cstdint>
#include <string>

#include "core/decode/media_decoder.h"

namespace quillory {

using CodecResult = Result<DecodedImage, std::string>;

CodecResult decode_png(Bytes bytes, std::uint64_t limit);
CodecResult decode_gif(Bytes bytes, std::uint64_t limit);
CodecResult decode_tiff(Bytes bytes, std::uint64_t limit);
CodecResult decode_webp(Bytes bytes, std::uint64_t limit);
CodecResult decode_bmp(Bytes bytes, std::uint64_t limit);
CodecResult decode_ico(Bytes bytes, std::uint64_t limit);

}  // namespace quillory
