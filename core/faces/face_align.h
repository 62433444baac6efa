#pragma once
// Cutting a face out of its photo in the pose of a fixed five-point template: a rotation,
// uniform scale and shift carry the detector's landmarks onto the template, and the photo is
// sampled through the inverse into a 112 x 112 face.
#include <array>
#include <optional>
#include <span>

#include "core/faces/rgb_image.h"

namespace quillory::faces {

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
