#pragma once
// Baseline JPEG encoding of 8-bit grey or RGB samples (previews that a camera stored as bitmaps).
#include <cstddef>
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "rawlink/owned_buffer.h"

namespace quillory::rawlink {

inline constexpr int kPreviewJpegQuality = 90;

// channels is 1 (grey) or 3 (RGB); rows are width * channels bytes, top row first.
tl::expected<OwnedBuffer, std::string> encode_jpeg(const std::uint8_t* samples,
                                                   std::uint32_t width, std::uint32_t height,
                                                   int channels, int quality);

}  // namespace quillory::rawlink
