#include "core/tags/clip_preprocess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/decode/resample.h"

namespace quillory {

namespace {

constexpr std::array<float, 3> kMean{0.48145466f, 0.4578275f, 0.40821073f};
constexpr std::array<float, 3> kStd{0.26862954f, 0.26130258f, 0.27577711f};

std::uint32_t scaled_side(float factor, std::uint32_t side) {
  const float value = std::round(factor * static_cast<float>(side));
  const float saturated = std::clamp(value, 0.0f, static_cast<float>(std::numeric_limits<std::uint32_t>::max()));
  return std::max(kClipSide, static_cast<std::uint32_t>(saturated));
}

float normalised(std::uint8_t byte, std::size_t channel) {
  return (static_cast<float>(byte) / 255.0f - kMean[channel]) / kStd[channel];
}

}  // namespace

ClipLayout clip_layout(std::uint32_t width, std::uint32_t height) {
  const float factor = static_cast<float>(kClipSide) / static_cast<float>(std::min(width, height));
  ClipLayout layout;
  layout.width = scaled_side(factor, width);
  layout.height = scaled_side(factor, height);
  layout.left = (layout.width - kClipSide) / 2;
  layout.top = (layout.height - kClipSide) / 2;
  return layout;
}

std::vector<float> clip_preprocess(const DecodedImage& image) {
  std::vector<float> out(kClipInputValues);
  constexpr std::size_t plane = std::size_t{kClipSide} * kClipSide;
  if (image.width == 0 || image.height == 0) {
    for (std::size_t c = 0; c < 3; ++c) std::fill_n(out.begin() + c * plane, plane, normalised(0, c));
    return out;
  }
  const ClipLayout layout = clip_layout(image.width, image.height);
  DecodedImage resized;
  const bool same = layout.width == image.width && layout.height == image.height;
  if (!same) resized = resample(image, layout.width, layout.height, ResampleFilter::CatmullRom);
  const DecodedImage& source = same ? image : resized;
  for (std::uint32_t y = 0; y < kClipSide; ++y) {
    const std::uint8_t* row = source.pixels.data() + (std::size_t{layout.top + y} * source.width + layout.left) * 4;
    for (std::uint32_t x = 0; x < kClipSide; ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        out[c * plane + std::size_t{y} * kClipSide + x] = normalised(row[std::size_t{x} * 4 + c], c);
      }
    }
  }
  return out;
}

}  // namespace quillory
