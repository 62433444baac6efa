#include "core/faces/detector_decode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <span>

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

}  // namespace quillory::faces
