#include "core/ocr/detector_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/decode/resample.h"

namespace quillory {

namespace {

// Planes in order blue, green, red, with the constants applied in that plane order.
constexpr std::array<float, 3> kMean{0.485f, 0.456f, 0.406f};
constexpr std::array<float, 3> kStd{0.229f, 0.224f, 0.225f};
constexpr std::array<std::size_t, 3> kPlaneByte{2, 1, 0};

std::uint32_t target_side(float scale, std::uint32_t side) {
  const float blocks = std::round(scale * static_cast<float>(side) * 0.03125f);
  const float value = 32.0f * blocks;
  const float saturated = std::clamp(value, 0.0f, static_cast<float>(std::numeric_limits<std::uint32_t>::max()));
  return std::max<std::uint32_t>(32, static_cast<std::uint32_t>(saturated));
}

// The source span [first, end) of output position i along one axis.
std::pair<std::uint32_t, std::uint32_t> block_span(std::uint32_t i, float ratio, std::uint32_t size) {
  const float start = static_cast<float>(i) * ratio;
  auto first = static_cast<std::uint32_t>(std::ceil(start));
  auto end = static_cast<std::uint32_t>(std::ceil(start + ratio));
  first = std::min(first, size - 1);
  end = std::clamp(end, first, size);
  return {first, end};
}

}  // namespace

DetectorSize detector_target_size(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t longer = std::max(width, height);
  const float scale = longer >= kDetectorMaxSide + 1 ? static_cast<float>(kDetectorMaxSide) / static_cast<float>(longer)
                                                     : 1.0f;
  return {target_side(scale, width), target_side(scale, height)};
}

DecodedImage block_average_reduce(const DecodedImage& image, std::uint32_t width, std::uint32_t height) {
  const float rx = static_cast<float>(image.width) / static_cast<float>(width);
  const float ry = static_cast<float>(image.height) / static_cast<float>(height);
  DecodedImage out{std::vector<std::uint8_t>(std::size_t{width} * height * 4), width, height};
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto [row_first, row_end] = block_span(y, ry, image.height);
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto [col_first, col_end] = block_span(x, rx, image.width);
      std::array<std::uint64_t, 4> sums{};
      for (std::uint32_t sy = row_first; sy < row_end; ++sy) {
        const std::uint8_t* p = image.pixels.data() + (std::size_t{sy} * image.width + col_first) * 4;
        for (std::uint32_t sx = col_first; sx < col_end; ++sx, p += 4) {
          for (std::size_t c = 0; c < 4; ++c) sums[c] += p[c];
        }
      }
      const std::uint64_t n = std::uint64_t{row_end - row_first} * (col_end - col_first);
      std::uint8_t* dst = out.pixels.data() + (std::size_t{y} * width + x) * 4;
      for (std::size_t c = 0; c < 4; ++c) {
        dst[c] = n == 0 ? 0 : static_cast<std::uint8_t>(std::min<std::uint64_t>((sums[c] + n / 2) / n, 255));
      }
    }
  }
  return out;
}

DetectorInput ocr_det_preprocess(const DecodedImage& image) {
  const DetectorSize size = detector_target_size(image.width, image.height);
  DetectorInput input;
  input.width = size.width;
  input.height = size.height;
  input.ratio_w = static_cast<float>(size.width) / static_cast<float>(image.width);
  input.ratio_h = static_cast<float>(size.height) / static_cast<float>(image.height);
  DecodedImage resized;
  const bool same = size.width == image.width && size.height == image.height;
  if (!same) {
    resized = size.width < image.width && size.height < image.height
                  ? block_average_reduce(image, size.width, size.height)
                  : resample(image, size.width, size.height, ResampleFilter::Triangle);
  }
  const DecodedImage& source = same ? image : resized;
  const std::size_t plane = std::size_t{size.width} * size.height;
  input.tensor.resize(3 * plane);
  for (std::size_t i = 0; i < plane; ++i) {
    const std::uint8_t* p = source.pixels.data() + i * 4;
    for (std::size_t c = 0; c < 3; ++c) {
      input.tensor[c * plane + i] = (static_cast<float>(p[kPlaneByte[c]]) / 255.0f - kMean[c]) / kStd[c];
    }
  }
  return input;
}

}  // namespace quillory
