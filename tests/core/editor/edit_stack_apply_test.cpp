#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/editor/adjust/adjust.h"
#include "core/editor/crop/crop_rotate.h"
#include "core/editor/editor.h"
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

// Repeated 45 degree turns grow the canvas by √2 each; past the decoders' image limit the turn is
// refused instead of drawn. A 1 × n strip turned by 45 degrees needs a canvas of about
// (n / √2)² pixels while holding almost nothing itself.
TEST(CropRotate, ACanvasPastTheImageLimitIsRefused) {
  const DecodedImage strip = gradient(1, 16400);
  auto refused = crop_rotate_apply(strip, {0, 0, 1, 1, 45.0f});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, EditError::Kind::CanvasTooLarge);
  EXPECT_EQ(refused.error().message(),
            "the rotation's canvas is too large: a 11598x11598 picture needs more than the decoding limit of "
            "536870912 bytes");
  auto within = crop_rotate_apply(gradient(1, 16000), {0, 0, 1, 1, 45.0f});
  ASSERT_TRUE(within) << within.error().message();
  EXPECT_EQ(within->width, 1u);
  // The whole stack stops at the turn that passes the limit.
  EditStack stack;
  for (int i = 0; i < 3; ++i) stack.ops.push_back(CropRotate{0, 0, 1, 1, 45.0f});
  auto rendered = edit_stack_apply(stack, strip, nullptr);
  ASSERT_FALSE(rendered);
  EXPECT_EQ(rendered.error().kind, EditError::Kind::CanvasTooLarge);
}

TEST(EditStackApply, ARaisedStopEndsTheRenderAsCancelled) {
  Adjust sharpened = brighter();
  sharpened.sharpness = 0.5f;
  const EditStack long_stack{std::vector<EditOp>(kEditStackMaxOps, sharpened)};
  std::atomic<bool> stop{true};
  auto before = edit_stack_apply(long_stack, gradient(8, 8), nullptr, &stop);
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error().kind, EditError::Kind::Cancelled);
  EXPECT_EQ(before.error().message(), "the render was cancelled");
  // Raised while the stack runs (the whole stack takes far longer than the wait), it stops the
  // render instead of letting it finish.
  stop = false;
  std::thread raise([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
  });
  auto during = edit_stack_apply(long_stack, gradient(2000, 1500), nullptr, &stop);
  raise.join();
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error().kind, EditError::Kind::Cancelled);
}

// FNV-1a over the bytes, so a table can pin a whole rendered image.
std::uint64_t digest(const DecodedImage& image) {
  std::uint64_t hash = 1469598103934665603ull;
  for (std::uint8_t b : image.pixels) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

// The bytes of rotated crops as the renderer gave them when it drew the whole canvas before
// cutting: computing only the kept rectangle must not change one of them.
TEST(CropRotate, RotatedCropsKeepTheirBytes) {
  const DecodedImage image = gradient(97, 61);
  struct Case {
    CropRotate crop;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {{0, 0, 102, 69, 5.0f}, 12195424348797198563ull},
      {{9, 7, 80, 50, 5.0f}, 15800665883203806448ull},
      {{3, 11, 77, 40, -12.5f}, 13091683963372783956ull},
      {{0, 0, 112, 112, 45.0f}, 2366545879985520766ull},
      {{30, 20, 1, 1, -45.0f}, 3554543661169652019ull},
  };
  for (const Case& c : cases) {
    auto out = crop_rotate_apply(image, c.crop);
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(out->width, c.crop.rect_w);
    EXPECT_EQ(out->height, c.crop.rect_h);
    EXPECT_EQ(digest(*out), c.digest) << c.crop.rotation_deg;
  }
}

}  // namespace
}  // namespace quillory
