#pragma once
// One face the detector found, in pixels of the image it was given, and the suppression of
// overlapping finds.
#include <array>
#include <vector>

namespace quillory::faces {

struct FaceCandidate {
  float x = 0, y = 0, w = 0, h = 0;
  // Five (x, y) points: the eye on the image's left, the other eye, the nose tip, the mouth
  // corner on the image's left, the other mouth corner.
  std::array<float, 10> landmarks{};
  float score = 0;
};

// Intersection over union of the two boxes; 0 when the union is not positive.
float face_iou(const FaceCandidate& a, const FaceCandidate& b);

// Best score first (equal scores keep their order, a score that is not a number ranks last);
// a candidate survives when it overlaps every earlier survivor by less than the threshold.
std::vector<FaceCandidate> face_nms(std::vector<FaceCandidate> candidates, float threshold);

}  // namespace quillory::faces
