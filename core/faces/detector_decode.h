#pragma once
// Turning the detector model's nine output maps (scores, boxes and landmarks of strides 8, 16
// and 32, in declared order) into faces in the pixels of the photo.
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/faces/face_candidate.h"
#include "mlrt/face_runners.h"

namespace quillory::faces {

struct DecodeSettings {
  float scale = 1;  // the letterbox scale: map coordinates are divided by it
  float score_threshold = 0.5f;
  float nms_threshold = 0.4f;
};

// The surviving faces, best first, or the text of the first fault in the maps.
Result<std::vector<FaceCandidate>, std::string> detector_decode(const DetectorOutputs& outputs,
                                                                const DecodeSettings& settings);

}  // namespace quillory::faces
