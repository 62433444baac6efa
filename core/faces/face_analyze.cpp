#include "core/faces/face_analyze.h"

#include <algorithm>
#include <cmath>

#include "core/faces/face_crop_file.h"
#include "core/faces/face_align.h"
#include "core/observability/log.h"

namespace quillory::faces {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

float distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

double fraction(float value, std::uint32_t extent) {
  return static_cast<double>(std::clamp(value / static_cast<float>(extent), 0.0f, 1.0f));
}

// A crop that cannot be made now is left to the crop backfill.
void write_crop(const AnalysisRequest& request, const RgbImage& image, const DetectedFace& face) {
  if (!request.content_hash) return;
  const CropImage view{image.pixels, image.width, image.height, 3};
  const FaceBox box{face.bbox_x, face.bbox_y, face.bbox_w, face.bbox_h};
  if (auto written = face_crop_write(request.root, view, *request.content_hash, face.id, box); !written) {
    log_warn("quillory::faces", "failed to write face crop",
             {{"face_id", face.id.to_string()}, {"error", written.error().message()}});
  }
}

}  // namespace

bool face_candidate_accepted(const FaceCandidate& candidate, float scale, const AnalysisRequest& request) {
  if (request.min_face_px > std::min(candidate.w * scale, candidate.h * scale)) return false;
  if (request.min_score > candidate.score) return false;
  const auto& p = candidate.landmarks;
  const float d1 = distance(p[0], p[1], p[4], p[5]);
  const float d2 = distance(p[2], p[3], p[4], p[5]);
  if (d1 <= kEpsilon || d2 <= kEpsilon) return false;
  const float ratio = d1 / d2;
  return ratio >= std::max(1.0f - request.pose_tolerance, kEpsilon) && ratio <= 1.0f + request.pose_tolerance;
}

Result<std::vector<DetectedFace>, FaceError> face_analyze_image(const AnalysisContext& context,
                                                                const AnalysisRequest& request) {
  auto loaded = context.loader->load(request.asset_id, request.path);
  if (!loaded) return make_unexpected(std::move(loaded.error()));
  const RgbImage& image = loaded->image;
  auto candidates = context.detector->detect(image);
  if (!candidates) return make_unexpected(FaceError::detector(candidates.error().display()));
  std::vector<DetectedFace> faces;
  for (const FaceCandidate& candidate : *candidates) {
    if (!face_candidate_accepted(candidate, loaded->scale, request)) continue;
    auto aligned = face_align(image, candidate.landmarks);
    if (!aligned) return make_unexpected(FaceError::alignment(request.asset_id));
    auto embedding = context.embedder->embed(*aligned);
    if (!embedding) return make_unexpected(FaceError::embedder(embedding.error().display()));
    if (embedding->size() != kEmbeddingDim) {
      return make_unexpected(FaceError::embedder(
          InferenceError{InferenceError::Kind::Inference, "embedding dim " + std::to_string(embedding->size()) +
                                                              " != expected " + std::to_string(kEmbeddingDim)}
              .display()));
    }
    DetectedFace face{std::move(*embedding), Uuid::new_v4(), fraction(candidate.x, image.width),
                      fraction(candidate.y, image.height), fraction(candidate.w, image.width),
                      fraction(candidate.h, image.height), candidate.score};
    write_crop(request, image, face);
    faces.push_back(std::move(face));
  }
  return faces;
}

}  // namespace quillory::faces
