#pragma once
// Encoding a rendered RGBA8 image into file bytes in memory; the caller puts them in place.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"

namespace quillory {

// Baseline JPEG (JFIF; 4:4:4 from quality 90, else 4:2:0; the common libraries' quality scale), 8-bit RGB: alpha is dropped
// and the colours are kept as they are. Quality 1..100; edges at most 65535. No EXIF, no ICC.
Result<std::string, std::string> jpeg_encode_rgb(const DecodedImage& image, int quality);

// 8-bit RGBA, alpha kept, not interlaced.
Result<std::string, std::string> png_encode_rgba(const DecodedImage& image);

// 8-bit greyscale (colour type 0), one byte per pixel row by row, not interlaced.
Result<std::string, std::string> png_encode_grey(std::uint32_t width, std::uint32_t height,
                                                 const std::vector<std::uint8_t>& pixels);

}  // namespace quillory
