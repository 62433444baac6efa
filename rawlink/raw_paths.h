#pragma once
// What the bridge does with a RAW file's bytes, through LibRaw: develop it to RGBA, report the
// size of that developed picture, or hand out the preview the camera embedded as JPEG bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "rawlink/boundary.h"
#include "rawlink/owned_buffer.h"

namespace quillory::rawlink {

struct DevelopedImage {
  OwnedBuffer pixels;  // 8-bit RGBA rows, top row first
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The full default development, without applying the file's orientation. A file whose image
// data is missing, cut short or corrupt fails with damaged data rather than developing to black.
tl::expected<DevelopedImage, Failure> develop_raw(const std::uint8_t* data, std::size_t len);
// The size develop_raw produces (same crop, no rotation), from metadata only.
tl::expected<PixelSize, Failure> raw_dimensions(const std::uint8_t* data, std::size_t len);
// The largest embedded preview: a JPEG is passed through unchanged, a bitmap is encoded as JPEG.
tl::expected<OwnedBuffer, Failure> extract_preview_jpeg(const std::uint8_t* data,
                                                            std::size_t len);

}  // namespace quillory::rawlink
