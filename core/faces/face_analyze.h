#pragma once
// The faces of one photo: loaded, detected, kept when large, confident and frontal enough,
// aligned and embedded, each with a new id and its box as fractions of the upright photo. Each
// face's crop is written beside the library's other face crops when the photo's content is known.
// A face is aligned by cutting it out of its photo in the pose of a fixed five-point template: a
// rotation, uniform scale and shift carry the detector's landmarks onto the template, and the
// photo is sampled through the inverse into a 112 x 112 face.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/faces/face_error.h"
#include "core/faces/face_image.h"
#include "core/faces/face_models.h"

namespace quillory::faces {

struct AnalysisContext {
  std::shared_ptr<FaceDetector> detector;
  std::shared_ptr<FaceEmbedder> embedder;
  std::shared_ptr<const FaceImageLoader> loader;
};

struct AnalysisRequest {
  std::string path;
  std::filesystem::path root;  // the library root, under which face crops lie
  Uuid asset_id;
  float min_face_px = 60.0f;  // shorter box side in full-size pixels
  float min_score = 0.6f;
  float pose_tolerance = 0.6f;  // accepted deviation of the eye-to-nose distance ratio from 1
  std::optional<ContentHash> content_hash;  // crops are named by it: none are written without it
};

struct DetectedFace {
  std::vector<float> embedding;
  Uuid id;
  double bbox_x = 0, bbox_y = 0, bbox_w = 0, bbox_h = 0;
  float quality = 0;
};

// Whether the candidate passes the size, score and pose tests.
bool face_candidate_accepted(const FaceCandidate& candidate, float scale, const AnalysisRequest& request);

// In detection order. An alignment or embedding failure of any accepted face fails the photo
// (crops already written for its earlier faces stay); a crop that cannot be written is logged
// and fails nothing.
Result<std::vector<DetectedFace>, FaceError> face_analyze_image(const AnalysisContext& context,
                                                                const AnalysisRequest& request);

struct Point {
  float x = 0, y = 0;
};

// [[m00, m01, tx], [m10, m11, ty]]: photo point to template point.
struct Similarity {
  float m00 = 1, m01 = 0, tx = 0;
  float m10 = 0, m11 = 1, ty = 0;
};

extern const std::array<Point, 5> kFaceTemplate;

// The least-squares similarity without reflection; none for fewer than two points, lists of
// different lengths or source points that coincide.
std::optional<Similarity> similarity_transform_estimate(std::span<const Point> source, std::span<const Point> target);

// None when the landmarks are degenerate. Samples outside the photo are black.
std::optional<RgbImage> face_align(const RgbImage& photo, const std::array<float, 10>& landmarks);

}  // namespace quillory::faces
