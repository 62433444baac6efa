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
// marker says so). Data that ends inside the scan leaves the rows it does not reach grey. Fails,
// with the codec's text, on corrupt data, data that ends before the scan, and when the decode
// would allocate more than limit bytes.
Result<DecodedImage, std::string> jpeg_decode_rgba(Bytes bytes, unsigned eighths,
                                                   std::uint64_t limit);

// JPEG decoding at a reduced DCT scale, so that no full-size pixel buffer exists for a picture
// that is only wanted small.
struct ScaledJpeg {
  DecodedImage image;
  std::uint32_t source_width = 0;
  std::uint32_t source_height = 0;
};

// Decoded at the smallest of 1/8, 2/8, 4/8 that keeps the shorter edge at least target pixels
// (full size when none does). None for anything it cannot do (no readable header, CMYK, more
// than 8 bits, a decoding failure): callers then use the general decoders.
std::optional<ScaledJpeg> jpeg_decode_scaled(Bytes bytes, std::uint32_t target);

// The same at the smallest scale that keeps the longer edge at least max_edge: a preview bounded
// by max_edge on its longer edge.
std::optional<ScaledJpeg> jpeg_decode_preview(Bytes bytes, std::uint32_t max_edge);

// The eighths (1, 2, 4 or 8) at which a width x height JPEG keeps its longer edge at least
// max_edge pixels: the scale of a preview bounded by max_edge.
unsigned jpeg_preview_eighths(std::uint32_t width, std::uint32_t height, std::uint32_t max_edge);

}  // namespace quillory
