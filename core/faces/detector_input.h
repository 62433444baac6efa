#pragma once
// The detector's input: the photo scaled to fit 640 x 640, placed in the top-left corner of a
// zero-filled tensor, each channel mapped to about -1 .. 1.
#include <cstdint>
#include <vector>

#include "core/faces/rgb_image.h"

namespace quillory::faces {

inline constexpr std::uint32_t kDetectorSide = 640;

struct Letterbox {
  float scale = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

Letterbox detector_letterbox(std::uint32_t width, std::uint32_t height);

// Separable triangle filter, the vertical pass first.
RgbImage tent_resize(const RgbImage& image, std::uint32_t width, std::uint32_t height);

// [1, 3, 640, 640] in plane order R, G, B; the image is resized first unless it has the
// letterbox size already.
std::vector<float> detector_tensor(const RgbImage& image, const Letterbox& box);

}  // namespace quillory::faces
