#include "mlrt/subject_segmenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mlrt/runtime_loader.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

constexpr std::size_t kPlane = 1024 * 1024;

DecodedImage filled(std::uint32_t width, std::uint32_t height, std::uint8_t red) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0), width, height};
  for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
    image.pixels[at] = red;
    image.pixels[at + 1] = 128;
    image.pixels[at + 3] = static_cast<std::uint8_t>(at / 4 % 256);  // alpha must not matter
  }
  return image;
}

TEST(SubjectPreprocess, NormalisesPlanesAndSqueezesToTheModelsSquare) {
  DecodedImage square = filled(1024, 1024, 255);
  square.pixels[4] = 7;  // the second pixel's red goes in unresampled
  const std::vector<float> planes = subject_preprocess(square);
  ASSERT_EQ(planes.size(), 3 * kPlane);
  EXPECT_FLOAT_EQ(planes[0], (1.0f - 0.485f) / 0.229f);
  EXPECT_FLOAT_EQ(planes[1], (7.0f / 255.0f - 0.485f) / 0.229f);
  EXPECT_FLOAT_EQ(planes[kPlane], (128.0f / 255.0f - 0.456f) / 0.224f);
  EXPECT_FLOAT_EQ(planes[2 * kPlane], (0.0f - 0.406f) / 0.225f);

  // Twice as wide: the left half red, the right half not; each column pair becomes one column.
  DecodedImage wide = filled(2048, 1024, 0);
  for (std::size_t x = 0; x < 1024; ++x) {
    for (std::size_t y = 0; y < 1024; ++y) wide.pixels[(y * 2048 + x) * 4] = 255;
  }
  const std::vector<float> squeezed = subject_preprocess(wide);
  EXPECT_FLOAT_EQ(squeezed[100 * 1024 + 10], (1.0f - 0.485f) / 0.229f);
  EXPECT_FLOAT_EQ(squeezed[100 * 1024 + 1000], (0.0f - 0.485f) / 0.229f);

  const std::vector<float> empty = subject_preprocess(DecodedImage{{}, 0, 10});
  EXPECT_FLOAT_EQ(empty[5], -0.485f / 0.229f);
  EXPECT_FLOAT_EQ(empty[2 * kPlane + 5], -0.406f / 0.225f);
}

TEST(SubjectMaskFromLogits, SigmoidBytesAndTheExactCount) {
  std::vector<float> logits(4, 0.0f);
  logits[1] = 40.0f;
  logits[2] = -40.0f;
  logits[3] = std::numeric_limits<float>::quiet_NaN();
  const std::optional<SubjectMask> mask = subject_mask_from_logits(logits, 2);
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->pixels, (std::vector<std::uint8_t>{128, 255, 0, 0}));
  EXPECT_FALSE(subject_mask_from_logits(std::vector<float>(5), 2));
}

class SubjectSegmenterLoad : public ::testing::Test {
 protected:
  SubjectSegmenterLoad() {
    env.set("XDG_CONFIG_HOME", dir.path().native());
    env.set(std::string(kRuntimePathVariable), (testing::kRuntimeFolder / "libonnxruntime.so.1").native());
    std::filesystem::create_directories(store);
  }
  testing::TempDir dir;
  testing::ScopedEnv env;
  std::filesystem::path store = dir / "quillory" / "onnx";
};

TEST_F(SubjectSegmenterLoad, AMissingModelIsNotInstalledEvenWithTheRuntimePresent) {
  auto loaded = subject_segmenter_load({1, true});
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "the Select Subject model is not installed — download it from the subject panel");
}

TEST_F(SubjectSegmenterLoad, TheModelSegmentsAPhotoOfAnySize) {
  std::filesystem::copy_file(testing::kTestModels / "segmenter.onnx", store / std::string(kSubjectModelFile));
  auto loaded = subject_segmenter_load({2, true});
  ASSERT_TRUE(loaded) << loaded.error();
  // The test model's logits are ten times the red plane: red photo parts are the subject.
  DecodedImage photo = filled(300, 200, 0);
  for (std::size_t y = 0; y < 200; ++y) {
    for (std::size_t x = 0; x < 150; ++x) photo.pixels[(y * 300 + x) * 4] = 255;
  }
  auto mask = (*loaded)->segment(photo);
  ASSERT_TRUE(mask) << mask.error();
  EXPECT_EQ(mask->width, 1024u);
  EXPECT_EQ(mask->height, 1024u);
  EXPECT_EQ(mask->pixels[500 * 1024 + 100], 255);
  EXPECT_EQ(mask->pixels[500 * 1024 + 900], 0);
}

}  // namespace
}  // namespace quillory
