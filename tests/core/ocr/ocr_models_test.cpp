// The text engine built from a model store holding small generated models: the detector's map is
// the photo's blue plane, the recogniser reads columns of the line's middle row (red: blank,
// green: "a"), so a green-and-blue bar on red reads as one line "a".
#include "core/ocr/ocr_engine.h"

#include <gtest/gtest.h>

#include "core/ocr/ocr_runners.h"
#include "mlrt/runtime_loader.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

class OcrModels : public ::testing::Test {
 protected:
  OcrModels() {
    env.set("XDG_CONFIG_HOME", dir.path().native());
    env.set(std::string(kRuntimePathVariable), (testing::kRuntimeFolder / "libonnxruntime.so.1").native());
    std::filesystem::create_directories(store);
  }
  void install(const char* model, const char* as) { std::filesystem::copy_file(testing::kTestModels / model, store / as); }

  testing::TempDir dir;
  testing::ScopedEnv env;
  std::filesystem::path store = dir / "quillory" / "onnx";
};

DecodedImage photo_with_bar() {
  DecodedImage image{std::vector<std::uint8_t>(200 * 100 * 4), 200, 100};
  for (std::uint32_t y = 0; y < 100; ++y) {
    for (std::uint32_t x = 0; x < 200; ++x) {
      std::uint8_t* p = image.pixels.data() + (std::size_t{y} * 200 + x) * 4;
      const bool bar = x >= 40 && x < 160 && y >= 40 && y < 60;
      p[0] = bar ? 0 : 255, p[1] = bar ? 255 : 0, p[2] = bar ? 200 : 0, p[3] = 255;
    }
  }
  return image;
}

TEST_F(OcrModels, TheEngineReadsTheBarAsOneLine) {
  install("ocr_det.onnx", kOcrDetectorFile);
  install("ocr_rec.onnx", "cyrillic_PP-OCRv5_rec_mobile.onnx");
  auto engine = ocr_engine_build({1, false});
  ASSERT_TRUE(engine) << engine.error();
  EXPECT_EQ((*engine)->recognizer_count(), 1u);
  auto lines = (*engine)->recognize(photo_with_bar());
  ASSERT_TRUE(lines) << lines.error().message();
  ASSERT_EQ(lines->size(), 1u);
  const OcrLine& line = lines->front();
  EXPECT_EQ(line.text, "a");
  EXPECT_GT(line.confidence, 0.5f);
  EXPECT_LT(line.quad[0], 40.0f);   // grown past the bar's left edge
  EXPECT_GT(line.quad[4], 159.0f);  // and its right edge
  EXPECT_LE(line.quad[5], 100.0f);
}

TEST_F(OcrModels, BuildChecksTheStoreInOrder) {
  auto built = ocr_engine_build({1, false});
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "the Live Text detector is not installed \u2014 download it under Settings \u203a Live Text");
  install("ocr_det.onnx", kOcrDetectorFile);
  built = ocr_engine_build({1, false});
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "no Live Text language pack is installed \u2014 download one under Settings \u203a Live Text");
  // Another model under a pack's name is not the published file: the pack is not installed, and
  // the file is never opened; the engine reads with the packs that are.
  install("ocr_rec_nochars.onnx", "latin_PP-OCRv5_rec_mobile.onnx");
  built = ocr_engine_build({1, false});
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "no Live Text language pack is installed \u2014 download one under Settings \u203a Live Text");
  install("ocr_rec.onnx", "cyrillic_PP-OCRv5_rec_mobile.onnx");
  built = ocr_engine_build({1, false});
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ((*built)->recognizer_count(), 1u);
  // A detector of other bytes is refused by name.
  std::filesystem::remove(store / kOcrDetectorFile);
  install("ocr_rec.onnx", kOcrDetectorFile);
  built = ocr_engine_build({1, false});
  ASSERT_FALSE(built);
  EXPECT_TRUE(built.error().starts_with(std::string(kOcrDetectorFile) + " in " + store.string() +
                                        " is not the published file (expected "))
      << built.error();
  // The opener itself refuses a recogniser without its dictionary.
  const std::filesystem::path nochars = testing::kTestModels / "ocr_rec_nochars.onnx";
  auto opened = text_recognizer_open(nochars, {1, false});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(),
            "could not load the OCR model: " + nochars.string() + " carries no `character` dictionary in its metadata");
}

TEST_F(OcrModels, InstalledPacksFollowPackOrderAndTheRecogniserReadsItsDictionary) {
  install("ocr_rec.onnx", "cyrillic_PP-OCRv5_rec_mobile.onnx");
  install("ocr_rec.onnx", "latin_PP-OCRv5_rec_mobile.onnx");
  auto set = ocr_full_model_set();
  ASSERT_TRUE(set);
  EXPECT_EQ(ocr_installed_packs(*set), (std::vector<OcrPack>{OcrPack::Latin, OcrPack::Cyrillic}));
  ASSERT_TRUE(ensure_onnx_runtime(*set));
  auto recognizer = text_recognizer_open(store / "latin_PP-OCRv5_rec_mobile.onnx", {1, false});
  ASSERT_TRUE(recognizer) << recognizer.error().message();
  EXPECT_EQ((*recognizer)->dictionary(), (std::vector<std::string>{"", "a", " "}));

  // A line of the bar's colour reads as one "a"; one of the background reads as nothing.
  DecodedImage line{std::vector<std::uint8_t>(60 * 48 * 4), 60, 48};
  for (std::size_t i = 0; i < 60 * 48; ++i) line.pixels[i * 4 + 1] = 255, line.pixels[i * 4 + 2] = 200;
  auto read = (*recognizer)->recognize(line);
  ASSERT_TRUE(read && *read) << (read ? "nothing" : read.error().message());
  EXPECT_EQ((*read)->text, "a");
  EXPECT_NEAR((*read)->confidence, 1.0f, 1e-6f);
  for (std::size_t i = 0; i < 60 * 48; ++i) line.pixels[i * 4] = 255, line.pixels[i * 4 + 1] = 0, line.pixels[i * 4 + 2] = 0;
  read = (*recognizer)->recognize(line);
  ASSERT_TRUE(read);
  EXPECT_FALSE(*read);
}

}  // namespace
}  // namespace quillory
