#pragma once
// Device-independent bitmaps, shared by BMP files and the bitmap entries of ICO files.
#include <cstddef>
#include <cstdint>

#include "core/decode/image_reader.h"

namespace quillory {

// A BMP file opens with a 14-byte file header, then the bitmap header, whose first field is its
// own size: 12 for the old core header (16-bit edges), 40 or more for the later ones (signed
// 32-bit edges, a negative height storing the rows top first).
constexpr std::size_t kBmpFileHeaderSize = 14;
constexpr std::uint32_t kDibCoreHeaderSize = 12;
constexpr std::uint32_t kDibInfoHeaderSize = 40;

struct DibSource {
  Bytes dib;                  // from the start of the bitmap header to the end of the data
  std::uint64_t data_offset;  // where the pixels begin, relative to dib; 0: right after the palette
  bool icon;                  // an ICO entry: doubled height with a 1-bit AND mask after the pixels
};

CodecResult decode_dib(const DibSource& source, std::uint64_t limit);

// The ICO directory: a 6-byte header (reserved, type, entry count at 4), then one 16-byte entry
// per picture whose first two bytes are its edges.
constexpr std::size_t kIcoHeaderSize = 6;
constexpr std::size_t kIcoCountOffset = 4;
constexpr std::size_t kIcoEntrySize = 16;

// An entry's edge as stored in one byte, where 0 stands for 256.
[[nodiscard]] constexpr std::uint32_t ico_edge(std::uint8_t stored) { return stored == 0 ? 256u : stored; }

}  // namespace quillory
