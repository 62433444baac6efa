#include "core/decode/orient.h"

#include <cstring>

namespace quillory {

namespace {

// Where the output pixel (x, y) reads from in the source, for each orientation.
struct SourceOf {
  std::uint32_t orientation, w, h;  // source size
  void operator()(std::uint32_t x, std::uint32_t y, std::uint32_t& sx, std::uint32_t& sy) const {
    switch (orientation) {
      case 2:
        sx = w - 1 - x, sy = y;
        break;
      case 3:
        sx = w - 1 - x, sy = h - 1 - y;
        break;
      case 4:
        sx = x, sy = h - 1 - y;
        break;
      case 5:
        sx = y, sy = x;
        break;  // transpose
      case 6:
        sx = y, sy = h - 1 - x;
        break;  // 90° clockwise
      case 7:
        sx = w - 1 - y, sy = h - 1 - x;
        break;  // transverse
      case 8:
        sx = w - 1 - y, sy = x;
        break;  // 270° clockwise
      default:
        sx = x, sy = y;
        break;
    }
  }
};

}  // namespace

DecodedImage orient_image(DecodedImage image, std::uint32_t orientation) {
  if (orientation < 2 || orientation > 8) {
    return image;
  }
  const bool swap = orientation >= 5;
  DecodedImage out;
  out.width = swap ? image.height : image.width;
  out.height = swap ? image.width : image.height;
  out.pixels.resize(image.pixels.size());
  const SourceOf source{orientation, image.width, image.height};
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      std::uint32_t sx = 0, sy = 0;
      source(x, y, sx, sy);
      std::memcpy(out.pixels.data() + (std::size_t{y} * out.width + x) * 4,
                  image.pixels.data() + (std::size_t{sy} * image.width + sx) * 4, 4);
    }
  }
  return out;
}

}  // namespace quillory
