#pragma once
// What the bridge does with a RAW file's bytes, through LibRaw: develop it to RGBA, report the
// size of that developed picture, or hand out the preview the camera embedded as JPEG bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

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

// The full default development, without applying the file's orientation.
tl::expected<DevelopedImage, std::string> develop_raw(const std::uint8_t* data, std::size_t len);
// The size develop_raw produces (same crop, no rotation), from metadata only.
tl::expected<PixelSize, std::string> raw_dimensions(const std::uint8_t* data, std::size_t len);
// The largest embedded preview: a JPEG is passed through unchanged, a bitmap is encoded as JPEG.
tl::expected<OwnedBuffer, std::string> extract_preview_jpeg(const std::uint8_t* data,
                                                            std::size_t len);

}  // namespace quillory::rawlink
