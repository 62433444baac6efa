#pragma once
// The two model runners the face analysis calls, as interfaces so that the analysis and the
// scan can be driven without the models.
#include <memory>
#include <vector>

#include "core/base/result.h"
#include "core/derived/artifact_check.h"
#include "core/faces/face_detector.h"
#include "core/faces/face_image.h"
#include "mlrt/face_runners.h"

namespace quillory::faces {

// The embedder's vectors, the length every computer's face results carry.
inline constexpr std::size_t kEmbeddingDim = kFaceEmbeddingValues;

class FaceDetector {
 public:
  virtual ~FaceDetector() = default;
  // Every face found, best first, in the image's pixels.
  virtual Result<std::vector<FaceCandidate>, InferenceError> detect(const RgbImage& image) = 0;
};

class FaceEmbedder {
 public:
  virtual ~FaceEmbedder() = default;
  // The unit-length embedding of a 112 x 112 aligned face.
  virtual Result<std::vector<float>, InferenceError> embed(const RgbImage& face) = 0;
};

// The runners over the loaded model sessions.
std::shared_ptr<FaceDetector> scrfd_detector(std::shared_ptr<quillory::FaceDetector> runner);
std::shared_ptr<FaceEmbedder> face_embedder(std::shared_ptr<quillory::FaceEmbedder> runner);

// Scales to unit length; a vector of (nearly) no length stays as it is.
void embedding_normalize(std::vector<float>& values);

}  // namespace quillory::faces
