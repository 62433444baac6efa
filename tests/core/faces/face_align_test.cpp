#include "core/faces/face_analyze.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillory::faces {
namespace {

std::array<float, 10> landmarks_of(const std::array<Point, 5>& points, float scale) {
  std::array<float, 10> out{};
  for (std::size_t i = 0; i < 5; ++i) {
    out[2 * i] = points[i].x * scale;
    out[2 * i + 1] = points[i].y * scale;
  }
  return out;
}

// Each pixel's red is its column and green its row, so a sample tells where it was read.
RgbImage coordinate_photo(std::uint32_t width, std::uint32_t height) {
  RgbImage photo{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0), width, height};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = photo.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 7;
    }
  }
  return photo;
}

TEST(SimilarityTransform, TheTemplateItselfIsTheIdentityAndTwiceItHalves) {
  auto identity = similarity_transform_estimate(kFaceTemplate, kFaceTemplate);
  ASSERT_TRUE(identity);
  EXPECT_NEAR(identity->m00, 1, 1e-5);
  EXPECT_NEAR(identity->m10, 0, 1e-5);
  EXPECT_NEAR(identity->tx, 0, 1e-3);
  EXPECT_NEAR(identity->ty, 0, 1e-3);

  std::array<Point, 5> doubled;
  for (std::size_t i = 0; i < 5; ++i) doubled[i] = {kFaceTemplate[i].x * 2, kFaceTemplate[i].y * 2};
  auto half = similarity_transform_estimate(doubled, kFaceTemplate);
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->m00, 0.5, 1e-5);
  EXPECT_NEAR(half->m01, 0, 1e-5);
  EXPECT_NEAR(half->tx, 0, 1e-3);
}

// The template turned by `degrees` about the origin, scaled and shifted, as a photo would hold it.
std::array<Point, 5> turned_template(double degrees, double scale, Point shift) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  std::array<Point, 5> out;
  for (std::size_t i = 0; i < 5; ++i) {
    const double x = kFaceTemplate[i].x, y = kFaceTemplate[i].y;
    out[i] = {static_cast<float>(scale * (std::cos(a) * x - std::sin(a) * y) + shift.x),
              static_cast<float>(scale * (std::sin(a) * x + std::cos(a) * y) + shift.y)};
  }
  return out;
}

TEST(SimilarityTransform, ATurnedFaceIsCarriedBackOntoTheTemplate) {
  for (const double degrees : {30.0, -45.0, 90.0, 170.0}) {
    const auto photo = turned_template(degrees, 1.5, {200, 120});
    auto transform = similarity_transform_estimate(photo, kFaceTemplate);
    ASSERT_TRUE(transform) << degrees;
    const double a = degrees * 3.14159265358979323846 / 180.0;
    // Photo to template: the turn undone and the scale divided out.
    EXPECT_NEAR(transform->m00, std::cos(a) / 1.5, 1e-4) << degrees;
    EXPECT_NEAR(transform->m01, std::sin(a) / 1.5, 1e-4) << degrees;
    EXPECT_NEAR(transform->m10, -std::sin(a) / 1.5, 1e-4) << degrees;
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(transform->m00 * photo[i].x + transform->m01 * photo[i].y + transform->tx, kFaceTemplate[i].x, 2e-2);
      EXPECT_NEAR(transform->m10 * photo[i].x + transform->m11 * photo[i].y + transform->ty, kFaceTemplate[i].y, 2e-2);
    }
  }
}

TEST(SimilarityTransform, TooFewOrCoincidentPointsHaveNone) {
  const std::array<Point, 1> one{{{1, 1}}};
  EXPECT_FALSE(similarity_transform_estimate(one, std::span(kFaceTemplate).first(1)));
  EXPECT_FALSE(similarity_transform_estimate(std::span(kFaceTemplate).first(3), kFaceTemplate));
  const std::array<Point, 5> same{{{4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}}};
  EXPECT_FALSE(similarity_transform_estimate(same, kFaceTemplate));
}

TEST(FaceAlign, IdentityCopiesTheTopLeftCornerAndTwiceSamplesEveryOtherPixel) {
  const RgbImage photo = coordinate_photo(240, 240);
  auto same = face_align(photo, landmarks_of(kFaceTemplate, 1));
  ASSERT_TRUE(same);
  ASSERT_EQ(same->width, 112u);
  for (std::uint32_t y : {0u, 50u, 111u}) {
    for (std::uint32_t x : {0u, 17u, 111u}) {
      const std::uint8_t* p = same->pixels.data() + (y * 112 + x) * 3;
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[1], y);
    }
  }
  auto doubled = face_align(photo, landmarks_of(kFaceTemplate, 2));
  ASSERT_TRUE(doubled);
  const std::uint8_t* p = doubled->pixels.data() + (30 * 112 + 40) * 3;
  EXPECT_EQ(p[0], 80);
  EXPECT_EQ(p[1], 60);
}

TEST(FaceAlign, AFaceTurnedAQuarterIsReadAlongItsTurnedRows) {
  // Turned 90 degrees and moved to (150, 20): the face's point (u, v) lies at (150 - v, 20 + u).
  const RgbImage photo = coordinate_photo(240, 240);
  std::array<float, 10> landmarks{};
  const auto turned = turned_template(90.0, 1.0, {150, 20});
  for (std::size_t i = 0; i < 5; ++i) {
    landmarks[2 * i] = turned[i].x;
    landmarks[2 * i + 1] = turned[i].y;
  }
  auto face = face_align(photo, landmarks);
  ASSERT_TRUE(face);
  for (std::uint32_t v : {0u, 40u, 111u}) {
    for (std::uint32_t u : {0u, 25u, 111u}) {
      const std::uint8_t* p = face->pixels.data() + (v * 112 + u) * 3;
      EXPECT_NEAR(p[0], 150.0 - v, 1.0) << u << "," << v;
      EXPECT_NEAR(p[1], 20.0 + u, 1.0) << u << "," << v;
    }
  }
}

TEST(FaceAlign, SamplesOutsideThePhotoAreBlackAndDegenerateLandmarksFail) {
  const RgbImage photo = coordinate_photo(60, 60);
  auto edge = face_align(photo, landmarks_of(kFaceTemplate, 1));
  ASSERT_TRUE(edge);
  const std::uint8_t* inside = edge->pixels.data() + (10 * 112 + 10) * 3;
  EXPECT_EQ(inside[2], 7);
  const std::uint8_t* outside = edge->pixels.data() + (100 * 112 + 100) * 3;
  EXPECT_EQ(outside[0], 0);
  EXPECT_EQ(outside[2], 0);
  std::array<float, 10> point{};
  point.fill(30);
  EXPECT_FALSE(face_align(photo, point));
}

}  // namespace
}  // namespace quillory::faces
