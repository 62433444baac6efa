#include "core/decode/orient.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/decode/decode_threads.h"

namespace quillory {

namespace {

constexpr std::uint32_t kTile = 64;
// Below this many pixels a turn is quicker on the calling thread alone.
constexpr std::size_t kParallelPixels = 1'000'000;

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
  // A quarter turn reads the source down its columns; in square tiles both sides stay in the
  // cache. Tiles of one band of rows stand alone, so bands are shared out over the caller's pool.
  const auto band = [&](std::size_t index) {
    const auto y0 = static_cast<std::uint32_t>(index * kTile);
    const std::uint32_t y1 = std::min(out.height, y0 + kTile);
    for (std::uint32_t x0 = 0; x0 < out.width; x0 += kTile) {
      const std::uint32_t x1 = std::min(out.width, x0 + kTile);
      for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
          std::uint32_t sx = 0, sy = 0;
          source(x, y, sx, sy);
          std::memcpy(out.pixels.data() + (std::size_t{y} * out.width + x) * 4,
                      image.pixels.data() + (std::size_t{sy} * image.width + sx) * 4, 4);
        }
      }
    }
  };
  const std::size_t bands = (std::size_t{out.height} + kTile - 1) / kTile;
  if (std::size_t{out.width} * out.height < kParallelPixels) {
    for (std::size_t i = 0; i < bands; ++i) band(i);
    return out;
  }
  decode_parallel_for(0, bands, band);
  return out;
}

}  // namespace quillory
