#include "core/faces/face_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace quillory::faces {

namespace {

constexpr std::array<std::uint32_t, 3> kStrides = {8, 16, 32};
constexpr std::size_t kAnchors = 2;

Result<std::span<const float>, std::string> sized_map(const DetectorOutputs& outputs, std::size_t position,
                                                      const char* what, std::uint32_t grid, std::size_t expected) {
  const std::vector<float>& values = outputs.values[position];
  if (values.size() != expected) {
    return make_unexpected("`" + std::string(what) + "` output for grid " + std::to_string(grid) + " has " +
                           std::to_string(values.size()) + " values, expected " + std::to_string(expected));
  }
  return std::span<const float>(values);
}

}  // namespace

Result<std::vector<FaceCandidate>, std::string> detector_decode(const DetectorOutputs& outputs,
                                                                const DecodeSettings& settings) {
  if (outputs.values.size() != 9 || outputs.names.size() != 9) {
    return make_unexpected("expected 9 outputs from the SCRFD model (3 strides × {scores, bbox, kps}), got " +
                           std::to_string(outputs.names.size()));
  }
  std::vector<FaceCandidate> candidates;
  for (std::size_t p = 0; p < kStrides.size(); ++p) {
    const std::uint32_t stride = kStrides[p];
    const std::uint32_t grid = 640 / stride;
    const std::size_t n = kAnchors * grid * grid;
    auto scores = sized_map(outputs, p, "scores", grid, n);
    if (!scores) return make_unexpected(std::move(scores.error()));
    auto boxes = sized_map(outputs, p + 3, "bbox", grid, 4 * n);
    if (!boxes) return make_unexpected(std::move(boxes.error()));
    auto kps = sized_map(outputs, p + 6, "kps", grid, 10 * n);
    if (!kps) return make_unexpected(std::move(kps.error()));
    const float s = static_cast<float>(stride);
    for (std::size_t k = 0; k < n; ++k) {
      const float score = (*scores)[k];
      if (settings.score_threshold > score) continue;
      const std::size_t cell = k / kAnchors;
      const float row = static_cast<float>(cell / grid);
      const float col = static_cast<float>(cell % grid);
      const float* box = boxes->data() + 4 * k;
      const float x1 = (col - box[0]) * s;
      const float y1 = (row - box[1]) * s;
      const float x2 = (col + box[2]) * s;
      const float y2 = (row + box[3]) * s;
      FaceCandidate candidate{x1, y1, x2 - x1, y2 - y1, {}, score};
      const float* points = kps->data() + 10 * k;
      for (std::size_t j = 0; j < 5; ++j) {
        candidate.landmarks[2 * j] = (points[2 * j] + col) * s;
        candidate.landmarks[2 * j + 1] = (points[2 * j + 1] + row) * s;
      }
      candidates.push_back(candidate);
    }
  }
  for (FaceCandidate& candidate : candidates) {
    candidate.x /= settings.scale;
    candidate.y /= settings.scale;
    candidate.w /= settings.scale;
    candidate.h /= settings.scale;
    for (float& value : candidate.landmarks) value /= settings.scale;
  }
  return face_nms(std::move(candidates), settings.nms_threshold);
}

namespace {

bool scores_before(float a, float b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a > b;
}

}  // namespace

float face_iou(const FaceCandidate& a, const FaceCandidate& b) {
  const float width = std::max(0.0f, std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x));
  const float height = std::max(0.0f, std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y));
  const float inter = width * height;
  const float uni = a.w * a.h + b.w * b.h - inter;
  return uni <= 0.0f ? 0.0f : inter / uni;
}

std::vector<FaceCandidate> face_nms(std::vector<FaceCandidate> candidates, float threshold) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const FaceCandidate& a, const FaceCandidate& b) { return scores_before(a.score, b.score); });
  std::vector<FaceCandidate> kept;
  for (const FaceCandidate& candidate : candidates) {
    // A comparison with an overlap that is not a number is false, so such a candidate goes.
    const bool survives = std::all_of(kept.begin(), kept.end(), [&](const FaceCandidate& earlier) {
      return threshold > face_iou(candidate, earlier);
    });
    if (survives) kept.push_back(candidate);
  }
  return kept;
}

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
