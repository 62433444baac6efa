#pragma once
// Device-independent bitmaps, shared by BMP files and the bitmap entries of ICO files.
#include <cstdint>

#include "core/decode/raster_codecs.h"

namespace quillory {

struct DibSource {
  Bytes dib;                  // from the start of the bitmap header to the end of the data
  std::uint64_t data_offset;  // where the pixels begin, relative to dib; 0: right after the palette
  bool icon;                  // an ICO entry: doubled height with a 1-bit AND mask after the pixels
};

CodecResult decode_dib(const DibSource& source, std::uint64_t limit);

}  // namespace quillory
