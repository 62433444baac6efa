#include "core/faces/face_analyze.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/faces/face_crop_file.h"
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
  auto loaded = context.loader->load(request.asset_id, request.root, request.path);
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

const std::array<Point, 5> kFaceTemplate = {{
    {38.2946f, 51.6963f},
    {73.5318f, 51.5014f},
    {56.0252f, 71.7366f},
    {41.5493f, 92.3655f},
    {70.7299f, 92.2041f},
}};

namespace {

constexpr std::uint32_t kAlignedSide = 112;

std::int32_t floor_i32(float value) {
  if (std::isnan(value)) return 0;
  const float floored = std::floor(value);
  if (floored <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (floored >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(floored);
}

}  // namespace

std::optional<Similarity> similarity_transform_estimate(std::span<const Point> source, std::span<const Point> target) {
  const std::size_t n = source.size();
  if (n != target.size() || n < 2) return std::nullopt;
  const float count = static_cast<float>(n);
  float msx = 0, msy = 0, mdx = 0, mdy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    msx += source[i].x;
    msy += source[i].y;
    mdx += target[i].x;
    mdy += target[i].y;
  }
  msx /= count;
  msy /= count;
  mdx /= count;
  mdy /= count;
  float var = 0, sum_ac_bd = 0, sum_ad_bc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float a = source[i].x - msx, b = source[i].y - msy;
    const float c = target[i].x - mdx, d = target[i].y - mdy;
    var += a * a + b * b;
    sum_ac_bd += a * c + b * d;
    sum_ad_bc += a * d - b * c;
  }
  var /= count;
  const float x = sum_ac_bd / count;
  const float y = sum_ad_bc / count;
  if (var < 1e-12f) return std::nullopt;
  const float theta = std::atan2(y, x);
  const float scale = (x * std::cos(theta) + y * std::sin(theta)) / var;
  Similarity m;
  m.m00 = scale * std::cos(theta);
  m.m01 = -scale * std::sin(theta);
  m.m10 = scale * std::sin(theta);
  m.m11 = scale * std::cos(theta);
  m.tx = mdx - (m.m00 * msx + m.m01 * msy);
  m.ty = mdy - (m.m10 * msx + m.m11 * msy);
  return m;
}

std::optional<RgbImage> face_align(const RgbImage& photo, const std::array<float, 10>& landmarks) {
  std::array<Point, 5> points;
  for (std::size_t i = 0; i < 5; ++i) points[i] = {landmarks[2 * i], landmarks[2 * i + 1]};
  const auto m = similarity_transform_estimate(points, kFaceTemplate);
  if (!m) return std::nullopt;
  const float det = m->m00 * m->m11 - m->m01 * m->m10;
  if (std::fabs(det) < 1e-12f) return std::nullopt;
  const float a = m->m11 / det, b = -m->m01 / det, c = -m->m10 / det, d = m->m00 / det;
  const float shift_x = a * m->tx + b * m->ty;
  const float shift_y = c * m->tx + d * m->ty;

  RgbImage face{std::vector<std::uint8_t>(kAlignedSide * kAlignedSide * 3, 0), kAlignedSide, kAlignedSide};
  const auto sample = [&](std::int64_t x, std::int64_t y, std::size_t channel) -> float {
    if (x < 0 || y < 0 || x >= photo.width || y >= photo.height) return 0.0f;
    return photo.pixels[(static_cast<std::size_t>(y) * photo.width + static_cast<std::size_t>(x)) * 3 + channel];
  };
  for (std::uint32_t oy = 0; oy < kAlignedSide; ++oy) {
    for (std::uint32_t ox = 0; ox < kAlignedSide; ++ox) {
      const float fxo = static_cast<float>(ox), fyo = static_cast<float>(oy);
      const float sx = a * fxo + b * fyo - shift_x;
      const float sy = c * fxo + d * fyo - shift_y;
      const std::int32_t x0 = floor_i32(sx), y0 = floor_i32(sy);
      const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
      const std::int64_t x = x0, y = y0;
      for (std::size_t ch = 0; ch < 3; ++ch) {
        const float v = (1 - fx) * (1 - fy) * sample(x, y, ch) + fx * (1 - fy) * sample(x + 1, y, ch) +
                        (1 - fx) * fy * sample(x, y + 1, ch) + fx * fy * sample(x + 1, y + 1, ch);
        face.pixels[(static_cast<std::size_t>(oy) * kAlignedSide + ox) * 3 + ch] =
            static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
      }
    }
  }
  return face;
}

}  // namespace quillory::faces
