#pragma once
// JPEG through libjpeg-turbo: header facts and decoding to RGBA at a reduced DCT scale.
#include <cstdint>
#include <optional>
#include <string>

#include "core/decode/media_decoder.h"

namespace quillory {

struct JpegHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 0;
  int precision = 0;  // bits per sample
  bool cmyk = false;  // CMYK or YCCK
};

// The frame header, or none when it cannot be read.
std::optional<JpegHeader> read_jpeg_header(Bytes bytes);

// The output size of a JPEG decoded at eighths/8 (1, 2, 4 or 8): each edge rounded up.
std::uint32_t jpeg_scaled_edge(std::uint32_t edge, unsigned eighths);

// Decodes at eighths/8 into RGBA. CMYK pictures are converted (Adobe's inverted form where its
// marker says so). Fails, with the codec's text, on corrupt or truncated data and when the
// decode would allocate more than limit bytes.
Result<DecodedImage, std::string> jpeg_decode_rgba(Bytes bytes, unsigned eighths,
                                                   std::uint64_t limit);

}  // namespace quillory
