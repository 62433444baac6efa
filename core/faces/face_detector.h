#pragma once
// The face detector's side of the analysis: its input (the photo scaled to fit 640 x 640, placed
// in the top-left corner of a zero-filled tensor, each channel mapped to about -1 .. 1), the
// faces it found and the suppression of overlapping finds, and the turning of its nine output
// maps (scores, boxes and landmarks of strides 8, 16 and 32, in declared order) into faces in
// the pixels of the photo.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/faces/face_image.h"
#include "mlrt/face_runners.h"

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

struct DecodeSettings {
  float scale = 1;  // the letterbox scale: map coordinates are divided by it
  float score_threshold = 0.5f;
  float nms_threshold = 0.4f;
};

// The surviving faces, best first, or the text of the first fault in the maps.
Result<std::vector<FaceCandidate>, std::string> detector_decode(const DetectorOutputs& outputs,
                                                                const DecodeSettings& settings);

}  // namespace quillory::faces
