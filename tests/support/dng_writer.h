#pragma once
// Small DNG files that LibRaw really decodes: an uncompressed 16-bit RGGB mosaic with a colour
// matrix, optionally carrying an embedded preview (a baseline JPEG or an RGB bitmap).
#include <cstdint>
#include <vector>

namespace quillory::testing {

enum class DngPreview { None, Jpeg, Bitmap };

struct DngSpec {
  std::uint32_t width = 96;   // mosaic size, even
  std::uint32_t height = 64;
  std::uint16_t orientation = 1;  // EXIF orientation tag
  DngPreview preview = DngPreview::None;
  std::uint32_t preview_width = 48;
  std::uint32_t preview_height = 32;
  bool stripped = false;  // every mosaic sample 0, as in sample files whose sensor data was removed
};

std::vector<std::uint8_t> write_dng(const DngSpec& spec);

// A baseline JPEG of a colour gradient.
std::vector<std::uint8_t> encode_test_jpeg(std::uint32_t width, std::uint32_t height);
// A baseline JPEG of RGB rows (width * 3 bytes each, top row first).
std::vector<std::uint8_t> encode_rgb_jpeg(const std::vector<std::uint8_t>& rgb,
                                          std::uint32_t width, std::uint32_t height, int quality);

}  // namespace quillory::testing
