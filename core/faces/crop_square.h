#pragma once
// Where a face's crop lies in its photo: a square twice the larger face dimension, centred on
// the face, pushed back inside the photo near an edge and never larger than its shorter side.
#include <cstdint>

namespace quillory {

// Fractions of the photo: left edge and width of its width, top edge and height of its height.
struct FaceBox {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// Pixels of the photo; always wholly inside it.
struct CropRegion {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

CropRegion crop_region(std::uint32_t width, std::uint32_t height, const FaceBox& box);

// The long edge a photo must be decoded at for this face's crop to keep 512 pixels; the largest
// value when the box has no size, so the whole photo is decoded.
std::uint32_t crop_decode_edge(const FaceBox& box);

}  // namespace quillory
