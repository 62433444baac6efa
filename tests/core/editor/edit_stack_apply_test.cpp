#include <gtest/gtest.h>

#include "core/editor/adjust/adjust.h"
#include "core/editor/crop/crop_rotate.h"
#include "core/editor/edit_stack_apply.h"
#include "core/editor/masked_adjust/masked_adjust.h"
#include "tests/core/editor/test_images.h"

namespace quillory {
namespace {

using testing::gradient;

SubjectMask flat_mask(std::uint8_t value, std::uint32_t width = 4, std::uint32_t height = 3) {
  return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height, value)};
}

Adjust brighter() {
  Adjust adjust;
  adjust.exposure = 1.0f;
  adjust.warmth = 0.3f;
  return adjust;
}

EditError::Kind error_of(const EditStack& stack, const DecodedImage& image, const SubjectMask* mask) {
  auto out = edit_stack_apply(stack, image, mask);
  EXPECT_FALSE(out);
  return out ? EditError::Kind::EmptyRect : out.error().kind;
}

TEST(EditStackApply, MaskOperationsMustPrecedeACrop) {
  const DecodedImage image = gradient(8, 6);
  const SubjectMask mask = flat_mask(255);
  const CropRotate whole{0, 0, 8, 6, 0};
  EXPECT_EQ(error_of({{whole, BackgroundRemoval{}}}, image, &mask), EditError::Kind::MaskAfterCrop);
  EXPECT_EQ(error_of({{whole, Adjust{}, brighter(), BackgroundRemoval{}}}, image, &mask), EditError::Kind::MaskAfterCrop);
  EXPECT_EQ(error_of({{whole, MaskedAdjust{}}}, image, &mask), EditError::Kind::MaskAfterCrop);
  auto rendered = edit_stack_apply({{BackgroundRemoval{}, whole}}, image, &mask);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(rendered->pixels, image.pixels);
}

TEST(EditStackApply, NeutralOperationsLeaveEveryByte) {
  const DecodedImage image = gradient(5, 4);
  Adjust tiny;
  tiny.exposure = 5e-7f;
  tiny.sharpness = -9e-7f;
  auto out = edit_stack_apply({{Adjust{}, tiny, MaskedAdjust{MaskSource::Subject, true, tiny}}}, image, nullptr);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixels, image.pixels);
  EXPECT_EQ(error_of({{MaskedAdjust{MaskSource::Subject, false, brighter()}}}, image, nullptr),
            EditError::Kind::MaskUnavailable);
  EXPECT_EQ(error_of({{BackgroundRemoval{}}}, image, nullptr), EditError::Kind::MaskUnavailable);
  // A mask whose bytes do not fill its size is not read out of bounds.
  const SubjectMask short_mask{4, 4, std::vector<std::uint8_t>(3, 255)};
  EXPECT_EQ(error_of({{BackgroundRemoval{}}}, image, &short_mask), EditError::Kind::MaskUnavailable);
}

TEST(EditStackApply, BackgroundRemovalSetsAlphaAndKeepsColours) {
  const DecodedImage image = gradient(6, 5);
  const SubjectMask full = flat_mask(255), none = flat_mask(0);
  EXPECT_EQ(background_removal_apply(image, &full)->pixels, image.pixels);
  const DecodedImage removed = *background_removal_apply(image, &none);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) EXPECT_EQ(removed.pixels[i], i % 4 == 3 ? 0 : image.pixels[i]);
}

TEST(EditStackApply, MaskedAdjustBlendsThroughTheMask) {
  const DecodedImage image = gradient(6, 5);
  const SubjectMask full = flat_mask(255), none = flat_mask(0);
  const DecodedImage plain = adjust_apply(image, brighter());
  EXPECT_EQ(masked_adjust_apply(image, {MaskSource::Subject, true, brighter()}, &full)->pixels, image.pixels);
  EXPECT_EQ(masked_adjust_apply(image, {MaskSource::Subject, true, brighter()}, &none)->pixels, plain.pixels);
  EXPECT_EQ(masked_adjust_apply(image, {MaskSource::Subject, false, brighter()}, &full)->pixels, plain.pixels);
  // Left half subject: the left columns take the adjustment, the right ones keep the original.
  const SubjectMask half{2, 1, {255, 0}};
  const DecodedImage blended = *masked_adjust_apply(gradient(8, 1), {MaskSource::Subject, false, brighter()}, &half);
  const DecodedImage row_plain = adjust_apply(gradient(8, 1), brighter());
  EXPECT_EQ(blended.pixels[0], row_plain.pixels[0]);
  EXPECT_EQ(blended.pixels[7 * 4], gradient(8, 1).pixels[7 * 4]);
}

TEST(EditStackApply, MaskSamplingStretchesAndRepeatsTheEdges) {
  const SubjectMask single{1, 1, {128}};
  for (float u : {0.0f, 0.3f, 1.0f}) EXPECT_FLOAT_EQ(subject_mask_sample(single, u, 1 - u), 128.0f / 255.0f);
  const SubjectMask pair{2, 1, {0, 255}};
  EXPECT_FLOAT_EQ(subject_mask_sample(pair, 0.25f, 0.5f), 0.0f);  // centre of the left pixel
  EXPECT_FLOAT_EQ(subject_mask_sample(pair, 0.5f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(subject_mask_sample(pair, 1.0f, 0.5f), 1.0f);   // beyond the last centre: repeated
}

TEST(CropRotate, RefusesWhatItCannotDraw) {
  const DecodedImage image = gradient(10, 8);
  const std::pair<CropRotate, EditError::Kind> cases[] = {
      {{0, 0, 0, 8, 0}, EditError::Kind::EmptyRect},
      {{0, 0, 10, 0, 0}, EditError::Kind::EmptyRect},
      {{1, 0, 10, 8, 0}, EditError::Kind::RectOutOfBounds},
      {{0, 1, 10, 8, 0}, EditError::Kind::RectOutOfBounds},
      {{4294967295u, 0, 1, 1, 0}, EditError::Kind::RectOutOfBounds},  // the sum saturates
      {{0, 0, 1, 1, 45.001f}, EditError::Kind::RotationOutOfRange},
      {{0, 0, 1, 1, std::numeric_limits<float>::quiet_NaN()}, EditError::Kind::RotationOutOfRange},
  };
  for (const auto& [crop, kind] : cases) {
    auto out = crop_rotate_apply(image, crop);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, kind);
  }
  EXPECT_EQ(EditError({EditError::Kind::RotationOutOfRange, 45.001f}).message(),
            "rotation must lie in [-45.0, 45.0]; got 45.001");
  EXPECT_EQ(EditError({EditError::Kind::RotationOutOfRange, 50}).message(), "rotation must lie in [-45.0, 45.0]; got 50");
  EXPECT_TRUE(crop_rotate_apply(image, {0, 0, 1, 1, -45.0f}));
}

TEST(CropRotate, CutsTheRectangleAndSkipsTinyAngles) {
  const DecodedImage image = gradient(10, 8);
  EXPECT_EQ(crop_rotate_apply(image, {0, 0, 10, 8, 0.00005f})->pixels, image.pixels);
  const DecodedImage cut = *crop_rotate_apply(image, {7, 5, 3, 3, 0});  // touches the right and bottom edges
  ASSERT_EQ(cut.width, 3u);
  ASSERT_EQ(cut.height, 3u);
  EXPECT_EQ(cut.pixels[0], 7 * 7);
  EXPECT_EQ(cut.pixels[1], 5 * 5);
  EXPECT_EQ(cut.pixels[(2 * 3 + 2) * 4], 9 * 7);
}

TEST(CropRotate, RotationEnlargesTheCanvasWithTransparentCorners) {
  const DecodedImage image = gradient(100, 50);
  const DecodedImage rotated = *crop_rotate_apply(image, {0, 0, 108, 67, 10.0f});
  EXPECT_EQ(rotated.width, 108u);
  EXPECT_EQ(rotated.height, 67u);
  EXPECT_EQ(rotated.pixels[3], 0);                                   // top-left corner
  EXPECT_EQ(rotated.pixels[(33 * 108 + 54) * 4 + 3], 255);           // centre
  EXPECT_FALSE(crop_rotate_apply(image, {0, 0, 109, 67, 10.0f}));
  // Buffer sizes of large canvases pass 32 bits.
  const CanvasSize big = rotated_canvas_size(70000, 60000, 45.0f);
  EXPECT_EQ(std::uint64_t{big.width} * big.height * 4 > 0xFFFFFFFFull, true);
  EXPECT_EQ(big.width, 91924u);
}

}  // namespace
}  // namespace quillory
