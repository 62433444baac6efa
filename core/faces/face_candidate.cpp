#include "core/faces/face_candidate.h"

#include <algorithm>
#include <cmath>

namespace quillory::faces {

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

}  // namespace quillory::faces
