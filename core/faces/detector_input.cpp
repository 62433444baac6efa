#include "core/faces/detector_input.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace quillory::faces {

namespace {

std::uint32_t saturating_u32(float value) {
  if (std::isnan(value) || value <= 0.0f) return 0;
  if (value >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

// Per target position: the first source sample and the normalised weights from there on.
struct AxisWeights {
  std::vector<std::uint32_t> first;
  std::vector<std::vector<float>> weights;
};

AxisWeights axis_weights(std::uint32_t source, std::uint32_t target) {
  AxisWeights axis;
  axis.first.reserve(target);
  axis.weights.reserve(target);
  const float ratio = static_cast<float>(source) / static_cast<float>(target);
  const float support = std::max(1.0f, ratio);
  const auto last = static_cast<std::int64_t>(source) - 1;
  for (std::uint32_t i = 0; i < target; ++i) {
    const float centre = (static_cast<float>(i) + 0.5f) * ratio;
    const std::int64_t left = std::clamp(static_cast<std::int64_t>(std::floor(centre - support)), std::int64_t{0}, last);
    const std::int64_t right = std::clamp(static_cast<std::int64_t>(std::ceil(centre + support)), left + 1,
                                          static_cast<std::int64_t>(source));
    std::vector<float> weights;
    float sum = 0.0f;
    for (std::int64_t j = left; j < right; ++j) {
      const float weight =
          std::max(0.0f, 1.0f - std::fabs((static_cast<float>(j) - (centre - 0.5f)) / support));
      weights.push_back(weight);
      sum += weight;
    }
    if (sum > 0.0f) {
      for (float& weight : weights) weight /= sum;
    }
    axis.first.push_back(static_cast<std::uint32_t>(left));
    axis.weights.push_back(std::move(weights));
  }
  return axis;
}

}  // namespace

Letterbox detector_letterbox(std::uint32_t width, std::uint32_t height) {
  const float side = static_cast<float>(kDetectorSide);
  const float by_width = side / static_cast<float>(width);
  const float by_height = side / static_cast<float>(height);
  const float scale = std::isnan(by_width) ? by_height : std::min(by_width, by_height);
  return {scale, saturating_u32(std::round(scale * static_cast<float>(width))),
          saturating_u32(std::round(scale * static_cast<float>(height)))};
}

RgbImage tent_resize(const RgbImage& image, std::uint32_t width, std::uint32_t height) {
  const AxisWeights rows = axis_weights(image.height, height);
  const AxisWeights columns = axis_weights(image.width, width);
  const std::size_t source_stride = static_cast<std::size_t>(image.width) * 3;
  std::vector<float> vertical(static_cast<std::size_t>(height) * source_stride, 0.0f);
  for (std::uint32_t y = 0; y < height; ++y) {
    float* out = vertical.data() + y * source_stride;
    for (std::size_t k = 0; k < rows.weights[y].size(); ++k) {
      const float weight = rows.weights[y][k];
      const std::uint8_t* in = image.pixels.data() + (rows.first[y] + k) * source_stride;
      for (std::size_t i = 0; i < source_stride; ++i) out[i] += weight * static_cast<float>(in[i]);
    }
  }
  RgbImage resized{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3), width, height};
  for (std::uint32_t y = 0; y < height; ++y) {
    const float* in = vertical.data() + y * source_stride;
    std::uint8_t* out = resized.pixels.data() + static_cast<std::size_t>(y) * width * 3;
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        float value = 0.0f;
        for (std::size_t k = 0; k < columns.weights[x].size(); ++k) {
          value += columns.weights[x][k] * in[(columns.first[x] + k) * 3 + static_cast<std::size_t>(c)];
        }
        out[x * 3 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(std::round(std::clamp(value, 0.0f, 255.0f)));
      }
    }
  }
  return resized;
}

std::vector<float> detector_tensor(const RgbImage& image, const Letterbox& box) {
  constexpr std::size_t plane = static_cast<std::size_t>(kDetectorSide) * kDetectorSide;
  std::vector<float> tensor(3 * plane, 0.0f);
  const bool as_is = box.width == image.width && box.height == image.height;
  RgbImage resized;
  if (!as_is && box.width > 0 && box.height > 0) resized = tent_resize(image, box.width, box.height);
  const RgbImage& source = as_is ? image : resized;
  const std::uint32_t width = std::min(source.width, kDetectorSide);
  const std::uint32_t height = std::min(source.height, kDetectorSide);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* pixel = source.pixels.data() + (static_cast<std::size_t>(y) * source.width + x) * 3;
      const std::size_t at = static_cast<std::size_t>(y) * kDetectorSide + x;
      for (std::size_t c = 0; c < 3; ++c) {
        tensor[c * plane + at] = (static_cast<float>(pixel[c]) - 127.5f) * 0.0078125f;
      }
    }
  }
  return tensor;
}

}  // namespace quillory::faces
