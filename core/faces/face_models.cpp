#include "core/faces/face_models.h"

#include <array>
#include <cmath>
#include <string>

#include "core/faces/face_detector.h"

namespace quillory::faces {

namespace {

InferenceError inference(std::string text) { return InferenceError{InferenceError::Kind::Inference, std::move(text)}; }

class ScrfdDetector final : public FaceDetector {
 public:
  explicit ScrfdDetector(std::shared_ptr<quillory::FaceDetector> runner) : runner_(std::move(runner)) {}

  Result<std::vector<FaceCandidate>, InferenceError> detect(const RgbImage& image) override {
    const Letterbox box = detector_letterbox(image.width, image.height);
    const std::vector<float> tensor = detector_tensor(image, box);
    constexpr std::array<std::int64_t, 4> shape{1, 3, kDetectorSide, kDetectorSide};
    auto outputs = runner_->run(shape, tensor);
    if (!outputs) return make_unexpected(std::move(outputs.error()));
    auto found = detector_decode(*outputs, {box.scale, runner_->score_threshold(), runner_->nms_threshold()});
    if (!found) return make_unexpected(inference(std::move(found.error())));
    return std::move(*found);
  }

 private:
  std::shared_ptr<quillory::FaceDetector> runner_;
};

class ArcEmbedder final : public FaceEmbedder {
 public:
  explicit ArcEmbedder(std::shared_ptr<quillory::FaceEmbedder> runner) : runner_(std::move(runner)) {}

  Result<std::vector<float>, InferenceError> embed(const RgbImage& face) override {
    if (face.width != 112 || face.height != 112) {
      return make_unexpected(InferenceError{InferenceError::Kind::InvalidInput,
                                            "expected 112×112 got " + std::to_string(face.width) + "×" +
                                                std::to_string(face.height)});
    }
    constexpr std::size_t plane = 112 * 112;
    std::vector<float> tensor(3 * plane);
    for (std::size_t i = 0; i < plane; ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        tensor[c * plane + i] = (static_cast<float>(face.pixels[3 * i + c]) - 127.5f) / 127.5f;
      }
    }
    constexpr std::array<std::int64_t, 4> shape{1, 3, 112, 112};
    auto values = runner_->embed(shape, tensor);
    if (!values) return make_unexpected(std::move(values.error()));
    if (values->size() < kEmbeddingDim) {
      return make_unexpected(inference("expected ≥" + std::to_string(kEmbeddingDim) + " output values, got " +
                                       std::to_string(values->size())));
    }
    values->resize(kEmbeddingDim);
    embedding_normalize(*values);
    return std::move(*values);
  }

 private:
  std::shared_ptr<quillory::FaceEmbedder> runner_;
};

}  // namespace

std::shared_ptr<FaceDetector> scrfd_detector(std::shared_ptr<quillory::FaceDetector> runner) {
  return std::make_shared<ScrfdDetector>(std::move(runner));
}

std::shared_ptr<FaceEmbedder> face_embedder(std::shared_ptr<quillory::FaceEmbedder> runner) {
  return std::make_shared<ArcEmbedder>(std::move(runner));
}

void embedding_normalize(std::vector<float>& values) {
  float sum = 0.0f;
  for (float value : values) sum += value * value;
  const float norm = std::sqrt(sum);
  if (norm <= 1.1920929e-7f) return;
  for (float& value : values) value /= norm;
}

}  // namespace quillory::faces
